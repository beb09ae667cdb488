/*
 * Shows the store's themes as a grid of tappable phone previews and lets the owner switch to
 * another. _fetchThemes fills _loaded, and render builds the cards from it and from
 * _selectedCategory, so a change to either needs a render to be seen. A tap goes through
 * chooseTheme, which asks for confirmation, to _applyTheme, which posts the choice and updates the
 * mode in _loaded. The network and dialog steps are coroutines during which the page can be
 * destroyed, so they check a QPointer before touching it again.
 */
#include "app/themes/theme_selection_screen.h"

#include "app/kit/app_toast.h"
#include "app/kit/bouncing_card.h"
#include "app/kit/icon_label.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/api_service.h"
#include "app/session/brand_tutorial_service.h"
#include "app/session/storage_service.h"
#include "app/themes/iphone_mockup.h"
#include "app/themes/theme_grid.h"
#include "app/themes/theme_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// The parameters are taken by value because the coroutine is suspended while the token is read and
// the request runs; references to a caller's temporaries could dangle by then.
QCoro::Task<HttpResponse> themesRequest(QByteArray method, QString url, QByteArray body)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    request.headers = {{"Content-Type", "application/json"}};
    // Without a stored token the request still goes out, just with no Authorization header.
    if (const std::optional<QString> token = co_await StorageService::getToken())
        request.headers.append({"Authorization", "Bearer " + token->toUtf8()});
    request.body = std::move(body);
    request.timeout = method == "GET" ? std::chrono::milliseconds(ApiService::kGetTimeout)
                                      : std::chrono::milliseconds(ApiService::kPostTimeout);
    co_return co_await sendHttpRequest(std::move(request));
}

QWidget *statusPill(bool inUse)
{
    auto *pill = new QWidget;
    // The name has to be set before the style sheet is built, since the sheet selects by it. That
    // selector keeps the background and border off the icon and text inside.
    pill->setObjectName(inUse ? QStringLiteral("ThemeInUse") : QStringLiteral("ThemeSelect"));
    pill->setFixedHeight(20);
    pill->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:10px;}")
                            .arg(pill->objectName(), inUse ? AppColors::brandLight.name() : AppColors::surface.name(),
                                 inUse ? AppColors::brand.name() : AppColors::border.name()));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(3);
    const QColor colour = inUse ? AppColors::brandDeep : AppColors::textSecondary;
    row->addWidget(new IconLabel(inUse ? ThemeIcons::checkCircle : ThemeIcons::touchApp, 12, colour));
    row->addWidget(textLabel(inUse ? QStringLiteral("กำลังใช้งาน") : QStringLiteral("เลือกใช้"), 11, QFont::DemiBold, colour));
    return pill;
}

// The card: the phone preview at 0.48, the name, the label; the whole card is the tap target.
QWidget *themeCardWidget(const themes::ThemeCard &card, std::function<void()> onTap)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    // The two gaps of 4, the name's 18 and the pill's 20 add up to the 46 that selectionGrid adds
    // below the phone. Change one of them and that number must follow, or the preview loses its
    // 0.48 shape.
    layout->setSpacing(4);
    auto *phone = new IphoneMockup(card.imageUrl, card.inUse);
    phone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The phone alone stretches, so it takes the height that the fixed name and pill leave.
    layout->addWidget(phone, 1);
    QLabel *name = textLabel(card.name, 12, QFont::DemiBold, AppColors::textPrimary);
    name->setObjectName(QStringLiteral("ThemeName"));
    name->setAlignment(Qt::AlignCenter);
    name->setFixedHeight(18);
    // The full name is cut with an ellipsis at 140 pixels, whatever the cell's width. It is
    // measured with the label's own font, so the label has to exist first.
    name->setText(name->fontMetrics().elidedText(card.name, Qt::ElideRight, 140));
    layout->addWidget(name);
    layout->addWidget(statusPill(card.inUse), 0, Qt::AlignHCenter);
    auto *tappable = new BouncingCard(column, std::move(onTap), AppColors::brand);
    tappable->setObjectName(QStringLiteral("ThemeCard"));
    tappable->setProperty("slug", card.slug);
    tappable->setCursor(Qt::PointingHandCursor);
    return tappable;
}

// Asks whether to switch to the theme and closes its modal with true or false, which chooseTheme
// receives as the answer. It sends no request itself.
class ConfirmThemeForm : public QWidget {
public:
    explicit ConfirmThemeForm(const themes::ThemeCard &card)
    {
        setObjectName(QStringLiteral("ConfirmThemeDialog"));
        pos::PosDialogBody *body = nullptr;
        // Fills in body, which the Enter handler below needs, so this call has to come before it.
        QVBoxLayout *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        layout->addWidget(pos::posDialogHeader(ThemeIcons::palette, QStringLiteral("ยืนยันการเลือกใช้ธีม"), card.name,
                                               AppColors::brandDeep));
        if (!card.imageUrl.isEmpty()) {
            auto *phone = new IphoneMockup(card.imageUrl, false);
            // The width follows from the height: 210 * 0.48 = 100.8, cut to 100.
            phone->setFixedSize(int(210 * themes::kPhoneRatio), 210);
            layout->addWidget(phone, 0, Qt::AlignHCenter);
        }
        QLabel *question = pos::posText(QStringLiteral("คุณต้องการเปลี่ยนไปใช้ธีม \"%1\" สำหรับแสดงผลบนมือถือของลูกค้าใช่หรือไม่?")
                                            .arg(card.name),
                                        14, 400, AppColors::textSecondary);
        question->setWordWrap(true);
        question->setAlignment(Qt::AlignCenter);
        layout->addWidget(question);
        auto *row = new QHBoxLayout;
        QPushButton *no = pos::posButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
        no->setObjectName(QStringLiteral("ConfirmNo"));
        QPushButton *yes = pos::posButton(QStringLiteral("ยืนยันเลือกใช้"), pos::PosButtonKind::Green);
        yes->setObjectName(QStringLiteral("ConfirmYes"));
        for (QPushButton *button : {no, yes}) {
            button->setMinimumHeight(44);
            row->addWidget(button, 1);
        }
        layout->addLayout(row);
        connect(no, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, false); });
        connect(yes, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, true); });
        // Enter gives the same answer as the confirm button, which also starts with the focus.
        body->setOnEnter([this] { ResponsiveModal::pop(this, true); });
        yes->setFocus();
    }

    // The wrapped Thai question measures a little short before it is shown; keep room for the buttons.
    int heightForWidth(int width) const override { return QWidget::heightForWidth(width) + 24; }
};

} // namespace

// Builds the widgets first and starts loading last: the load runs at once up to its first
// suspension and already uses the page, and the constructor does not wait for it to end.
ThemeSelectionScreen::ThemeSelectionScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("MY THEMES"), QStringLiteral("เลือกธีมที่ชอบและปรับแต่งสีสันของแอป"), ThemeIcons::palette,
                     QStringLiteral("themes"), parent),
      _settings(themes::ThemeSettings::fromEnvironment())
{
    setObjectName(QStringLiteral("ThemeSelectionScreen"));
    _filter = new QToolButton;
    _filter->setObjectName(QStringLiteral("ThemeCategoryFilter"));
    _filter->setToolTip(QStringLiteral("หมวดหมู่ธีม"));
    _filter->setText(QString(QChar(ThemeIcons::filterList)));
    _filter->setFixedSize(36, 36);
    _filter->setPopupMode(QToolButton::InstantPopup);
    _filter->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:white;border:none;border-radius:10px;"
                                          "font-family:'Material Icons';font-size:20px;}"
                                          "QToolButton::menu-indicator{image:none;}")
                               .arg(AppColors::darkTile.name()));
    // rebuildCategoryMenu refills this same menu, so it must be set before the first call.
    _filter->setMenu(new QMenu(_filter));
    shell()->setTrailing(_filter);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget;
    // selectionGrid expects a width with the side margins and takes 40 off again. A width of 360
    // is therefore judged as 400 for the breakpoints, while the cells still share 360.
    _grid = new ThemeGrid([](double width) { return themes::selectionGrid(width + 40); }, QMargins(20, 2, 20, 28));
    // The order of adding matters: render picks index 0 for the grid and 1 for the empty text.
    _body->addWidget(ThemeGrid::scrollAround(_grid));
    _empty = textLabel(QStringLiteral("ไม่พบธีมในหมวดหมู่นี้"), 15, QFont::Normal, AppColors::textSecondary);
    _empty->setObjectName(QStringLiteral("ThemeEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(_empty);
    column->addWidget(_body);
    // Nothing is loaded yet, so this gives the menu its single "ALL" entry until the reply
    // arrives.
    rebuildCategoryMenu();
    _fetchThemes();
}

// Loads into a local value and replaces _loaded only when each awaited step has succeeded, so a
// failed reload leaves the earlier themes in place. The retry action of the failure view starts it
// again from the beginning.
QCoro::Task<> ThemeSelectionScreen::_fetchThemes()
{
    QPointer<ThemeSelectionScreen> self(this);
    showLoading();
    try {
        const HttpResponse response = co_await themesRequest("GET", ApiService::themes(), QByteArray());
        themes::StoreThemes loaded = themes::parseStoreThemes(response);
        const QString brandId = co_await StorageService::getBrandId();
        co_await BrandTutorialService::isCompleted(brandId);
        // The page may have been closed during any of the waits above; from here on there is no
        // further suspension, so one check covers the member accesses below.
        if (!self)
            co_return;
        _loaded = std::move(loaded);
        rebuildCategoryMenu();
        render();
        showContent();
    } catch (const std::exception &error) {
        // The actual cause goes to the debug output; the page shows one fixed text for each kind
        // of failure, a refused reply included.
        qDebug().noquote() << "Fetch Themes Error:" << error.what();
        if (self)
            showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { _fetchThemes(); });
    }
}

void ThemeSelectionScreen::rebuildCategoryMenu()
{
    QMenu *menu = _filter->menu();
    // Clearing deletes the actions the menu owns and with them their connections, so a rebuild
    // leaves no old handlers behind.
    menu->clear();
    const QList<Json> categories = _loaded.categories.isEmpty()
                                       ? QList<Json>{Json{{"id", "ALL"}, {"name", "ALL THEMES"}}}
                                       : _loaded.categories;
    for (const Json &category : categories) {
        QAction *action = menu->addAction(QString(QChar(ThemeIcons::filterList)) + QStringLiteral("  ") +
                                          themes::categoryName(category).toUpper());
        // Captured by value below, because the action outlives this loop and the local category
        // list.
        const QString id = themes::categoryId(category);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { setCategory(id); });
    }
}

// Filters what is already loaded; no request is sent.
void ThemeSelectionScreen::setCategory(const QString &categoryId)
{
    _selectedCategory = categoryId;
    render();
}

// Rebuilds the cards from scratch, so the mark for the theme in use is worked out anew from
// currentMode. The grid takes ownership of the new widgets.
void ThemeSelectionScreen::render()
{
    const QList<Json> shown = themes::themesInCategory(_loaded.themes, _selectedCategory);
    QList<QWidget *> cards;
    for (const Json &theme : shown) {
        const themes::ThemeCard card = themes::themeCard(theme, _loaded.currentMode, _settings);
        // The handler keeps its own copy of the card, since the local one is gone when the tap
        // comes.
        cards.append(themeCardWidget(card, [this, card] { chooseTheme(card); }));
    }
    _grid->setItems(cards);
    _body->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

// The card is a parameter by value for a reason: a render during the dialog can replace the widget
// whose handler started this coroutine, along with the copy held there.
QCoro::Task<> ThemeSelectionScreen::chooseTheme(themes::ThemeCard card)
{
    // Taps on the theme in use, or on one lacking an id, slug or mode, end here without a dialog.
    if (!card.choosable())
        co_return;
    QPointer<ThemeSelectionScreen> self(this);
    ModalBuilder builder = [card]() -> QWidget * { return new ConfirmThemeForm(card); };
    const Json answer = co_await showResponsiveModal(std::move(builder), this, 340, pos::posDialogOptions());
    // Only an explicit true goes on; cancelling gives false and changes nothing.
    if (!self || answer != Json(true))
        co_return;
    co_await _applyTheme(card.slug, card.mode);
}

QCoro::Task<> ThemeSelectionScreen::_applyTheme(QString slug, QString themeMode)
{
    // isOwner is false until a reply says otherwise, so nothing is posted before a successful load
    // either.
    if (!_loaded.isOwner) {
        AppToast::error(this, QStringLiteral("เฉพาะเจ้าของร้านเท่านั้นที่เปลี่ยนธีมได้"));
        co_return;
    }
    QPointer<ThemeSelectionScreen> self(this);
    // Stays empty on success; a refusal and a thrown error both put their text here and share the
    // toast below.
    QString failure;
    try {
        const QByteArray body = QByteArray::fromStdString(themes::applyThemeBody(slug, themeMode).dump());
        const HttpResponse response = co_await themesRequest("POST", ApiService::applyTheme(), body);
        failure = themes::applyRefusal(response).value_or(QString());
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Placed after the try block so that it covers the normal path and the caught error alike, as
    // the page can vanish while either is pending.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาด: ") + failure);
        co_return;
    }
    // The new mode is recorded locally instead of fetching the list again; render then moves the
    // mark, and the selected category stays as it was.
    _loaded.currentMode = themeMode;
    render();
    AppToast::success(this, QStringLiteral("เปลี่ยนธีมสำเร็จ!"));
}

} // namespace app
