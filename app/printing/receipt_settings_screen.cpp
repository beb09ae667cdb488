/*
 * Builds the receipt settings page and keeps the chosen printer, paper, feed and font scale in
 * step with storage, a preview and test prints. The constructor lays out the cards and starts a
 * chain of coroutines: saved settings, sample receipt, installed printers. A tap changes a member
 * and calls refresh(), which redraws the controls from the members; paper, feed and font changes
 * also render the preview again and save. Because the screen can close during a wait, the
 * coroutines keep a QPointer to it and test that before touching members again. Full saves are
 * refused until the stored settings have been read.
 */
#include "app/printing/receipt_settings_screen.h"

#include "app/core/contact_rules.h"
#include "app/core/preferences_store.h"
#include "app/printing/printer_keys.h"
#include "app/data/database_helper.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/field_error.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_content_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_service.h"
#include "app/printing/windows_printer_service.h"
#include "app/receipts/receipt_paper_rules.h"

#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;
namespace rules = ReceiptSettingsRules;

namespace {

constexpr char16_t kHourglass = 0xe88b;

QString withoutException(QString text)
{
    // Removes the words wherever they occur, not just at the start, so a message that wraps
    // another one is cleaned throughout.
    return text.remove(QStringLiteral("Exception: "));
}

QString buttonStyle(const QColor &fill, const QColor &text, const QColor &border, int radius = 12)
{
    // The border is written with its alpha, so a translucent border colour works, while name()
    // without a format drops the alpha of the fill and the text. The disabled state uses one
    // colour for both fill and border.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: 8px 12px; font-size: 14px; font-weight: 600; }"
                          "QPushButton:disabled { background: %5; color: %6; border-color: %5; }")
        .arg(fill.name(), text.name(), border.name(QColor::HexArgb), QString::number(radius),
             AppColors::border.name(), AppColors::textMuted.name());
}

QPushButton *primaryButton(const QString &text, char16_t glyph, const QString &name)
{
    auto *button = new QPushButton(QString(QChar(glyph)) + QStringLiteral("  ") + text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    // The appended rule has the same selector as the one from buttonStyle, so its 15px replaces
    // the 14px there. Glyph and text share one string, and the second font family supplies the
    // icon that the first one lacks.
    button->setStyleSheet(buttonStyle(AppColors::brandDark, AppColors::textOnBrand, AppColors::brandDark) +
                          QStringLiteral("QPushButton { font-family: 'Kanit', 'Material Icons'; font-size: 15px; }"));
    return button;
}

// The frame every card shares: an icon tile, a bold title, a grey subtitle, an optional element on the right.
Card *settingsCard(char16_t glyph, const QString &title, const QString &subtitle, QWidget *trailing,
                   QVBoxLayout **content, QLabel **subtitleLabel = nullptr)
{
    auto *card = new Card;
    card->setPadding(AppMetrics::spaceL);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(AppMetrics::spaceM);
    auto *head = new QHBoxLayout;
    head->setSpacing(AppMetrics::spaceM);
    auto *tile = new IconTileButton(glyph, AppColors::brandDeep, AppColors::brandLight, 40);
    // The tile is a button used as a picture: without focus and mouse events it can be neither
    // reached by Tab nor pressed.
    tile->setFocusPolicy(Qt::NoFocus);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, 16, QFont::DemiBold, AppColors::textPrimary));
    QLabel *sub = textLabel(subtitle, 13, QFont::Normal, AppColors::textSecondary);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    if (subtitleLabel)
        *subtitleLabel = sub;
    head->addLayout(texts, 1);
    if (trailing)
        head->addWidget(trailing, 0, Qt::AlignTop);
    // The head goes in first, and the same layout is handed back through content, so whatever the
    // caller adds lands below it.
    layout->addLayout(head);
    *content = layout;
    return card;
}

QString chipStyle(bool filled, const QColor &colour)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                          " padding: 6px 2px; font-size: 12px; }")
        .arg(filled ? colour.name() : AppColors::surface.name(),
             filled ? AppColors::textOnBrand.name() : AppColors::textPrimary.name(),
             filled ? colour.name() : AppColors::border.name());
}

QLabel *badge(const QColor &colour)
{
    auto *label = textLabel(QString(), 12, QFont::DemiBold, colour);
    // The tint is 12 percent of the badge colour and needs the format with alpha; a plain name()
    // would give the full colour and hide the text, which has that same colour. The text itself is
    // set by refresh().
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 10px;")
                             .arg(AppColors::withAlpha(colour, 0.12).name(QColor::HexArgb)));
    return label;
}

} // namespace

// The sample on white paper with torn edges, scaled to the paper's width.
class ReceiptPreviewPaper : public QWidget {
public:
    ReceiptPreviewPaper()
    {
        setObjectName(QStringLiteral("ReceiptSettingsPaper"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Takes over the whole state of the preview at once. refresh() calls this for every change on
    // the screen, even a typed character, so the PNG is decoded again only when its bytes differ.
    // The height is set afterwards because it depends on the decoded image.
    void set(const QByteArray &png, bool generating, bool is80mm)
    {
        _generating = generating;
        _paperWidth = is80mm ? 340 : 255;
        if (png != _png) {
            _png = png;
            _image = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
        }
        setFixedHeight(int(contentHeight()) + 2 * kMargin);
        update();
    }
    QImage image() const { return _image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centres the paper in the widget, whose width follows the window while the paper keeps
        // its 255 or 340.
        const double x = (width() - _paperWidth) / 2.0;
        const QPainterPath outline = receipts::ZigZag::path(QSizeF(_paperWidth, contentHeight())).translated(x, kMargin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::black(20));
        painter.drawPath(outline.translated(0, 4));
        painter.setBrush(Qt::white);
        painter.drawPath(outline);
        // Leaves 8 free above and below the picture inside the torn outline. contentHeight() has
        // added these 16 to the scaled picture height, so the picture fills this rectangle without
        // being distorted.
        const QRectF inner(x, kMargin + 8, _paperWidth, contentHeight() - 16);
        painter.setFont(AppFonts::ui(13));
        painter.setPen(AppColors::textSecondary);
        // A first picture still in the making, a failed one and a finished one look different
        // here. While a new picture is made the old one stays in view under a white veil, so the
        // paper does not collapse and grow again with each change.
        if (_generating && _image.isNull())
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("กำลังสร้างตัวอย่างใบเสร็จ..."));
        else if (_image.isNull())
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("ไม่สามารถสร้างภาพตัวอย่างได้"));
        else {
            painter.drawImage(inner, _image);
            if (_generating) {
                painter.fillRect(inner, AppColors::white(170));
                painter.drawText(inner, Qt::AlignCenter, QStringLiteral("กำลังสร้างตัวอย่างใบเสร็จ..."));
            }
        }
        // The outline is drawn last, since the picture reaches both side edges and would cover it.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(AppColors::border, 1));
        painter.drawPath(outline);
    }

private:
    static constexpr int kMargin = 8;
    double contentHeight() const
    {
        // Without a picture the paper keeps a height of 220, enough for the message. With one, a
        // picture of 372 by 744 on the 255 wide paper gives 255 * 744 / 372 + 16 = 526, to which
        // set() adds the margin at both ends for a widget height of 542.
        if (_image.isNull())
            return 220;
        return _paperWidth * _image.height() / double(qMax(1, _image.width())) + 16;
    }
    QByteArray _png;
    QImage _image;
    bool _generating = false;
    double _paperWidth = 255;
};

ReceiptSettingsScreen::ReceiptSettingsScreen(const QString &brandId, QWidget *parent)
    : QWidget(parent), _brandId(brandId)
{
    setObjectName(QStringLiteral("ReceiptSettingsScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ReceiptSettingsScreen { background: %1; }").arg(AppColors::background.name()));

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL, 0);
    layout->setSpacing(AppMetrics::spaceM);

    auto *headerSave = new QPushButton(QString(QChar(icons::save)) + QStringLiteral("  บันทึก"));
    headerSave->setObjectName(QStringLiteral("ReceiptSettingsHeaderSave"));
    headerSave->setCursor(Qt::PointingHandCursor);
    headerSave->setStyleSheet(buttonStyle(AppColors::brandDark, AppColors::textOnBrand, AppColors::brandDark) +
                              QStringLiteral("QPushButton { font-family: 'Kanit', 'Material Icons'; }"));
    connect(headerSave, &QPushButton::clicked, this, [this] { _saveSettings(); });
    // Every press saves: a double click's second half, after a quick save has ended, is not a press.
    actOncePerDoubleClick(headerSave);
    auto *header = new KelvaroPageHeader(icons::receiptLong, QStringLiteral("ตั้งค่าใบเสร็จ"),
                                         QStringLiteral("จัดการเครื่องพิมพ์และตัวอย่างใบเสร็จ"), {}, headerSave);
    header->setPageLead(QStringLiteral("receipt_settings"));
    header->setObjectName(QStringLiteral("ReceiptSettingsHeader"));
    // The header is outside the scroll area below, so its save button stays in view however far
    // the cards are scrolled.
    layout->addWidget(header);

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, AppMetrics::spaceL);
    bodyLayout->setSpacing(AppMetrics::spaceM);
    bodyLayout->addWidget(buildStatusOverview());
    // The pages must be added in this order: refresh() uses the selected mode, 0 for USB and 1 for
    // Wi-Fi, as the page index.
    _modeCards = new QStackedWidget;
    _modeCards->addWidget(buildWindowsUsbCard());
    _modeCards->addWidget(buildWifiCard());
    bodyLayout->addWidget(_modeCards);
    bodyLayout->addWidget(buildPreviewCard());
    _testPrintButton = primaryButton(QStringLiteral("พิมพ์ทดสอบ"), icons::print, QStringLiteral("ReceiptSettingsTestPrint"));
    connect(_testPrintButton, &QPushButton::clicked, this, [this] { _handleTestPrint(); });
    actOncePerDoubleClick(_testPrintButton);
    bodyLayout->addWidget(_testPrintButton);
    bodyLayout->addWidget(buildPaperSizeCard());
    auto *save = primaryButton(QStringLiteral("บันทึกการตั้งค่า"), icons::save, QStringLiteral("ReceiptSettingsSave"));
    connect(save, &QPushButton::clicked, this, [this] { _saveSettings(); });
    actOncePerDoubleClick(save);
    bodyLayout->addWidget(save);
    bodyLayout->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ReceiptSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                              .arg(AppColors::background.name()));
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    // Below the cards, so that it moves none of them when it comes or goes.
    auto *failure = new MessageCard(kNotRead, [this] { _requestPermissionsAndInit(); });
    failure->setObjectName(QStringLiteral("ReceiptSettingsReadFailed"));
    failure->retryButton()->setObjectName(QStringLiteral("ReceiptSettingsRetry"));
    failure->hide();
    _readFailure = failure;
    layout->addWidget(_readFailure);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ResponsiveContentShell(column));

    // The cast makes sure that there is a GUI application before qGuiApp, an unchecked cast of the
    // same instance, is used. The signal gives a failed start another try when the user returns to
    // the application.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &ReceiptSettingsScreen::onApplicationStateChanged);
    // Both calls must stay at the end. refresh() uses the widgets made by the builders above
    // without testing most of them for null, and the start-up coroutine runs at once up to its
    // first real wait, which already includes calls to refresh().
    refresh();
    _requestPermissionsAndInit();
}

ReceiptSettingsScreen::~ReceiptSettingsScreen() = default;

QString ReceiptSettingsScreen::_ipText() const
{
    return _ipController->text();
}

// ---- building ------------------------------------------------------------------------------------

QWidget *ReceiptSettingsScreen::buildStatusOverview()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // Flush with the cards below, whose shadow takes room at their sides.
    const QMargins shadow = Card().shadowMargins();
    layout->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
    layout->setSpacing(AppMetrics::spaceM);
    // The two cards are made without any text or colour; refresh() fills them in, because both
    // depend on the selected mode. The mode is captured by value, as the loop variable is gone by
    // the time of a click.
    for (int mode : {0, 1}) {
        auto *card = new QPushButton;
        card->setObjectName(mode == 0 ? QStringLiteral("ReceiptSettingsUsbStatus") : QStringLiteral("ReceiptSettingsWifiStatus"));
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(92);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(card, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
        layout->addWidget(card, 1);
        (mode == 0 ? _usbStatus : _wifiStatus) = card;
    }
    return row;
}

QWidget *ReceiptSettingsScreen::buildWifiCard()
{
    QVBoxLayout *content = nullptr;
    Card *card = settingsCard(icons::wifi, QStringLiteral("ระบบ Wi-Fi / LAN"),
                              QStringLiteral("เหมาะกับเครื่องพิมพ์ที่ต่อเครือข่ายเดียวกับแอป"), nullptr, &content);
    content->addWidget(textLabel(QStringLiteral("IP Address"), 13, QFont::DemiBold, AppColors::textSecondary));
    _ipController = new QLineEdit;
    _ipController->setObjectName(QStringLiteral("ReceiptSettingsIp"));
    _ipController->setPlaceholderText(QStringLiteral("เช่น 192.168.0.131"));
    _ipController->setInputMethodHints(Qt::ImhPreferNumbers);
    _ipController->setMinimumHeight(44);
    _ipController->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 12px; padding: 0 12px; font-size: 15px;"
                       " background: %2; } QLineEdit:focus { border-color: %3; }")
            .arg(AppColors::border.name(), AppColors::surfaceMuted.name(), AppColors::emerald.name()));
    // Also runs when the program sets the text, as after loading. It brings the status card up to
    // date but saves nothing: a typed address is stored by Enter, by a save button, by a test
    // print or along with the next quiet save.
    connect(_ipController, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(_ipController, &QLineEdit::returnPressed, this, [this] { _saveSettings(); });
    auto *line = new QHBoxLayout;
    line->addWidget(new IconLabel(icons::router, 22, AppColors::emerald));
    line->addWidget(_ipController, 1);
    content->addLayout(line);
    _ipError = fieldErrorLabel(QStringLiteral("ReceiptSettingsIpError"));
    content->addWidget(_ipError);
    return card;
}

QWidget *ReceiptSettingsScreen::buildWindowsUsbCard()
{
    QVBoxLayout *content = nullptr;
    Card *card = settingsCard(icons::usb, QStringLiteral("ระบบพิมพ์ต่อตรง USB (") + rules::spoolerName() + QLatin1Char(')'),
                              QStringLiteral("เลือกเครื่องพิมพ์ใบเสร็จที่ต่อสาย USB กับคอมพิวเตอร์"), nullptr, &content);
    QLabel *notice = textLabel(QStringLiteral("ระบบพิมพ์ตรง Direct Spooler รองรับเครื่องพิมพ์ USB ทุกยี่ห้อ (XP-58, POS-58, "
                                              "Epson, Xprinter) กดพิมพ์แล้วออกทันที ไม่ต้องมีหน้าต่างพรีวิว"),
                               13, QFont::Normal, AppColors::brandDeep);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 10px;").arg(AppColors::brandLight.name()));
    content->addWidget(notice);
    _printerListLabel = textLabel(QString(), 13, QFont::DemiBold, AppColors::textSecondary);
    content->addWidget(_printerListLabel);
    _printerList = new QComboBox;
    _printerList->setObjectName(QStringLiteral("ReceiptSettingsPrinterList"));
    _printerList->setMinimumHeight(44);
    // The activated signal comes from a choice made by the user, not from setCurrentIndex(), so
    // the updates that refresh() makes to the list do not come back as choices. The flag tested
    // here keeps the handler still during such an update in any case.
    connect(_printerList, &QComboBox::activated, this, [this](int index) {
        const QString name = _printerList->itemText(index);
        if (name.isEmpty() || _refreshingPrinters)
            return;
        _selectedWindowsPrinter = name;
        refresh();
        saveQuietly();
    });
    content->addWidget(_printerList);
    _searchButton = new QPushButton;
    _searchButton->setObjectName(QStringLiteral("ReceiptSettingsSearch"));
    _searchButton->setCursor(Qt::PointingHandCursor);
    _searchButton->setMinimumHeight(44);
    _searchButton->setStyleSheet(buttonStyle(AppColors::surface, AppColors::textPrimary, AppColors::border) +
                                 QStringLiteral("QPushButton { font-family: 'Kanit', 'Material Icons'; }"));
    connect(_searchButton, &QPushButton::clicked, this, [this] {
        // The button stays enabled during a search, so this test is what keeps a second press from
        // starting another one beside it.
        if (!_isSearchingPrinters)
            _getWindowsPrinters();
    });
    content->addWidget(_searchButton);
    return card;
}

QWidget *ReceiptSettingsScreen::buildPreviewCard()
{
    // Made before the card because settingsCard() places it at the right of the head.
    _newSampleButton = new QPushButton(QString(QChar(icons::refresh)));
    _newSampleButton->setObjectName(QStringLiteral("ReceiptSettingsNewSample"));
    _newSampleButton->setToolTip(QStringLiteral("สุ่มรายการอาหารใหม่"));
    _newSampleButton->setFixedSize(40, 40);
    _newSampleButton->setCursor(Qt::PointingHandCursor);
    _newSampleButton->setStyleSheet(buttonStyle(AppColors::surfaceMuted, AppColors::textPrimary, AppColors::border) +
                                    QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 20px; padding: 0; }"));
    connect(_newSampleButton, &QPushButton::clicked, this, [this] { _loadSampleReceiptData(); });

    // The subtitle starts empty and its label is kept, since refresh() rewrites it with the
    // current paper size.
    QVBoxLayout *content = nullptr;
    Card *card = settingsCard(icons::receiptLong, QStringLiteral("ตัวอย่างใบเสร็จ (ใบกำกับภาษีอย่างย่อ)"), QString(),
                              _newSampleButton, &content, &_previewSubtitle);

    // Font scale.
    auto *fontHead = new QHBoxLayout;
    fontHead->addWidget(textLabel(QStringLiteral("ขนาดตัวอักษร"), 14, QFont::DemiBold, AppColors::textPrimary));
    fontHead->addStretch();
    _fontBadge = badge(AppColors::success);
    _fontBadge->setObjectName(QStringLiteral("ReceiptSettingsFontBadge"));
    fontHead->addWidget(_fontBadge);
    content->addLayout(fontHead);
    auto *fontRow = new QHBoxLayout;
    fontRow->setSpacing(6);
    for (const rules::FontScaleOption &option : rules::fontScaleOptions()) {
        auto *chip = new QPushButton(QString::number(option.value) + QStringLiteral("%") +
                                     (option.recommended ? QStringLiteral(" ★") : QString()) + QLatin1Char('\n') +
                                     option.label);
        chip->setObjectName(QStringLiteral("ReceiptSettingsFont%1").arg(option.value));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(52);
        // With the size hint ignored and equal stretch, the chips share the row evenly whatever
        // the length of their labels.
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int value = option.value;
        connect(chip, &QPushButton::clicked, this, [this, value] { setFontScale(value); });
        fontRow->addWidget(chip, 1);
        // The chips are kept in the order of fontScaleOptions(), as refresh() compares chip i with
        // option i.
        _fontChips << chip;
    }
    content->addLayout(fontRow);

    // Feed spacing.
    auto *feedHead = new QHBoxLayout;
    feedHead->addWidget(textLabel(QStringLiteral("ระยะเว้นท้ายกระดาษ (Feed)"), 14, QFont::DemiBold, AppColors::textPrimary));
    feedHead->addStretch();
    _feedBadge = badge(AppColors::warning);
    _feedBadge->setObjectName(QStringLiteral("ReceiptSettingsFeedBadge"));
    feedHead->addWidget(_feedBadge);
    content->addLayout(feedHead);
    auto *feedRow = new QHBoxLayout;
    feedRow->setSpacing(6);
    // A saved feed that is none of the choices (the default 2 lines is not) gets a chip of its own, chosen,
    // so that the badge always names a chosen chip and what prints is what shows.
    _feedCurrentChip = new QPushButton;
    _feedCurrentChip->setObjectName(QStringLiteral("ReceiptSettingsFeedCurrent"));
    _feedCurrentChip->setMinimumHeight(52);
    _feedCurrentChip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _feedCurrentChip->hide();
    feedRow->addWidget(_feedCurrentChip, 1);
    for (const rules::FeedSpacingOption &option : rules::feedSpacingOptions()) {
        auto *chip = new QPushButton(option.cm + (option.recommended ? QStringLiteral(" ★") : QString()) +
                                     QLatin1Char('\n') + option.label);
        chip->setObjectName(QStringLiteral("ReceiptSettingsFeed%1").arg(option.lines));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(52);
        chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int lines = option.lines;
        connect(chip, &QPushButton::clicked, this, [this, lines] { setFeedLines(lines); });
        feedRow->addWidget(chip, 1);
        // Only the chips of the listed options go in here. The extra chip for another feed stays
        // out, or the indexes would no longer match feedSpacingOptions().
        _feedChips << chip;
    }
    content->addLayout(feedRow);

    auto *paperGround = new QWidget;
    paperGround->setObjectName(QStringLiteral("ReceiptSettingsPaperGround"));
    paperGround->setAttribute(Qt::WA_StyledBackground);
    paperGround->setStyleSheet(QStringLiteral("#ReceiptSettingsPaperGround { background: %1; border-radius: 14px; }")
                                   .arg(AppColors::surfaceMuted.name()));
    auto *paperLayout = new QVBoxLayout(paperGround);
    paperLayout->setContentsMargins(8, 12, 8, 12);
    _paper = new ReceiptPreviewPaper;
    paperLayout->addWidget(_paper);
    content->addWidget(paperGround);

    auto *caption = new QHBoxLayout;
    caption->addStretch();
    caption->addWidget(new IconLabel(icons::verified, 16, AppColors::success));
    _previewCaption = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
    caption->addWidget(_previewCaption);
    caption->addStretch();
    content->addLayout(caption);
    return card;
}

QWidget *ReceiptSettingsScreen::buildPaperSizeCard()
{
    QVBoxLayout *content = nullptr;
    Card *card = settingsCard(icons::receiptLong, QStringLiteral("ขนาดกระดาษใบเสร็จ"),
                              QStringLiteral("เลือกขนาดกระดาษให้ตรงกับเครื่องพิมพ์ของคุณ (58 มม. หรือ 80 มม.)"), nullptr,
                              &content);
    auto *row = new QHBoxLayout;
    row->setSpacing(AppMetrics::spaceM);
    const struct {
        const char *caption, *first, *second, *value;
    } tiles[] = {{"58 mm", "พกพา / Bluetooth ขนาดเล็ก", "(32 ตัวอักษร/บรรทัด)", "58mm"},
                 {"80 mm", "มาตรฐานหน้าร้าน / ครัว", "(48 ตัวอักษร/บรรทัด)", "80mm"}};
    for (const auto &tile : tiles) {
        // refresh() takes this text apart at the line breaks and puts it together again, so it has
        // to keep exactly three lines.
        auto *button = new QPushButton(QString::fromUtf8(tile.caption) + QLatin1Char('\n') +
                                       QString::fromUtf8(tile.first) + QLatin1Char('\n') + QString::fromUtf8(tile.second));
        const QString value = QString::fromUtf8(tile.value);
        button->setObjectName(QStringLiteral("ReceiptSettingsPaper") + value);
        // The plain value is kept on the tile for comparison, because the visible text differs
        // from it and gains a tick when chosen.
        button->setProperty("paper", value);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(84);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, value] { setPaperSize(value); });
        row->addWidget(button, 1);
        _paperTiles << button;
    }
    content->addLayout(row);
    return card;
}

// Redraws the controls from the members and changes no setting, so it can be called after any
// change and any number of times. Code that alters a member shown here has to call it, or the
// screen keeps showing the old state.
void ReceiptSettingsScreen::refresh()
{
    // The chosen name is shown even when the search did not find that printer; the other two texts
    // apply only when nothing is chosen.
    const QString usbLine = _selectedWindowsPrinter ? *_selectedWindowsPrinter
                            : _windowsPrinters.isEmpty() ? QStringLiteral("ไม่พบเครื่องพิมพ์")
                                                         : QStringLiteral("เลือกเครื่องพิมพ์");
    // The address field is the one widget tested for null here, and an absent field counts as an
    // empty address.
    const QString address = _ipController ? _ipController->text() : QString();
    const QString wifiLine = address.isEmpty() ? QStringLiteral("ยังไม่ตั้งค่า") : address;
    for (int mode : {0, 1}) {
        QPushButton *card = mode == 0 ? _usbStatus : _wifiStatus;
        const bool chosen = _selectedMode == mode;
        const QColor colour = mode == 0 ? AppColors::darkTile : AppColors::emerald;
        const QString title = mode == 0 ? QStringLiteral("USB / ") + rules::spoolerName() : QStringLiteral("Wi-Fi / LAN");
        card->setText((chosen ? QStringLiteral("✓ ") : QString()) + title + QLatin1Char('\n') +
                      (mode == 0 ? usbLine : wifiLine) + QLatin1Char('\n') +
                      (chosen ? QStringLiteral("กำลังเลือกอยู่") : QStringLiteral("แตะเพื่อเลือก")));
        card->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 16px; padding: 10px; font-size: 14px; text-align: left; }")
                                .arg(chosen ? colour.name() : AppColors::surface.name(),
                                     chosen ? AppColors::textOnBrand.name() : AppColors::textPrimary.name(),
                                     chosen ? colour.name() : AppColors::border.name()));
    }
    _modeCards->setCurrentIndex(_selectedMode == 1 ? 1 : 0);

    _printerListLabel->setText(_isSearchingPrinters        ? QStringLiteral("กำลังค้นหาเครื่องพิมพ์...")
                               : _windowsPrinters.isEmpty() ? QStringLiteral("ไม่พบ") + rules::systemPrintersText()
                                                            : QStringLiteral("เลือกเครื่องพิมพ์ USB"));
    _refreshingPrinters = true;
    QStringList current;
    for (int i = 0; i < _printerList->count(); ++i)
        current << _printerList->itemText(i);
    // The list is rebuilt only when the names have really changed, so typing an address, which
    // also ends up here, leaves it alone.
    if (current != _windowsPrinters) {
        _printerList->clear();
        _printerList->addItems(_windowsPrinters);
    }
    // A chosen printer that is not in the list gives index -1: the box shows no choice, while the
    // member, and so the next save, keeps the name.
    _printerList->setCurrentIndex(_selectedWindowsPrinter ? int(_windowsPrinters.indexOf(*_selectedWindowsPrinter)) : -1);
    _refreshingPrinters = false;
    _searchButton->setText(_isSearchingPrinters
                               ? QString(QChar(kHourglass)) + QStringLiteral("  กำลังค้นหาเครื่องพิมพ์...")
                               : QString(QChar(icons::refresh)) + QStringLiteral("  ค้นหา / รีเฟรชรายชื่อ") + rules::systemPrintersText());

    _previewSubtitle->setText(QStringLiteral("ตัวอย่างรูปแบบจริงที่จะพิมพ์ออกเครื่องพิมพ์ความร้อน (") + _paperSize +
                              QLatin1Char(')'));
    _newSampleButton->setEnabled(!_isGeneratingPreview);
    _fontBadge->setText(QString::number(_fontScale) + QStringLiteral("%"));
    for (qsizetype i = 0; i < _fontChips.size(); ++i)
        _fontChips[i]->setStyleSheet(chipStyle(rules::fontScaleOptions()[i].value == _fontScale, AppColors::success));
    _feedBadge->setText(rules::feedLabel(_feedLines));
    // Looks for a listed option equal to the current feed. With 2 lines there is none, so the
    // extra chip appears as "0.7 ซม."; with 6 lines the matching chip is filled and the extra one
    // is hidden.
    bool feedChosen = false;
    for (qsizetype i = 0; i < _feedChips.size(); ++i) {
        const bool chosen = rules::feedSpacingOptions()[i].lines == _feedLines;
        feedChosen = feedChosen || chosen;
        _feedChips[i]->setStyleSheet(chipStyle(chosen, AppColors::warning));
    }
    _feedCurrentChip->setVisible(!feedChosen);
    if (!feedChosen) {
        _feedCurrentChip->setText(rules::feedLabel(_feedLines) + QStringLiteral("\nที่ใช้อยู่"));
        _feedCurrentChip->setStyleSheet(chipStyle(true, AppColors::warning));
    }
    _paper->set(_previewPng, _isGeneratingPreview, _paperSize == QLatin1String("80mm"));
    _previewCaption->setText(QStringLiteral("รูปแบบใบกำกับภาษีอย่างย่อ • ขนาด ") + _paperSize);
    // Test printing waits for the sample as well, since the job is made from the same sample
    // receipt as the preview.
    _testPrintButton->setEnabled(!_isGeneratingPreview);
    for (QPushButton *tile : _paperTiles) {
        const bool chosen = tile->property("paper").toString() == _paperSize;
        tile->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 2px solid %3;"
                                           " border-radius: 14px; padding: 8px; font-size: 13px; }")
                                .arg(chosen ? AppColors::brandLight.name() : AppColors::surface.name(),
                                     AppColors::textPrimary.name(),
                                     chosen ? AppColors::brandDark.name() : AppColors::border.name()));
        const QStringList parts = tile->text().split(QLatin1Char('\n'));
        QString caption = parts.value(0);
        // The tick of the previous pass is taken off first; otherwise each refresh would add one
        // more, as in "✓ ✓ 58 mm".
        caption.remove(QStringLiteral("✓ "));
        tile->setText((chosen ? QStringLiteral("✓ ") : QString()) + caption + QLatin1Char('\n') + parts.value(1) +
                      QLatin1Char('\n') + parts.value(2));
    }
}

void ReceiptSettingsScreen::keyPressEvent(QKeyEvent *event)
{
    // Reached when the focused child has not used up the key itself. Enter then acts like the save
    // button, and other keys get their normal handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _saveSettings();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReceiptSettingsScreen::_showSnackBar(const QString &message, Tone tone)
{
    switch (tone) {
    case Tone::success: AppToast::success(this, message); break;
    case Tone::warning: AppToast::warning(this, message); break;
    case Tone::error: AppToast::error(this, message); break;
    }
}

void ReceiptSettingsScreen::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Start-up counts as done once the settings are read and the sample step has ended. The sample
    // step catches its own errors, so in practice it is a failed read of the settings that leads
    // to another try here.
    if (state == Qt::ApplicationActive && !_isInitialized)
        _requestPermissionsAndInit();
}

// ---- taps ----------------------------------------------------------------------------------------

void ReceiptSettingsScreen::setMode(int mode)
{
    // Switching the mode writes nothing by itself. It takes effect in storage with the next save,
    // where values() decides by the mode whether the address is stored or cleared.
    _selectedMode = mode;
    refresh();
    // The focus moves after refresh() has brought the card of that mode to the front, as the field
    // lies on a hidden page until then.
    if (mode == 1)
        _ipController->setFocus();
    else
        _printerList->setFocus();
}

void ReceiptSettingsScreen::setIpText(const QString &text)
{
    // Goes through the field, so its textChanged handler refreshes the screen just as for typed
    // text.
    _ipController->setText(text);
}

void ReceiptSettingsScreen::setPaperSize(const QString &paperSize)
{
    // A tap on the size already chosen causes neither a new picture nor a write. Otherwise the
    // member is changed first, because the preview and the save below both read it; neither is
    // waited for, so the screen stays usable.
    if (paperSize == _paperSize)
        return;
    _paperSize = paperSize;
    refresh();
    _renderPreviewOnly();
    saveQuietly();
}

void ReceiptSettingsScreen::setFeedLines(int lines)
{
    if (lines == _feedLines)
        return;
    _feedLines = lines;
    refresh();
    _renderPreviewOnly();
    saveQuietly();
}

void ReceiptSettingsScreen::setFontScale(int scale)
{
    // The same steps as for paper and feed: test for a real change, set the member, then refresh,
    // render and save from it.
    if (scale == _fontScale)
        return;
    _fontScale = scale;
    refresh();
    _renderPreviewOnly();
    saveQuietly();
}

// ---- loading and saving --------------------------------------------------------------------------

rules::Values ReceiptSettingsScreen::values() const
{
    rules::Values v;
    // The network printer takes every job while an address is saved: in USB mode none is.
    v.address = _selectedMode == 1 ? _ipController->text() : QString();
    v.copies = _copies;
    v.paperSize = _paperSize;
    v.feedLines = _feedLines;
    v.fontScale = _fontScale;
    v.windowsPrinter = _selectedWindowsPrinter;
    return v;
}

QCoro::Task<> ReceiptSettingsScreen::_requestPermissionsAndInit()
{
    QPointer<ReceiptSettingsScreen> self(this);
    try {
        // The settings must come first, since the sample is rendered with the paper, feed and font
        // scale they bring. If they cannot be read, the exception skips the steps that follow.
        co_await _loadSavedSettings();
        if (!self)
            co_return;
        co_await _loadSampleReceiptData();
        if (!self)
            co_return;
        // Set before the printer search, so that nothing that happens in the search makes the
        // whole start-up run again.
        _isInitialized = true;
        co_await _getWindowsPrinters();
    } catch (const std::exception &error) {
        // Tried again when the application comes back to the front.
        qDebug().noquote() << "[ReceiptSettings] start-up failed:" << error.what();
    }
}

QCoro::Task<> ReceiptSettingsScreen::_loadSavedSettings()
{
    QPointer<ReceiptSettingsScreen> self(this);
    rules::Values v;
    try {
        v = co_await rules::loadSavedSettings(_brandId);
    } catch (const std::exception &) {
        // Shows the card with the retry button and then passes the error on, so that the caller
        // does not go on to build a sample from unread settings.
        if (self)
            _readFailure->show();
        throw;
    }
    if (!self)
        co_return;
    // From here on _persistPrinterSettings() accepts saves, because the members set below come
    // from storage and not from this screen's defaults.
    _savedRead = true;
    _readFailure->hide();
    // This triggers a refresh while the other members are still the old ones; the refresh at the
    // end of the method puts the display right.
    _ipController->setText(v.address);
    // What prints is what shows as chosen: a saved address sends every job to the network printer.
    _selectedMode = v.address.trimmed().isEmpty() ? 0 : 1;
    _copies = v.copies;
    _paperSize = v.paperSize;
    _feedLines = v.feedLines;
    _fontScale = v.fontScale;
    // When no name is stored, a printer already chosen on the screen stays chosen.
    if (v.windowsPrinter)
        _selectedWindowsPrinter = v.windowsPrinter;
    refresh();
}

QCoro::Task<> ReceiptSettingsScreen::_getWindowsPrinters()
{
    QPointer<ReceiptSettingsScreen> self(this);
    // Marks the search as running, which changes the label and the button text and makes the
    // button ignore presses.
    _isSearchingPrinters = true;
    refresh();
    try {
        const QStringList printers = co_await WindowsPrinterService::getInstalledPrinters();
        if (!self)
            co_return;
        // Stored before the matching step, which looks up the saved name in this list.
        _windowsPrinters = printers;
        co_await _matchSavedWindowsPrinter();
    } catch (const std::exception &error) {
        if (self)
            _showSnackBar(QStringLiteral("ค้นหา") + rules::systemPrintersText() + QStringLiteral("ไม่สำเร็จ: ")
                              + QString::fromUtf8(error.what()),
                          Tone::error);
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike. Left set, the flag would keep the search
    // button from ever starting another search.
    _isSearchingPrinters = false;
    refresh();
}

QCoro::Task<> ReceiptSettingsScreen::_matchSavedWindowsPrinter()
{
    // An empty list says nothing about the saved choice, so the current selection stays as it is.
    if (_windowsPrinters.isEmpty())
        co_return;
    QPointer<ReceiptSettingsScreen> self(this);
    const QString saved = co_await rules::savedWindowsPrinter(_brandId);
    if (!self)
        co_return;
    // A saved name is taken only when the printer is installed now and the service accepts it as a
    // saved choice. Otherwise the service is asked for a default below, and without an answer the
    // current selection stays.
    if (_windowsPrinters.contains(saved) && WindowsPrinterService::_isSavedChoice(saved)) {
        _selectedWindowsPrinter = saved;
        refresh();
        co_return;
    }
    const std::optional<QString> pick = co_await WindowsPrinterService::findDefaultPosPrinter(_brandId);
    if (!self || !pick || pick->isEmpty())
        co_return;
    _selectedWindowsPrinter = *pick;
    // Only the preference takes the pick here; the row receives it with the next full save.
    PreferencesStore::instance().setString(PrinterKeys::windowsPrinter(_brandId), *pick);
    refresh();
}

QCoro::Task<> ReceiptSettingsScreen::_persistPrinterSettings()
{
    // Every key and the row are written whole: unread, they would be this screen's defaults.
    if (!_savedRead)
        throw rules::SaveError(kNotRead.toStdString());
    // The values are gathered when the save starts and passed as a copy, so a tap during the save
    // does not mix new values into a half-written set.
    co_await rules::persistPrinterSettings(_brandId, values());
}

// The save behind a tap: it reports failures but shows nothing on success. When the stored
// settings have not been read yet, the refusal from _persistPrinterSettings() is shown as such a
// failure.
QCoro::Task<> ReceiptSettingsScreen::saveQuietly()
{
    QPointer<ReceiptSettingsScreen> self(this);
    // A typed address that is none is not written by the way either: the jobs would go nowhere.
    if (_selectedMode == 1 && !_ipController->text().trimmed().isEmpty()) {
        // Only a filled field is checked. In Wi-Fi mode with nothing typed yet, a change of paper
        // size is still saved, together with an empty address, whereas the save button checks an
        // empty field too.
        const std::optional<QString> addressProblem = printerAddressProblem(_ipController->text());
        // Called with or without a problem, so that an earlier message disappears once the address
        // is right.
        showFieldError(_ipError, addressProblem);
        if (addressProblem)
            co_return;
    }
    try {
        co_await _persistPrinterSettings();
    } catch (const std::exception &error) {
        // A half-written save must not pass for a saved one.
        if (self)
            _showSnackBar(QString::fromUtf8(error.what()), Tone::error);
    }
}

QCoro::Task<> ReceiptSettingsScreen::_saveSettings()
{
    QPointer<ReceiptSettingsScreen> self(this);
    // Saved, an empty address would send the jobs to the system printer under a Wi-Fi heading, and one
    // that is no address would fail every job: both are refused beside the field.
    const std::optional<QString> addressProblem =
        _selectedMode == 1 ? printerAddressProblem(_ipController->text()) : std::nullopt;
    showFieldError(_ipError, addressProblem);
    if (addressProblem) {
        _ipController->setFocus();
        _showSnackBar(*addressProblem, Tone::error);
        co_return;
    }
    // Tested after the address, so a press during a running save still gets the message for a bad
    // address but starts no second save.
    if (_saving)
        co_return;
    _saving = true;
    try {
        co_await _persistPrinterSettings();
    } catch (const std::exception &error) {
        if (self) {
            // The flag has to be cleared on failure too, or no later press would save; it belongs
            // to the screen, hence the test just before.
            _saving = false;
            _showSnackBar(QString::fromUtf8(error.what()), Tone::error);
        }
        co_return;
    }
    if (!self)
        co_return;
    _saving = false;
    _showSnackBar(QStringLiteral("บันทึกการตั้งค่าเครื่องพิมพ์เรียบร้อยแล้ว"), Tone::success);
    // Sent last, when the flag is cleared and the message shown, so nothing here touches the
    // screen after a receiver has reacted, even by closing it.
    emit saved();
}

// ---- preview -------------------------------------------------------------------------------------

QCoro::Task<> ReceiptSettingsScreen::_loadSampleReceiptData()
{
    QPointer<ReceiptSettingsScreen> self(this);
    // The flag and the refresh lock the buttons for a new sample and for test printing, and put
    // the waiting text on the paper.
    _isGeneratingPreview = true;
    refresh();
    try {
        const SqlRows rows = co_await DatabaseHelper::instance().getSampleProductsForReceipt(_brandId);
        if (!self)
            co_return;
        const QList<Json> products(rows.begin(), rows.end());
        Json sample = rules::buildSampleReceipt(_brandId, products, _paperSize, QDateTime::currentDateTime());
        const QByteArray png =
            co_await PrinterService::buildReceiptPreviewPng(sample, _brandId, _feedLines, _fontScale, _paperSize);
        if (!self)
            co_return;
        // Sample and picture are replaced together, after both have been made. If either step
        // fails, the previous pair stays and still belongs together.
        _sampleReceipt = std::move(sample);
        _previewPng = png;
    } catch (const std::exception &error) {
        // The error ends here and is only logged. The paper then shows the previous picture, or
        // the text for a failed preview if there was none, and start-up goes on to the printer
        // search.
        qDebug().noquote() << "[ReceiptSettings] _loadSampleReceiptData error: " << error.what();
    }
    if (!self)
        co_return;
    _isGeneratingPreview = false;
    refresh();
}

QCoro::Task<> ReceiptSettingsScreen::_renderPreviewOnly()
{
    // Without a sample there is nothing to render again; loading one also renders its picture with
    // the current settings, so no second pass is needed.
    if (!_sampleReceipt) {
        co_await _loadSampleReceiptData();
        co_return;
    }
    QPointer<ReceiptSettingsScreen> self(this);
    _isGeneratingPreview = true;
    refresh();
    // Works on a copy that gets the current paper size, so the stored sample keeps its items and
    // the user sees the same dishes in the new layout.
    Json copy = *_sampleReceipt;
    copy["paper_size"] = _paperSize.toStdString();
    const QByteArray png = co_await PrinterService::buildReceiptPreviewPng(copy, _brandId, _feedLines, _fontScale, _paperSize);
    if (!self)
        co_return;
    _previewPng = png;
    _isGeneratingPreview = false;
    refresh();
}

// ---- test prints ---------------------------------------------------------------------------------

QCoro::Task<QByteArray> ReceiptSettingsScreen::_generateReceiptImageBytes()
{
    QPointer<ReceiptSettingsScreen> self(this);
    if (!_sampleReceipt)
        co_await _loadSampleReceiptData();
    // A result is required here, so a closed screen is reported by an exception. runTestPrint()
    // then finds its own pointer empty as well and shows no message.
    if (!self)
        throw std::runtime_error("screen closed");
    // If no sample could be loaded, the receipt is made from an object that holds just the paper
    // size.
    Json copy = _sampleReceipt ? *_sampleReceipt : Json::object();
    copy["paper_size"] = _paperSize.toStdString();
    const QByteArray bytes =
        co_await PrinterService::generateOrderReceipt(copy, _brandId, 1, _feedLines, false, false, _paperSize);
    co_return bytes;
}

QCoro::Task<> ReceiptSettingsScreen::_handleTestPrint()
{
    // The selected mode decides the way of the test print, whether or not that mode has been saved
    // before; the job itself saves the settings first.
    if (_selectedMode == 1) {
        if (_ipController->text().trimmed().isEmpty()) {
            _showSnackBar(QStringLiteral("กรุณากรอก IP Address ของเครื่องพิมพ์"), Tone::warning);
            co_return;
        }
        co_await _printTestWifi();
    } else {
        co_await _printTestWindowsUsb();
    }
}

namespace {

// The test jobs run under the busy overlay; they are free functions so that no closure dies while they run.
QCoro::Task<bool> wifiTestJob(QPointer<ReceiptSettingsScreen> screen)
{
    if (!screen)
        co_return false;
    // Saving comes before printing, so a failed save throws here and nothing is sent. The pointer
    // is tested again after the wait because the screen may have been closed meanwhile.
    co_await screen->_persistPrinterSettings();
    if (!screen)
        co_return false;
    const QByteArray bytes = co_await screen->_generateReceiptImageBytes();
    if (!screen)
        co_return false;
    // Read after the waits, so it is the address in the field at the moment of sending. From here
    // on the job needs only its own copies and no longer the screen.
    const QString address = screen->_ipText().trimmed();
    co_await PrinterService::_sendNetworkBytes(address, bytes);
    co_return true;
}

QCoro::Task<bool> usbTestJob(QPointer<ReceiptSettingsScreen> screen, QString printer)
{
    if (!screen)
        co_return false;
    co_await screen->_persistPrinterSettings();
    if (!screen)
        co_return false;
    const QByteArray bytes = co_await screen->_generateReceiptImageBytes();
    // The printer name was passed by value and the bytes are local, so the job can finish without
    // the screen. A false result is turned into an exception, since a returned false means a
    // closed screen and is not reported.
    if (!co_await WindowsPrinterService::printRawBytes(printer, bytes))
        throw std::runtime_error(("ส่งข้อมูลไปยัง " + printer + " ไม่สำเร็จ กรุณาตรวจสาย USB และกระดาษพิมพ์").toStdString());
    co_return true;
}

} // namespace

QCoro::Task<> ReceiptSettingsScreen::runTestPrint(std::function<QCoro::Task<bool>()> job, QString success,
                                                  QString failure)
{
    QPointer<ReceiptSettingsScreen> self(this);
    // The order of the handlers matters: SaveError is itself a std::exception and must be caught
    // first, so that a failed save shows its own text without the heading for a failed print.
    try {
        const bool printed = co_await PrintLoadingOverlay::run<bool>(job, this);
        // A job returns false only when the screen closed on the way, so there is no message for
        // it. The overlay's wait may also have outlived the screen, hence the test of the pointer.
        if (self && printed)
            _showSnackBar(success, Tone::success);
    } catch (const rules::SaveError &error) {
        // The settings were not saved, so nothing was printed; a half-written save is told.
        if (self)
            _showSnackBar(QString::fromUtf8(error.what()), Tone::error);
    } catch (const std::exception &error) {
        if (self)
            _showSnackBar(failure + withoutException(QString::fromUtf8(error.what())), Tone::error);
    }
}

QCoro::Task<> ReceiptSettingsScreen::_printTestWifi()
{
    if (_ipController->text().trimmed().isEmpty()) {
        _showSnackBar(QStringLiteral("กรุณากรอก IP Address ของเครื่องพิมพ์"), Tone::warning);
        co_return;
    }
    // The closure below holds this pointer and not the bare screen, so the job can notice that the
    // screen is gone.
    QPointer<ReceiptSettingsScreen> self(this);
    // Locals, not temporaries, inside co_await (GCC 12).
    std::function<QCoro::Task<bool>()> job = [self]() { return wifiTestJob(self); };
    const QString success = QStringLiteral("พิมพ์ทดสอบผ่าน Wi-Fi สำเร็จ");
    const QString failure = QStringLiteral("พิมพ์ผ่าน Wi-Fi ล้มเหลว: ");
    co_await runTestPrint(job, success, failure);
}

QCoro::Task<> ReceiptSettingsScreen::_printTestWindowsUsb()
{
    QPointer<ReceiptSettingsScreen> self(this);
    // A chosen printer is used directly. Without one the service looks for a default, which serves
    // this test print only: it is neither selected on the screen nor stored.
    std::optional<QString> printer = _selectedWindowsPrinter;
    if (!printer)
        printer = co_await WindowsPrinterService::findDefaultPosPrinter(_brandId);
    if (!self)
        co_return;
    if (!printer || printer->isEmpty()) {
        _showSnackBar(QStringLiteral("กรุณาเลือกเครื่องพิมพ์ USB ก่อนกดพิมพ์ทดสอบ"), Tone::warning);
        co_return;
    }
    // A plain copy of the name goes into the closure and the messages, so a new choice made while
    // the job runs does not change where it prints or what is reported.
    const QString name = *printer;
    std::function<QCoro::Task<bool>()> job = [self, name]() { return usbTestJob(self, name); };
    const QString success = QStringLiteral("พิมพ์ทดสอบตรงผ่าน USB (") + name + QStringLiteral(") สำเร็จ");
    const QString failure = QStringLiteral("พิมพ์ผ่าน USB ล้มเหลว: ");
    co_await runTestPrint(job, success, failure);
}

} // namespace app
