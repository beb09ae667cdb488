/*
 * Shows the four-step set-up wizard: store types, products, banners, then tables and a summary.
 * The constructor builds the fixed widgets once and starts loading the catalogue; after that,
 * handlers change _state, _currentStep or the flags and call render(), which rebuilds the current
 * step and the bars from them. Nothing is read back from the widgets except what is typed into the
 * search and count fields. Loading and submitting are coroutines, so each checks through a
 * QPointer that the screen still exists before touching it after a wait. The last step submits,
 * and the outcome leads to the till, to the login or back to the wizard with an error.
 */
#include "app/onboarding/onboarding_wizard_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/bouncing_card.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/icon_label.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/navigator.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/onboarding/onboarding_icons.h"
#include "app/onboarding/onboarding_submit.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/shell/startup/startup_services.h"
#include "app/kit/scan_field.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using namespace onboarding;
using theme::AppColors;

namespace {

// The column's cap. renderBars uses it again to work out how wide the bar is, so both follow this
// one value.
constexpr int kMaxWidth = 920;
// The number of pages in _steps. The switch statements, the last-step tests and the step pill's
// text use literal numbers, so a further step needs changes there too.
constexpr int kSteps = 4;
const QColor kAmber = AppColors::amber;

// Written as #AARRGGBB, so that translucent colours keep their alpha inside a style sheet.
QString css(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

// The page is resized to the viewport's width, so content wraps or is recomputed and only vertical
// scrolling is offered. The scroll area owns the page.
QScrollArea *scrollPage(QWidget *page)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    return scroll;
}

// The rule is tied to the object name so that border and background stay off the child widgets.
// Renaming the returned box would therefore strip its look.
QWidget *framed(const QString &name, const QString &style)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1{%2}").arg(name, style));
    return box;
}

QPushButton *iconButton(char16_t icon, const QString &name, int size)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setObjectName(name);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    // The style sheet's height is that of the content without the border: a button of 44 gets 42,
    // and the two border lines of 1 make up the rest.
    button->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid %1;border-radius:12px;color:%2;"
                                         "padding:0;min-height:%3px;max-height:%3px;font-family:'Material Icons';font-size:22px;}")
                              .arg(css(AppColors::border), css(AppColors::textPrimary))
                              .arg(size - 2)); // the border's two lines
    return button;
}

// With an address the fallback is handed to the network image; without one it is returned itself.
// Callers must therefore test with qobject_cast before using NetworkImage methods such as the
// corner radius.
QWidget *picture(const QString &url, char16_t fallbackIcon, int iconSize)
{
    auto *fallback = new QWidget;
    fallback->setAutoFillBackground(true);
    QPalette palette = fallback->palette();
    palette.setColor(QPalette::Window, AppColors::surfaceMuted);
    fallback->setPalette(palette);
    auto *centre = new QVBoxLayout(fallback);
    centre->addWidget(new IconLabel(fallbackIcon, iconSize, AppColors::textMuted), 0, Qt::AlignCenter);
    if (url.isEmpty())
        return fallback;
    return corsSafeNetworkImage(url, fallback);
}

// The glyph takes 65 % of the size and a radius of half the size makes the tile round: 20 gives a
// glyph of 13 and a radius of 10. On a picture, an unchosen mark gets a translucent white tile so
// it stays visible.
QWidget *selectionMark(bool chosen, int size, bool onPicture)
{
    auto *mark = new IconLabel(chosen ? OnboardingIcons::check : OnboardingIcons::add, int(size * 0.65),
                               chosen ? QColor(Qt::white) : AppColors::textMuted);
    mark->setTile(chosen ? AppColors::brandDark : (onPicture ? AppColors::white(210) : QColor(Qt::transparent)), size,
                  size / 2.0);
    mark->setFixedSize(size, size);
    return mark;
}

void clear(QLayout *layout)
{
    clearLayout(layout);
}

QString imageBase()
{
    return OnboardingSettings::imageBase();
}

} // namespace

OnboardingWizardScreen::OnboardingWizardScreen(QString brandId, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId))
{
    setObjectName(QStringLiteral("OnboardingWizardScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OnboardingWizardScreen{background:%1;}").arg(css(AppColors::background)));
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _root = new QStackedWidget;
    outer->addWidget(_root);
    // Page 0 of _root is the loading view and page 1, added further down, the wizard itself.
    // render() switches by these positions.
    _root->addWidget(new KelvaroLoading(true, QStringLiteral("กำลังโหลดข้อมูลร้านค้าต้นแบบ...")));

    auto *main = new QWidget;
    auto *centre = new QHBoxLayout(main);
    centre->setContentsMargins(16, 10, 16, 10);
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    centre->addWidget(column);
    layout->addWidget(buildTopBar());

    auto *progress = new QHBoxLayout;
    progress->setSpacing(6);
    // Only the shapes are made here; renderBars colours them by the current step.
    for (int i = 0; i < kSteps; ++i) {
        auto *segment = new QWidget;
        segment->setFixedHeight(4);
        segment->setAttribute(Qt::WA_StyledBackground);
        progress->addWidget(segment, 1);
        _segments.append(segment);
    }
    layout->addLayout(progress);

    _errorBanner = framed(QStringLiteral("OnboardingError"),
                          QStringLiteral("background:%1;border:1px solid %2;border-radius:12px;")
                              .arg(css(AppColors::withAlpha(AppColors::error, 0.06)), css(AppColors::withAlpha(AppColors::error, 0.3))));
    auto *errorRow = new QHBoxLayout(_errorBanner);
    errorRow->setContentsMargins(12, 8, 8, 8);
    errorRow->addWidget(new IconLabel(OnboardingIcons::info, 18, AppColors::error));
    _errorText = textLabel(QString(), 13, QFont::Normal, AppColors::error);
    _errorText->setObjectName(QStringLiteral("OnboardingErrorText"));
    _errorText->setWordWrap(true);
    errorRow->addWidget(_errorText, 1);
    QPushButton *closeError = pos::posCloseButton(QStringLiteral("OnboardingErrorClose"));
    // Clears the message and renders instead of hiding the banner, because render() derives the
    // visibility from _errorMessage and would show it again.
    connect(closeError, &QPushButton::clicked, this, [this] {
        _errorMessage.reset();
        render();
    });
    errorRow->addWidget(closeError);
    layout->addWidget(_errorBanner);

    // The order of these pages is the meaning of _currentStep: 0 types, 1 products, 2 banners, 3
    // tables.
    _steps = new QStackedWidget;
    _steps->addWidget(buildStoreTypesStep());
    _steps->addWidget(buildProductsStep());
    _steps->addWidget(buildBannersStep());
    _steps->addWidget(buildTablesStep());
    layout->addWidget(_steps, 1);
    // Takes over switching the pages of _steps; render() sets the index through it and not on the
    // stack itself.
    _stepFade = new onboarding::StepCrossFade(_steps);
    layout->addWidget(buildBottomBar());
    _root->addWidget(main);

    // A child of the screen outside every layout, so that it floats over the pages. showMessage
    // gives it size and position.
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("OnboardingMessage"));
    _message->setWordWrap(true);
    _message->hide();
    _messageTimer = new QTimer(this);
    _messageTimer->setSingleShot(true);
    connect(_messageTimer, &QTimer::timeout, _message, &QWidget::hide);

    // Comes after every builder has run, because render() and the functions it calls use the
    // widgets they create. The fetch then puts up the loading view and returns at its first wait,
    // so the constructor does not block.
    render();
    _fetchTemplates();
}

QWidget *OnboardingWizardScreen::buildTopBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    _back = iconButton(OnboardingIcons::arrowBack, QStringLiteral("OnboardingBack"), 44);
    _back->setToolTip(QStringLiteral("ย้อนกลับ"));
    connect(_back, &QPushButton::clicked, this, &OnboardingWizardScreen::goBack);
    row->addWidget(_back);
    auto *badge = new IconLabel(OnboardingIcons::storefront, 22, AppColors::brandDeep);
    badge->setTile(AppColors::brandLight, 44, 12);
    badge->setFixedSize(44, 44);
    // Badge and back button share the left end; renderBars shows one of the two. Both are 44 wide,
    // so the row does not shift when they swap.
    _badge = badge;
    row->addWidget(_badge);
    row->addStretch(1);
    _stepPill = textLabel(QString(), 13, QFont::DemiBold, AppColors::textPrimary);
    _stepPill->setObjectName(QStringLiteral("OnboardingStepPill"));
    _stepPill->setStyleSheet(QStringLiteral("background:white;border:1px solid %1;border-radius:14px;padding:5px 14px;")
                                 .arg(css(AppColors::border)));
    row->addWidget(_stepPill);
    row->addStretch(1);
    // Weighs up the 44 px button or badge on the left, which keeps the step pill near the middle.
    row->addSpacing(44);
    return bar;
}

// The labels start empty. renderBars writes their text for each step and hides the left part of
// the row on narrow screens.
QWidget *OnboardingWizardScreen::buildBottomBar()
{
    _bottomBar = framed(QStringLiteral("OnboardingBottomBar"),
                        QStringLiteral("background:white;border:1px solid %1;border-radius:18px;").arg(css(AppColors::border)));
    auto *column = new QVBoxLayout(_bottomBar);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    _hint = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
    _hint->setObjectName(QStringLiteral("OnboardingHint"));
    column->addWidget(_hint);
    auto *row = new QHBoxLayout;
    _barInfo = new QWidget;
    auto *info = new QHBoxLayout(_barInfo);
    info->setContentsMargins(0, 0, 0, 0);
    auto *badge = new IconLabel(OnboardingIcons::storefront, 20, AppColors::brandDeep);
    badge->setTile(AppColors::brandLight, 40, 12);
    info->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    _barTitle = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    _barTitle->setObjectName(QStringLiteral("OnboardingBarTitle"));
    _barSubtitle = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
    _barSubtitle->setObjectName(QStringLiteral("OnboardingBarSubtitle"));
    texts->addWidget(_barTitle);
    texts->addWidget(_barSubtitle);
    info->addLayout(texts, 1);
    row->addWidget(_barInfo, 1);
    _main = new QPushButton;
    _main->setObjectName(QStringLiteral("OnboardingMain"));
    _main->setFixedHeight(48);
    // Lets the button fill the row once renderBars has hidden the info part and lifted the fixed
    // width.
    _main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _main->setCursor(Qt::PointingHandCursor);
    _main->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;"
                                        "font-size:15px;font-weight:600;padding:0 16px;min-height:48px;max-height:48px;}"
                                        "QPushButton:disabled{background:%2;}")
                             .arg(css(AppColors::brandDark), css(AppColors::brandSoft)));
    connect(_main, &QPushButton::clicked, this, &OnboardingWizardScreen::pressMain);
    row->addWidget(_main);
    column->addLayout(row);
    return _bottomBar;
}

QWidget *OnboardingWizardScreen::buildStoreTypesStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    QLabel *many = textLabel(QStringLiteral("เลือกได้มากกว่า 1 ประเภท"), 12, QFont::DemiBold, AppColors::brandDeep);
    many->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:3px 10px;").arg(css(AppColors::brandLight)));
    top->addWidget(many);
    top->addStretch(1);
    _typesCount = textLabel(QString(), 13, QFont::DemiBold, AppColors::textSecondary);
    _typesCount->setObjectName(QStringLiteral("StoreTypesCount"));
    top->addWidget(_typesCount);
    column->addLayout(top);
    column->addWidget(textLabel(QStringLiteral("ร้านของคุณเปิดขายอะไรบ้าง?"), 24, QFont::Bold, AppColors::textPrimary));
    column->addWidget(textLabel(QStringLiteral("เลือกประเภทร้านเพื่อนำเข้าเมนูต้นแบบอัตโนมัติ"), 14, QFont::Normal,
                                AppColors::textSecondary));

    // This card and the grid box below take turns: renderStoreTypes shows the card when the
    // catalogue has no store types, which is also the state after a failed load. Its button starts
    // the load again.
    _typesEmpty = framed(QStringLiteral("StoreTypesEmpty"),
                         QStringLiteral("background:white;border:1px solid %1;border-radius:18px;").arg(css(AppColors::border)));
    auto *empty = new QVBoxLayout(_typesEmpty);
    empty->setContentsMargins(24, 28, 24, 28);
    empty->addWidget(new IconLabel(OnboardingIcons::storefront, 44, AppColors::textMuted), 0, Qt::AlignCenter);
    empty->addWidget(textLabel(QStringLiteral("ยังไม่พบข้อมูลประเภทร้านค้า"), 16, QFont::DemiBold, AppColors::textPrimary), 0,
                     Qt::AlignCenter);
    empty->addWidget(textLabel(QStringLiteral("กรุณาตรวจสอบการเชื่อมต่อฐานข้อมูล"), 13, QFont::Normal, AppColors::textSecondary),
                     0, Qt::AlignCenter);
    QPushButton *reload = pos::posButton(QStringLiteral("โหลดใหม่อีกครั้ง"), pos::PosButtonKind::Dark, 42);
    reload->setObjectName(QStringLiteral("StoreTypesReload"));
    connect(reload, &QPushButton::clicked, this, [this] { _fetchTemplates(); });
    empty->addWidget(reload, 0, Qt::AlignCenter);
    column->addWidget(_typesEmpty);

    _typesGridBox = new QWidget;
    _typesGrid = new QGridLayout(_typesGridBox);
    _typesGrid->setContentsMargins(0, 6, 0, 6);
    _typesGrid->setSpacing(10);
    column->addWidget(_typesGridBox);
    column->addStretch(1);
    return scrollPage(page);
}

QWidget *OnboardingWizardScreen::buildProductsStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *dot = new QWidget;
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(css(AppColors::brand)));
    top->addWidget(dot);
    _productsCount = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    _productsCount->setObjectName(QStringLiteral("ProductsCount"));
    top->addWidget(_productsCount);
    top->addStretch(1);
    _selectAll = new QPushButton;
    _selectAll->setObjectName(QStringLiteral("ProductsSelectAll"));
    _selectAll->setCursor(Qt::PointingHandCursor);
    // Acts on the products as filtered, so with a category or search text set the others keep
    // their state.
    connect(_selectAll, &QPushButton::clicked, this, [this] {
        _state.toggleAllOffered();
        render();
    });
    top->addWidget(_selectAll);
    column->addLayout(top);

    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("ProductsSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาชื่อเมนู เช่น ข้าวมันไก่, ชาเขียว..."));
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(42);
    // Each change of the text filters at once. textChanged is used because it also reports text
    // set by code, so the state and the field cannot drift apart.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _state.setSearchText(text);
        render();
    });
    column->addWidget(_search);

    auto *chips = new QWidget;
    _categoryRow = new QHBoxLayout(chips);
    _categoryRow->setContentsMargins(0, 0, 0, 0);
    _categoryRow->setSpacing(6);
    // The chips scroll sideways within a fixed height, so a long list of categories takes no room
    // from the product grid.
    _categoryScroll = new QScrollArea;
    _categoryScroll->setFrameShape(QFrame::NoFrame);
    _categoryScroll->setWidgetResizable(true);
    _categoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _categoryScroll->setFixedHeight(42);
    _categoryScroll->setWidget(chips);
    column->addWidget(_categoryScroll);

    // Page 0 holds the grid and page 1 the "nothing found" text; renderProducts chooses by these
    // positions.
    _productsBody = new QStackedWidget;
    auto *gridBox = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    _productsGrid = new QGridLayout;
    gridColumn->addLayout(_productsGrid);
    // Takes up the spare height, so a few rows stay at the top and are not spread over the page.
    gridColumn->addStretch(1);
    _productsBody->addWidget(scrollPage(gridBox));
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconLabel(OnboardingIcons::search, 44, AppColors::textMuted), 0, Qt::AlignCenter);
    QLabel *none = textLabel(QStringLiteral("ไม่พบเมนูอาหารที่ค้นหา"), 16, QFont::DemiBold, AppColors::textPrimary);
    none->setObjectName(QStringLiteral("ProductsEmpty"));
    emptyColumn->addWidget(none, 0, Qt::AlignCenter);
    emptyColumn->addWidget(textLabel(QStringLiteral("ลองเปลี่ยนคำค้นหา หรือเลือกหมวดหมู่อื่น"), 13, QFont::Normal,
                                     AppColors::textSecondary),
                           0, Qt::AlignCenter);
    emptyColumn->addStretch(2);
    _productsBody->addWidget(empty);
    column->addWidget(_productsBody, 1);
    // Unlike the other steps this page is not put in a scroll area: only the grid scrolls, and the
    // search field and category chips stay in view.
    return page;
}

QWidget *OnboardingWizardScreen::buildBannersStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(textLabel(QStringLiteral("เลือกแบนเนอร์หน้าร้าน"), 22, QFont::Bold, AppColors::textPrimary));
    top->addStretch(1);
    _bannersCount = textLabel(QString(), 12, QFont::DemiBold, AppColors::brandDeep);
    _bannersCount->setObjectName(QStringLiteral("BannersCount"));
    _bannersCount->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:3px 10px;").arg(css(AppColors::brandLight)));
    top->addWidget(_bannersCount);
    column->addLayout(top);
    column->addWidget(textLabel(QStringLiteral("เลือกแบนเนอร์เพื่อโปรโมตร้านค้า (สามารถแตะเพื่อนำออกได้)"), 14, QFont::Normal,
                                AppColors::textSecondary));
    // Left empty here and filled by renderBanners, which rebuilds it on each render of this step.
    _bannersGrid = new QGridLayout;
    _bannersGrid->setSpacing(14);
    column->addLayout(_bannersGrid);
    column->addStretch(1);
    return scrollPage(page);
}

QWidget *OnboardingWizardScreen::buildTablesStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(12);
    column->addWidget(textLabel(QStringLiteral("ตั้งค่าจำนวนโต๊ะในร้าน"), 22, QFont::Bold, AppColors::textPrimary));

    const QString cardStyle = QStringLiteral("background:white;border:1px solid %1;border-radius:18px;").arg(css(AppColors::border));
    QWidget *countCard = framed(QStringLiteral("TableCountCard"), cardStyle);
    auto *count = new QVBoxLayout(countCard);
    count->setContentsMargins(18, 14, 18, 14);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new IconLabel(OnboardingIcons::tableRestaurant, 22, AppColors::brandDeep));
    heading->addWidget(textLabel(QStringLiteral("ระบุจำนวนโต๊ะที่ต้องการ (สูงสุด 100 โต๊ะ)"), 14, QFont::DemiBold,
                                 AppColors::textPrimary),
                       1);
    count->addLayout(heading);
    auto *stepper = new QHBoxLayout;
    stepper->addStretch(1);
    QPushButton *minus = iconButton(OnboardingIcons::remove, QStringLiteral("TableMinus"), 46);
    // The state changes first, within its limits, and the field then shows the result: minus at 1
    // leaves 1.
    connect(minus, &QPushButton::clicked, this, [this] {
        _state.stepTableCount(-1);
        setTableCountText(QString::number(_state.tableCount));
    });
    stepper->addWidget(minus);
    _tableCountField = new QLineEdit(QString::number(_state.tableCount));
    _tableCountField->setObjectName(QStringLiteral("TableCountField"));
    _tableCountField->setAlignment(Qt::AlignCenter);
    _tableCountField->setFixedSize(110, 50);
    // Only a hint to on-screen keyboards. What is accepted is decided by typeTableCount.
    _tableCountField->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont digits = _tableCountField->font();
    digits.setPixelSize(26);
    digits.setWeight(QFont::Bold);
    _tableCountField->setFont(digits);
    // textEdited reports typing alone. setTableCountText changes the field from code, and with
    // textChanged that would come back in here.
    connect(_tableCountField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A returned text means the entry was above the limit, so "250" is rewritten to "100".
        // Otherwise the field is left as typed, which lets it be empty for a moment while a new
        // number is entered.
        if (const std::optional<QString> replacement = _state.typeTableCount(text))
            setTableCountText(*replacement);
        else
            renderTables();
        renderBars();
    });
    // Leaving the field puts back the count that will be sent, so a cleared or refused entry never hides it.
    connect(_tableCountField, &QLineEdit::editingFinished, this,
            [this] { setTableCountText(QString::number(_state.tableCount)); });
    stepper->addWidget(_tableCountField);
    QPushButton *plus = iconButton(OnboardingIcons::add, QStringLiteral("TablePlus"), 46);
    connect(plus, &QPushButton::clicked, this, [this] {
        _state.stepTableCount(+1);
        setTableCountText(QString::number(_state.tableCount));
    });
    stepper->addWidget(plus);
    stepper->addStretch(1);
    count->addLayout(stepper);
    // Filled by renderTables, so that the chip matching the count can be highlighted after each
    // change.
    _chipsRow = new QHBoxLayout;
    _chipsRow->setSpacing(6);
    count->addLayout(_chipsRow);
    column->addWidget(countCard);

    QWidget *preview = framed(QStringLiteral("TablePreviewCard"), cardStyle);
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(18, 14, 18, 14);
    _previewTitle = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    _previewTitle->setObjectName(QStringLiteral("TablePreviewTitle"));
    previewColumn->addWidget(_previewTitle);
    _previewGrid = new QGridLayout;
    _previewGrid->setSpacing(6);
    previewColumn->addLayout(_previewGrid);
    column->addWidget(preview);

    QWidget *summary = framed(QStringLiteral("OnboardingSummary"),
                              QStringLiteral("background:%1;border:1px solid %2;border-radius:18px;")
                                  .arg(css(AppColors::brandLight), css(AppColors::brandSoft)));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(18, 14, 18, 14);
    summaryColumn->addWidget(textLabel(QStringLiteral("พร้อมเปิดร้านทันที!"), 17, QFont::Bold, AppColors::brandDeep));
    // Goes over the addresses of the three members, so each label is created and stored in its own
    // field. Their texts are set in renderTables.
    for (QLabel **line : {&_summaryTypes, &_summaryProducts, &_summaryTables}) {
        *line = textLabel(QString(), 13, QFont::Normal, AppColors::textPrimary);
        (*line)->setWordWrap(true);
        summaryColumn->addWidget(*line);
    }
    _summaryTables->setObjectName(QStringLiteral("SummaryTables"));
    column->addWidget(summary);
    column->addStretch(1);
    return scrollPage(page);
}

QCoro::Task<> OnboardingWizardScreen::_fetchTemplates()
{
    // Becomes null if the screen is destroyed during the wait. After co_await it has to be tested
    // before any member is used, on the error path as well.
    QPointer<OnboardingWizardScreen> self(this);
    _isLoading = true;
    _errorMessage.reset();
    // Rendering with _isLoading set puts up the loading view, so the wizard cannot be used until
    // the load has ended.
    render();
    try {
        TemplateCatalogue catalogue = co_await fetchTemplates();
        if (!self)
            co_return;
        _state.applyFetchedData(std::move(catalogue));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _errorMessage = QStringLiteral("เกิดข้อผิดพลาดในการโหลดข้อมูล: ") + QString::fromUtf8(error.what());
        // An empty catalogue brings up the card with the reload button on the first step, beneath
        // the error text.
        _state.catalogue = TemplateCatalogue();
    }
    // Reached after success and failure alike; without it the loading view would stay up.
    _isLoading = false;
    render();
}

void OnboardingWizardScreen::toggleStoreType(qint64 typeId)
{
    _state.toggleStoreType(typeId);
    render();
}

void OnboardingWizardScreen::toggleProduct(qint64 productId)
{
    _state.toggleProduct(productId);
    render();
}

void OnboardingWizardScreen::pressMain()
{
    // Enter comes here without passing through the button, so disabling the button is not enough
    // to stop a second submission.
    if (_isSubmitting || _isLoading)
        return;
    if (_currentStep == 3) {
        _submitOnboarding();
        return;
    }
    // The first step is the only one that holds the user back here. Missing products are caught on
    // submitting, and banners are optional.
    if (_currentStep == 0 && _state.selectedStoreTypeIds.isEmpty()) {
        showMessage(QStringLiteral("กรุณาเลือกประเภทร้านค้าอย่างน้อย 1 ประเภทเพื่อดำเนินการต่อ"), AppColors::error, 2000);
        return;
    }
    _currentStep = std::min(_currentStep + 1, kSteps - 1);
    render();
}

void OnboardingWizardScreen::goBack()
{
    // While submitting, the step must not change under the request that is under way.
    if (_isSubmitting)
        return;
    if (_currentStep > 0) {
        --_currentStep;
        render();
        return;
    }
    // On the first step, going back means leaving the wizard, which is possible only with a page
    // beneath it.
    if (Navigator *navigator = Navigator::root(); navigator && navigator->canPop())
        navigator->pop();
}

QCoro::Task<> OnboardingWizardScreen::_submitOnboarding()
{
    // Checked before anything is sent. The user is taken to the product step, where the message
    // can be acted on.
    if (_state.selectedProductIds.isEmpty()) {
        showMessage(QStringLiteral("กรุณาเลือกสินค้าอย่างน้อย 1 รายการ"), AppColors::darkTile, 4000);
        _currentStep = 1;
        render();
        co_return;
    }
    QPointer<OnboardingWizardScreen> self(this);
    // Puts the count that will be sent into the field, replacing a half-typed or refused entry.
    setTableCountText(QString::number(_state.tableCount));
    // Set before the wait, so that pressMain and goBack ignore input from here on; the render
    // below shows the saving text on the button.
    _isSubmitting = true;
    _errorMessage.reset();
    render();
    // The state is passed by value, so the request works on a copy of the choices as they are now.
    const CompletionOutcome outcome = co_await completeOnboarding(_brandId, _state);
    if (!self)
        co_return;
    // An accepted shop stays submitting until its till is shown: Enter while the background services
    // start would send the completion again.
    if (outcome.kind != CompletionOutcome::Kind::accepted)
        _isSubmitting = false;
    switch (outcome.kind) {
    case CompletionOutcome::Kind::accepted:
        // The till opens with what a sign-in starts: its sales are sent and its customers' orders print.
        try {
            co_await StartupServices::startForSignedInStore(outcome.brandId);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[Onboarding] background services not started:" << error.what();
        }
        // Starting the services was a second wait, so the screen has to be checked again before
        // going on.
        if (!self)
            co_return;
        if (Navigator *navigator = Navigator::root())
            navigator->pushNamedAndRemoveUntil(QStringLiteral("/pos"), {},
                                               Json{{"brandId", outcome.brandId.toStdString()}});
        break;
    case CompletionOutcome::Kind::noStore:
        // The error is kept for the banner as well as shown as a message, since the message hides
        // itself after 3 seconds.
        _errorMessage = outcome.message;
        showMessage(outcome.message, AppColors::error, 3000);
        if (Navigator *navigator = Navigator::root())
            navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"), {});
        break;
    case CompletionOutcome::Kind::failed:
        _errorMessage = outcome.message;
        break;
    }
    // The navigation above may have removed this screen, so it is rendered only if it still
    // exists. After a failure this render shows the error banner and enables the button again.
    if (self)
        render();
}

void OnboardingWizardScreen::showMessage(const QString &text, const QColor &background, int durationMs)
{
    _message->setText(text);
    _message->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:12px;padding:12px 16px;font-size:14px;")
                                .arg(css(background)));
    // At most 560 wide, with 16 px free on each side on small screens: a screen of 400 gives 368
    // at x = 16, one of 1000 gives 560 at x = 220.
    const int width = std::min(560, this->width() - 32);
    _message->setFixedWidth(width);
    _message->adjustSize();
    // Needs the height that adjustSize has just worked out for the wrapped text, so it must follow
    // that call. The message ends 96 px above the lower edge.
    _message->move((this->width() - width) / 2, height() - _message->height() - 96);
    _message->show();
    _message->raise();
    // Starting a running timer restarts it, so a new message gets its full time even if an older
    // one was still showing.
    _messageTimer->start(durationMs);
}

// isVisible is false as long as the window itself is not shown, so a running timer also counts as
// a message being up.
QString OnboardingWizardScreen::messageText() const
{
    return _message->isVisible() || _messageTimer->isActive() ? _message->text() : QString();
}

// Common end of every change to the count: the field, the preview with the summary and the bars
// are brought in line. Callers set _state.tableCount first, since the drawing reads that and not
// the text.
void OnboardingWizardScreen::setTableCountText(const QString &text)
{
    // Setting an equal text would move the cursor while the user is typing, so it is skipped.
    if (_tableCountField->text() != text) {
        _tableCountField->setText(text);
        _tableCountField->setCursorPosition(int(text.size()));
    }
    renderTables();
    renderBars();
}

int OnboardingWizardScreen::stepWidth() const
{
    // Before the first layout the width may be far too small. The floor of 320 keeps the column
    // calculations sensible.
    return std::max(320, _steps->width());
}

// Brings the whole screen in line with the fields. Every handler that changes _state or the step
// has to end here or in one of the narrower render functions, as nothing redraws by itself.
void OnboardingWizardScreen::render()
{
    _root->setCurrentIndex(_isLoading ? 0 : 1);
    // The wizard is hidden while loading, and the function runs again when the load ends.
    if (_isLoading)
        return;
    _stepFade->setCurrentIndex(_currentStep);
    _errorBanner->setVisible(_errorMessage.has_value());
    _errorText->setText(_errorMessage.value_or(QString()));
    // Only the visible step is rebuilt. The others may be out of date until they are entered,
    // which is why a step change has to be followed by a render.
    switch (_currentStep) {
    case 0:
        renderStoreTypes();
        break;
    case 1:
        renderProducts();
        break;
    case 2:
        renderBanners();
        break;
    default:
        renderTables();
        break;
    }
    renderBars();
}

void OnboardingWizardScreen::renderBars()
{
    // Leaving is possible from any later step, and from the first one only if another page lies
    // beneath this one.
    const bool canLeave = _currentStep > 0 || (Navigator::root() && Navigator::root()->canPop() &&
                                               Navigator::root()->currentPage() != nullptr &&
                                               Navigator::root()->depth() > 1);
    _back->setVisible(canLeave);
    _badge->setVisible(!canLeave);
    const QString pill = QStringLiteral("ขั้นตอน %1 จาก 4").arg(_currentStep + 1);
    _stepPill->setText(pill);
    // Segments up to and including the current step are filled: on the third step, with index 2,
    // that is three of four.
    for (int i = 0; i < _segments.size(); ++i)
        _segments[i]->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;")
                                        .arg(i <= _currentStep ? css(AppColors::brand) : css(AppColors::border)));

    const int types = int(_state.selectedStoreTypeIds.size());
    QString label = QStringLiteral("ดำเนินการต่อ");
    if (_currentStep == 0 && types > 0)
        label = QStringLiteral("ดำเนินการต่อ (%1 ประเภท)").arg(types);
    if (_currentStep == 3)
        label = QStringLiteral("ยืนยันและเปิดร้านขายทันที");
    const QString icon = QString(QChar(_currentStep == 3 ? OnboardingIcons::rocketLaunch : OnboardingIcons::arrowForward));
    _main->setText(_isSubmitting ? QStringLiteral("กำลังบันทึก...") : label + QStringLiteral("  ") + icon);
    // Stays enabled on the first step without a store type, so that pressing it can explain what
    // is missing.
    _main->setEnabled(!_isSubmitting);

    // The bar spans the centred column: wide from 600.
    const bool wide = std::min(kMaxWidth, width() - 32) >= 600;
    // setFixedWidth sets both the minimum and the maximum, so the narrow case has to undo both.
    // Otherwise the button would keep its 280 after the window is made smaller.
    if (wide) {
        _main->setFixedWidth(280);
    } else {
        _main->setMinimumWidth(0);
        _main->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    _barInfo->setVisible(wide);
    switch (_currentStep) {
    case 0:
        _barTitle->setText(QStringLiteral("เลือกแล้ว %1 ประเภทร้านค้า").arg(types));
        _barSubtitle->setText(QStringLiteral("รวมเมนูต้นแบบที่จะนำเข้า: %1 เมนู").arg(_state.totalAvailableProductsCount()));
        break;
    case 1:
        _barTitle->setText(QStringLiteral("เลือกแล้ว %1 รายการเมนู").arg(_state.selectedProductIds.size()));
        _barSubtitle->setText(pill);
        break;
    case 2:
        _barTitle->setText(QStringLiteral("เลือกแบนเนอร์ร้านค้าแล้ว"));
        _barSubtitle->setText(pill);
        break;
    default:
        _barTitle->setText(QStringLiteral("ตั้งค่าโต๊ะ %1 โต๊ะ").arg(_state.tableCount));
        _barSubtitle->setText(pill);
        break;
    }
    // Stands in for the info part of the bar, which is hidden on narrow screens, and so appears
    // only there and only while types are chosen.
    _hint->setVisible(!wide && _currentStep == 0);
    _hint->setText(types == 0 ? QStringLiteral("ⓘ เลือกประเภทร้านค้าอย่างน้อย 1 ประเภทเพื่อไปต่อ")
                              : QStringLiteral("✓ เลือกแล้ว %1 ประเภท • รวม %2 เมนู").arg(types).arg(_state.totalAvailableProductsCount()));
}

// Throws all cards away and builds them anew. Cards therefore keep no state of their own, and
// their click handlers hold an id, not a pointer to a record or widget.
void OnboardingWizardScreen::renderStoreTypes()
{
    const Json &types = _state.catalogue.storeTypes;
    _typesCount->setText(QStringLiteral("เลือกแล้ว %1/%2").arg(_state.selectedStoreTypeIds.size()).arg(types.size()));
    _typesEmpty->setVisible(types.empty());
    _typesGridBox->setVisible(!types.empty());
    clear(_typesGrid);
    const int w = stepWidth();
    // A width of 500 gives one column, 700 two and 900 three.
    const int columns = w < 560 ? 1 : w < 860 ? 2 : 3;
    const bool roomy = w >= 480;
    int index = 0;
    for (const Json &type : types) {
        // A record without an integer id still gets a card, but it shows 0 products and does
        // nothing when tapped.
        const std::optional<qint64> id = recordId(type);
        const bool chosen = id && _state.selectedStoreTypeIds.contains(*id);
        QWidget *card = framed(QStringLiteral("StoreTypeCard"),
                               QStringLiteral("background:%1;border:%2px solid %3;border-radius:16px;")
                                   .arg(chosen ? css(AppColors::brandLight) : AppColors::surface.name())
                                   .arg(chosen ? 2 : 1)
                                   .arg(chosen ? css(AppColors::brand) : css(AppColors::border)));
        card->setFixedHeight(roomy ? 76 : 72);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        const int thumb = roomy ? 48 : 46;
        const QString name = jsonText(jsonMember(type, "name"));
        QWidget *thumbnail = nullptr;
        // The catch-all type gets a fixed menu icon in place of a picture, recognised by its id
        // or, for a type listed under another id, by its name.
        if (id == kOtherStoreTypeId || name.contains(QStringLiteral("อื่นๆ"))) {
            auto *menu = new IconLabel(OnboardingIcons::restaurantMenu, int(thumb * 0.55), kAmber);
            menu->setTile(AppColors::withAlpha(kAmber, 0.15), thumb, 12);
            thumbnail = menu;
        } else {
            auto *image = picture(formatOnboardingImageUrl(jsonText(jsonMember(type, "icon_url")), imageBase()),
                                  OnboardingIcons::storefront, int(thumb * 0.52));
            // Without an address the picture is the plain fallback widget, which has no corner
            // radius to set.
            if (auto *network = qobject_cast<NetworkImage *>(image))
                network->setCornerRadius(12);
            thumbnail = image;
        }
        thumbnail->setFixedSize(thumb, thumb);
        row->addWidget(thumbnail);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *title = textLabel(name, 15, QFont::DemiBold, chosen ? AppColors::brandDeep : AppColors::textPrimary);
        title->setObjectName(QStringLiteral("StoreTypeName"));
        texts->addWidget(title);
        texts->addWidget(textLabel(QStringLiteral("%1 เมนูต้นแบบ").arg(id ? _state.productCountOfType(*id) : 0), 12,
                                   QFont::Normal, AppColors::textSecondary));
        row->addLayout(texts, 1);
        // An unchosen card draws the glyph transparent, so just the grey circle shows.
        auto *circle = new IconLabel(chosen ? OnboardingIcons::check : OnboardingIcons::add, int((roomy ? 22 : 20) * 0.65),
                                     chosen ? QColor(Qt::white) : QColor(Qt::transparent));
        circle->setTile(chosen ? AppColors::brandDark : AppColors::border, roomy ? 22 : 20, (roomy ? 22 : 20) / 2.0);
        row->addWidget(circle);
        auto *tappable = new BouncingCard(card, [this, id] {
            if (id)
                toggleStoreType(*id);
        }, AppColors::brand);
        tappable->setProperty("typeId", id ? QVariant(*id) : QVariant());
        // Cards fill row by row: with three columns, index 4 lands in row 1, column 1.
        _typesGrid->addWidget(tappable, index / columns, index % columns);
        ++index;
    }
}

void OnboardingWizardScreen::renderProducts()
{
    // The total covers all products of the chosen types and ignores category and search, so it
    // stays put while filtering.
    _productsCount->setText(QStringLiteral("เลือกแล้ว %1/%2").arg(_state.selectedProductIds.size()).arg(_state.totalAvailableProductsCount()));
    // Decides wording and colour of the button, which releases the offered products when they are
    // all chosen and chooses them otherwise.
    const bool allShown = _state.allOfferedChosen();
    _selectAll->setText(allShown ? QStringLiteral("ยกเลิกหมวดนี้") : QStringLiteral("เลือกทั้งหมด"));
    _selectAll->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;"
                                             "padding:6px 12px;font-weight:600;}")
                                  .arg(css(AppColors::withAlpha(allShown ? AppColors::error : AppColors::brand, 0.12)),
                                       css(allShown ? AppColors::error : AppColors::brandDeep)));

    const QList<CategoryEntry> categories = _state.availableCategories();
    clear(_categoryRow);
    // The all entry is always present, so a single entry means there is nothing to choose between.
    _categoryScroll->setVisible(categories.size() >= 2);
    for (const CategoryEntry &entry : categories) {
        const bool on = entry.id == _state.selectedCategory;
        auto *chip = new QPushButton(QStringLiteral("%1  %2").arg(entry.name).arg(entry.count));
        chip->setObjectName(QStringLiteral("CategoryChip"));
        chip->setProperty("categoryId", entry.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:15px;"
                                           "padding:5px 12px;}")
                                .arg(on ? css(AppColors::darkTile) : AppColors::surface.name(),
                                     on ? AppColors::textOnBrand.name() : css(AppColors::textPrimary), css(AppColors::border)));
        // The id is copied into the handler, because the list the entry comes from is gone by the
        // time the chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, id = entry.id] {
            _state.selectedCategory = id;
            render();
        });
        _categoryRow->addWidget(chip);
    }
    _categoryRow->addStretch(1);

    const QList<Json> offered = _state.availableProducts();
    _productsBody->setCurrentIndex(offered.isEmpty() ? 1 : 0);
    clear(_productsGrid);
    const int w = stepWidth() - 12;
    const bool wide = w >= 768;
    const int maxTile = wide ? 120 : 97;
    const int hGap = wide ? 12 : 6, vGap = wide ? 12 : 8;
    // n tiles have n - 1 gaps, so one gap is added to the width before dividing. A width of 908
    // gives (908 + 12) / 132 = 6 columns of 120, with a height of 120 / 0.73 = 164. A width of 360
    // gives 366 / 103 = 3 columns of 97, with a height of 132.
    const int columns = std::max(1, (w + hGap) / (maxTile + hGap));
    const int tileWidth = std::min(maxTile, (w - (columns - 1) * hGap) / columns);
    const int tileHeight = int(tileWidth / 0.73);
    _productsGrid->setHorizontalSpacing(hGap);
    _productsGrid->setVerticalSpacing(vGap);
    int index = 0;
    for (const Json &product : offered) {
        const std::optional<qint64> id = recordId(product);
        const bool chosen = id && _state.selectedProductIds.contains(*id);
        QWidget *tile = framed(QStringLiteral("ProductTile"),
                               QStringLiteral("background:white;border:%1px solid %2;border-radius:14px;")
                                   .arg(chosen ? 2 : 1)
                                   .arg(chosen ? css(AppColors::brand) : css(AppColors::border)));
        tile->setFixedSize(tileWidth, tileHeight);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(4, 4, 4, 6);
        column->setSpacing(2);
        QWidget *image = picture(formatOnboardingImageUrl(jsonText(jsonMember(product, "image_url")), imageBase()),
                                 OnboardingIcons::image, 24);
        if (auto *network = qobject_cast<NetworkImage *>(image))
            network->setCornerRadius(10);
        column->addWidget(image, 1);
        const QString name = jsonText(jsonMember(product, "name"));
        QLabel *title = textLabel(QString(), 12, QFont::DemiBold, AppColors::textPrimary);
        // Shortened with the label's own font, which is why the label is created empty first and
        // then measured.
        title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, tileWidth - 10));
        column->addWidget(title);
        QLabel *price = textLabel(priceText(jsonMember(product, "price")), 12, QFont::Bold,
                                  chosen ? AppColors::brandDeep : AppColors::textSecondary);
        column->addWidget(price);
        QWidget *mark = selectionMark(chosen, wide ? 20 : 18, true);
        // Placed by hand and not through the layout, so that it lies over the picture's corner: a
        // mark of 20 on a tile of 120 sits at x = 92.
        mark->setParent(tile);
        mark->move(tileWidth - mark->width() - 8, 8);
        auto *tappable = new BouncingCard(tile, [this, id] {
            if (id)
                toggleProduct(*id);
        }, AppColors::brand);
        tappable->setObjectName(QStringLiteral("ProductCard"));
        tappable->setProperty("productId", id ? QVariant(*id) : QVariant());
        _productsGrid->addWidget(tappable, index / columns, index % columns, Qt::AlignLeft | Qt::AlignTop);
        ++index;
    }
    // The first column after the tiles takes the spare width, so the tiles stay together on the
    // left.
    _productsGrid->setColumnStretch(columns, 1);
}

void OnboardingWizardScreen::renderBanners()
{
    const QList<Json> offered = _state.availableBanners();
    // Chosen addresses are counted against the banners on offer, which are all banners if none
    // belongs to the chosen types.
    _bannersCount->setText(QStringLiteral("เลือกแล้ว %1/%2").arg(_state.selectedBannerUrls.size()).arg(offered.size()));
    clear(_bannersGrid);
    const int w = stepWidth();
    const bool grid = w >= 640;
    // A width of 920 gives 934 / 474 = 1 column with a card of 460 by 209. Below 640 the card
    // takes the width less 8 at a height of 140, so 400 gives 392 by 140.
    const int columns = grid ? std::max(1, (w + 14) / (460 + 14)) : 1;
    const int cardWidth = grid ? std::min(460, (w - (columns - 1) * 14) / columns) : w - 8;
    const int cardHeight = grid ? int(cardWidth / 2.2) : 140;
    int index = 0;
    for (const Json &banner : offered) {
        const QString raw = jsonText(jsonMember(banner, "image_url"));
        // The raw address identifies a banner, here and in the click handler, so two banners with
        // the same address are marked together.
        const bool chosen = _state.bannerChosen(raw);
        QWidget *card = framed(QStringLiteral("BannerCard"),
                               QStringLiteral("background:%1;border:%2px solid %3;border-radius:16px;")
                                   .arg(css(AppColors::darkTile))
                                   .arg(chosen ? 3 : 0)
                                   .arg(chosen ? css(AppColors::brand) : QStringLiteral("transparent")));
        card->setFixedSize(cardWidth, cardHeight);
        auto *stack = new QGridLayout(card);
        // Makes room for the 3 px border of a chosen card, which the picture would otherwise
        // cover.
        stack->setContentsMargins(chosen ? 3 : 0, chosen ? 3 : 0, chosen ? 3 : 0, chosen ? 3 : 0);
        QWidget *image = picture(formatOnboardingImageUrl(raw, imageBase()), OnboardingIcons::image, 32);
        if (auto *network = qobject_cast<NetworkImage *>(image))
            network->setCornerRadius(13);
        stack->addWidget(image, 0, 0);
        // Runs from clear at the top to nearly black at the bottom, so the white title is readable
        // on a bright picture.
        auto *shade = framed(QStringLiteral("BannerShade"),
                             QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,"
                                            "stop:1 %2);border-radius:13px;")
                                 .arg(AppColors::black(0).name(QColor::HexArgb), AppColors::black(191).name(QColor::HexArgb)));
        auto *shadeColumn = new QVBoxLayout(shade);
        shadeColumn->setContentsMargins(14, 10, 10, 12);
        auto *top = new QHBoxLayout;
        top->addStretch(1);
        auto *mark = new IconLabel(chosen ? OnboardingIcons::check : OnboardingIcons::add, 16,
                                   chosen ? QColor(Qt::white) : QColor(Qt::transparent));
        mark->setTile(chosen ? AppColors::brandDark : AppColors::black(110), 26, 13);
        top->addWidget(mark);
        shadeColumn->addLayout(top);
        shadeColumn->addStretch(1);
        const Json &title = jsonMember(banner, "title");
        // A missing title, or one that is not text, is replaced by a general label.
        shadeColumn->addWidget(textLabel(title.is_string() ? jsonText(title) : QStringLiteral("แบนเนอร์ร้านค้า"), 15,
                                         QFont::DemiBold, Qt::white));
        // Put into the same grid cell as the picture, which stacks the two. It is added second and
        // so lies on top.
        stack->addWidget(shade, 0, 0);
        auto *tappable = new BouncingCard(card, [this, raw] {
            _state.toggleBanner(raw);
            render();
        }, AppColors::brand);
        tappable->setObjectName(QStringLiteral("BannerTile"));
        _bannersGrid->addWidget(tappable, index / columns, index % columns, Qt::AlignLeft | Qt::AlignTop);
        ++index;
    }
}

// Draws the quick chips, the table preview and the summary from _state. It leaves the count field
// alone, so it can run while the user is typing there.
void OnboardingWizardScreen::renderTables()
{
    const int count = _state.tableCount;
    clear(_chipsRow);
    for (int value : kQuickTableCounts) {
        const bool on = value == count;
        auto *chip = new QPushButton(QStringLiteral("%1 โต๊ะ").arg(value));
        chip->setObjectName(QStringLiteral("TableChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:14px;"
                                           "padding:4px 10px;}")
                                .arg(on ? css(AppColors::brandDark) : AppColors::surface.name(),
                                     on ? AppColors::textOnBrand.name() : css(AppColors::textPrimary),
                                     on ? css(AppColors::brandDark) : css(AppColors::border)));
        // The handler goes through the state and setTableCountText, the same path as the plus and
        // minus buttons, so field, chips and preview agree.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            _state.chooseTableCount(value);
            setTableCountText(QString::number(_state.tableCount));
        });
        _chipsRow->addWidget(chip);
    }
    _chipsRow->addStretch(1);

    _previewTitle->setText(QStringLiteral("ตัวอย่างโต๊ะที่จะเปิดใช้งาน (%1 โต๊ะ):").arg(count));
    clear(_previewGrid);
    // A tile of 58 with a gap of 6 takes 64, and the card's side margins take 36: a width of 920
    // gives 884 / 64 = 13 columns, the floor of 320 gives 4.
    const int columns = std::max(1, (stepWidth() - 36) / 64);
    for (int i = 1; i <= count; ++i) {
        QLabel *tile = textLabel(QStringLiteral("T-%1").arg(i), 12, QFont::DemiBold, AppColors::brandDeep);
        tile->setObjectName(QStringLiteral("TablePreviewTile"));
        tile->setAlignment(Qt::AlignCenter);
        tile->setFixedSize(58, 34);
        tile->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(css(AppColors::brandLight)));
        // Tables count from 1 but cells from 0: with 13 columns, T-14 starts the second row.
        _previewGrid->addWidget(tile, (i - 1) / columns, (i - 1) % columns);
    }
    _previewGrid->setColumnStretch(columns, 1);

    _summaryTypes->setText(QStringLiteral("ประเภทร้าน: ") + _state.chosenStoreTypeNames().join(QStringLiteral(", ")));
    _summaryProducts->setText(QStringLiteral("เมนูที่เลือก: %1 รายการ").arg(_state.selectedProductIds.size()));
    // The marker %1 stands twice in the text, and one arg call fills both places.
    _summaryTables->setText(QStringLiteral("โต๊ะพร้อม QR Code: %1 โต๊ะ (T-1 ถึง T-%1)").arg(count));
}

void OnboardingWizardScreen::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the number pad. Both act as the main button,
    // with the same checks in pressMain.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pressMain();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingWizardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Queued so that the layouts have given _steps its new width first; stepWidth reads it to work
    // out the columns, and here it may still be the old one. The pointer is tested because the
    // screen may be gone when the call runs.
    QMetaObject::invokeMethod(this, [self = QPointer<OnboardingWizardScreen>(this)] {
        if (self)
            self->render();
    }, Qt::QueuedConnection);
}

} // namespace app
