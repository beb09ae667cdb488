/*
 * Shows a catalogue of themes as a paged grid of phone cards with a category filter. The
 * constructor builds the widgets and starts the fetch; its answer fills the catalogue, from which
 * _applyFilters() derives the filtered list and resets the page. Category and page changes alter
 * only that small state and end in render(), which rebuilds the cards, summary pill and page bar
 * from it. The page bar floats over the content outside its layout and is placed by hand after
 * each render and resize. The filter sheet calls back into the screen through a guarded pointer.
 */
#include "app/themes/marketplace_screen.h"

#include "app/kit/bouncing_card.h"
#include "app/kit/icon_label.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/themes/iphone_mockup.h"
#include "app/themes/theme_detail_screen.h"
#include "app/themes/theme_grid.h"
#include "app/themes/theme_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// Builds one card: the phone takes all the spare height and the name a fixed line below. The phone
// ignores the mouse, so a tap on it reaches the card and runs `onTap`.
QWidget *catalogueCard(const Json &theme, const QString &pictureUrl, std::function<void()> onTap)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *phone = new IphoneMockup(pictureUrl, false);
    phone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(phone, 1);
    const QString name = themes::catalogueThemeName(theme);
    QLabel *label = textLabel(name, 12, QFont::DemiBold, AppColors::textPrimary);
    label->setObjectName(QStringLiteral("CatalogueThemeName"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(18);
    // The name is cut at a fixed 150 px and not at the card's width, so a long one ends in an
    // ellipsis whatever the grid's column size.
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, 150));
    layout->addWidget(label);
    auto *card = new BouncingCard(column, std::move(onTap), AppColors::info);
    card->setObjectName(QStringLiteral("ThemeCardItem"));
    card->setCursor(Qt::PointingHandCursor);
    return card;
}

// The current page is a white disc, the others plain muted numbers; a radius of 15 on a 30 px
// square makes the circle.
QPushButton *pageButton(const QString &text, bool current)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("PageNumber"));
    button->setFixedSize(30, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(current ? QStringLiteral("QPushButton{background:white;color:%1;border:none;border-radius:15px;"
                                                   "font-weight:700;padding:0;min-height:30px;max-height:30px;}")
                                        .arg(AppColors::textPrimary.name())
                                  : QStringLiteral("QPushButton{background:transparent;color:%1;border:none;"
                                                   "border-radius:15px;padding:0;min-height:30px;max-height:30px;}")
                                        .arg(AppColors::textMuted.name()));
    return button;
}

QPushButton *arrowButton(char16_t icon, const QString &name, bool enabled)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setObjectName(name);
    button->setFixedSize(30, 30);
    // At either end of the list the arrow is disabled and greyed but not left out, so the bar
    // keeps both its ends.
    button->setEnabled(enabled);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:white;border:none;"
                                         "padding:0;min-height:30px;max-height:30px;font-family:'Material Icons';font-size:22px;}"
                                         "QPushButton:disabled{color:%1;}")
                             .arg(AppColors::slateMid.name()));
    return button;
}

// The filter sheet: stays open while categories are chosen, so its tiles follow the screen's choice.
class FilterSheet : public QWidget {
public:
    // The screen is held by a QPointer because the sheet is a separate widget that may still be
    // open when the screen goes away.
    explicit FilterSheet(QPointer<MarketplaceScreen> screen) : _screen(std::move(screen))
    {
        setObjectName(QStringLiteral("MarketplaceFilters"));
        pos::PosDialogBody *body = nullptr;
        QVBoxLayout *layout = pos::posDialogFrame(this, QMargins(20, 18, 20, 18), 10, &body);
        auto *top = new QHBoxLayout;
        top->addWidget(textLabel(QStringLiteral("FILTERS"), 17, QFont::Bold, AppColors::textPrimary), 1);
        QPushButton *close = pos::posCloseButton(QStringLiteral("MarketplaceFiltersClose"));
        connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        top->addWidget(close);
        layout->addLayout(top);
        layout->addWidget(textLabel(QStringLiteral("CATEGORIES"), 11, QFont::DemiBold, AppColors::textMuted));
        _tiles = new QVBoxLayout;
        _tiles->setSpacing(6);
        layout->addLayout(_tiles);
        // Last in the constructor, since it fills the _tiles layout created just above.
        rebuild();
    }

private:
    void rebuild()
    {
        clearLayout(_tiles);
        // With the screen gone the sheet is left without tiles, as there is no catalogue to list
        // and no choice to change.
        if (!_screen)
            return;
        addTile(QStringLiteral("All Items"), themes::kAllCategories);
        for (const Json &category : _screen->catalogue().categories) {
            // A category that is no object, or has no name, yields null here and is labelled
            // "Category". A name that is not a string is shown as its JSON text, so the number 12
            // reads "12".
            const Json &name = category.is_object() && category.contains("name") ? category["name"] : Json();
            addTile(name.is_null() ? QStringLiteral("Category") : QString::fromStdString(name.is_string()
                                                                                              ? name.get<std::string>()
                                                                                              : name.dump()),
                    themes::categoryId(category));
        }
    }

    void addTile(const QString &label, const QString &id)
    {
        // The check mark is read from the screen and not stored in the tile, so rebuilding after a
        // choice is enough to move it.
        const bool selected = _screen->selectedCategory() == id;
        auto *tile = new QPushButton((selected ? QString(QChar(ThemeIcons::check)) + QStringLiteral("  ") : QString()) +
                                     label.toUpper());
        tile->setObjectName(QStringLiteral("FilterTile"));
        tile->setProperty("categoryId", id);
        tile->setMinimumHeight(40);
        tile->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:0 14px;min-height:40px;border:none;border-radius:10px;"
                                           "background:%1;color:%2;font-weight:%3;}")
                                .arg(selected ? AppColors::withAlpha(AppColors::info, 0.10).name(QColor::HexArgb)
                                              : QStringLiteral("transparent"),
                                     selected ? AppColors::info.name() : AppColors::textPrimary.name(),
                                     selected ? QStringLiteral("700") : QStringLiteral("400")));
        // The id is captured by value because the tile outlives the catalogue loop that supplied
        // it.
        connect(tile, &QPushButton::clicked, this, [this, id] {
            if (_screen)
                _screen->_setCategory(id);
            // Queued because rebuild() clears the tiles, among them the one whose click is still
            // being delivered. It runs once control is back in the event loop, and not at all if
            // the sheet has been destroyed by then.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        _tiles->addWidget(tile);
    }

    QPointer<MarketplaceScreen> _screen;
    QVBoxLayout *_tiles;
};

} // namespace

MarketplaceScreen::MarketplaceScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("MARKETPLACE"), QStringLiteral("OFFICIAL STORE"), ThemeIcons::shoppingBag,
                     QStringLiteral("marketplace"), parent),
      _settings(themes::ThemeSettings::fromEnvironment())
{
    setObjectName(QStringLiteral("MarketplaceScreen"));
    _filter = new QToolButton;
    _filter->setObjectName(QStringLiteral("MarketplaceFilter"));
    _filter->setToolTip(QStringLiteral("ตัวกรอง"));
    _filter->setText(QString(QChar(ThemeIcons::tune)));
    _filter->setFixedSize(36, 36);
    _filter->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:white;border:none;border-radius:12px;"
                                          "padding:0;min-height:36px;max-height:36px;font-family:'Material Icons';font-size:22px;}")
                               .arg(AppColors::darkTile.name()));
    connect(_filter, &QToolButton::clicked, this, [this] { _showFiltersSheet(); });
    // A child of the button and not part of a layout, so it sits at a fixed spot in the button's
    // upper right corner. render() shows it while a category is chosen.
    _filterDot = new QWidget(_filter);
    _filterDot->setGeometry(25, 4, 8, 8);
    _filterDot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(AppColors::error.name()));
    _filterDot->hide();
    shell()->setTrailing(_filter);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget;
    auto *page = new QWidget;
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(10, 4, 10, 0);
    pageColumn->setSpacing(8);
    _summary = new QWidget;
    _summaryRow = new QHBoxLayout(_summary);
    _summaryRow->setContentsMargins(0, 0, 0, 0);
    pageColumn->addWidget(_summary);
    // The bottom margin of 94 is more than the 56 px the floating page bar takes up, 44 high plus
    // 12 beneath, so the last row can be scrolled clear of it.
    _grid = new ThemeGrid([](double width) { return themes::catalogueGrid(width); }, QMargins(0, 0, 0, 94));
    QScrollArea *scroll = ThemeGrid::scrollAround(_grid);
    pageColumn->addWidget(scroll, 1);
    // Index 0 of the stack is the grid and index 1, added below, the empty notice; render() picks
    // between them by these numbers.
    _body->addWidget(page);

    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconLabel(ThemeIcons::gridView, 48, AppColors::textMuted), 0, Qt::AlignCenter);
    QLabel *title = textLabel(QStringLiteral("NO ITEMS FOUND"), 17, QFont::Bold, AppColors::textPrimary);
    title->setObjectName(QStringLiteral("MarketplaceEmpty"));
    emptyColumn->addWidget(title, 0, Qt::AlignCenter);
    emptyColumn->addWidget(textLabel(QStringLiteral("ลองเปลี่ยนตัวกรองดูครับ"), 13, QFont::Normal, AppColors::textSecondary), 0,
                           Qt::AlignCenter);
    emptyColumn->addStretch(2);
    _body->addWidget(empty);
    column->addWidget(_body);

    // Parented to the content but not added to its column, so it lies over the grid and takes no
    // height from it. placePageBar() gives it its position.
    _pageBar = new QWidget(content());
    _pageBar->setObjectName(QStringLiteral("MarketplacePageBar"));
    _pageBar->setAttribute(Qt::WA_StyledBackground);
    _pageBar->setStyleSheet(QStringLiteral("#MarketplacePageBar{background:%1;border-radius:20px;}").arg(AppColors::darkTile.name()));
    _pageBar->setFixedHeight(44);
    _pageRow = new QHBoxLayout(_pageBar);
    _pageRow->setContentsMargins(8, 7, 8, 7);
    _pageRow->setSpacing(4);
    _pageBar->hide();
    // The bar has no layout to move it, so the content's resize and show events are watched
    // instead.
    content()->installEventFilter(this);
    // Has to come last: the coroutine runs at once up to its first suspension, and its later steps
    // use the widgets built above.
    fetchMarketplaceData();
}

// Loads the catalogue and then shows either the grid or a failure with a retry. The outcome is
// kept in two locals: `answered` says that a response came back, `catalogue` that it could be
// read.
QCoro::Task<> MarketplaceScreen::fetchMarketplaceData()
{
    // The screen may be closed while a request is pending, so its life is tracked here and tested
    // after the awaits.
    QPointer<MarketplaceScreen> self(this);
    showLoading();
    std::optional<themes::Catalogue> catalogue;
    bool answered = false;
    try {
        HttpRequest request;
        request.url = QUrl(ApiService::marketplace());
        request.headers = {{"Content-Type", "application/json"}};
        // Without a stored token the request goes out with no Authorization header.
        if (const std::optional<QString> token = co_await StorageService::getToken())
            request.headers.append({"Authorization", "Bearer " + token->toUtf8()});
        request.timeout = ApiService::kGetTimeout;
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        // Set between the request and the parsing, so an exception from parsing does not count as
        // a lost connection.
        answered = true;
        catalogue = themes::parseCatalogue(response);
    } catch (const std::exception &) {
    }
    // No member is touched between the first await and this check, so a destroyed screen simply
    // ends the coroutine here.
    if (!self)
        co_return;
    if (!answered) {
        // Reached when reading the token or sending the request threw. The retry runs this whole
        // coroutine again, with a fresh token lookup.
        showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { fetchMarketplaceData(); });
        co_return;
    }
    // An answer that could not be read leaves the earlier catalogue in place. On the first load
    // that one is empty, and the screen shows the empty notice instead of a failure.
    if (catalogue)
        _catalogue = std::move(*catalogue);
    _applyFilters();
    showContent();
}

void MarketplaceScreen::_applyFilters()
{
    _filtered = themes::catalogueInCategory(_catalogue.themes, _selectedCategory);
    // Back to the first page, because the old number may lie beyond the end of the new list. This
    // also happens after a reload.
    _page = 1;
    render();
}

void MarketplaceScreen::_setCategory(const QString &categoryId)
{
    // The list is derived afresh from the full catalogue each time, so switching from one category
    // to another never narrows an already narrowed list.
    _selectedCategory = categoryId;
    _applyFilters();
}

void MarketplaceScreen::setPage(int page)
{
    // Pages count from 1, and requests beyond either end stop at the nearest page. std::clamp
    // needs its upper bound to be at least 1, so pageCount() must give 1 even for an empty list.
    _page = std::clamp(page, 1, themes::pageCount(int(_filtered.size())));
    render();
}

// Rebuilds everything that depends on category, page and filtered list, and changes none of the
// three. Whoever changes one of them has to call this afterwards.
void MarketplaceScreen::render()
{
    _filterDot->setVisible(_selectedCategory != themes::kAllCategories);
    clearLayout(_summaryRow);
    if (_selectedCategory != themes::kAllCategories) {
        QLabel *pill = textLabel(themes::catalogueCategoryName(_catalogue.categories, _selectedCategory).toUpper(), 11,
                                 QFont::DemiBold, AppColors::info);
        pill->setObjectName(QStringLiteral("SummaryPill"));
        pill->setStyleSheet(QStringLiteral("background:%1;border-radius:9px;padding:2px 10px;")
                                .arg(AppColors::withAlpha(AppColors::info, 0.10).name(QColor::HexArgb)));
        _summaryRow->addWidget(pill);
    }
    // The stretch after the pill keeps it at its own width on the left.
    _summaryRow->addStretch(1);
    _summary->setVisible(_selectedCategory != themes::kAllCategories);

    QList<QWidget *> cards;
    for (const Json &theme : themes::pageSlice(_filtered, _page)) {
        const QString picture = themes::catalogueImageUrl(theme, _settings);
        // The theme is captured by value: _filtered is replaced on the next category change or
        // reload, and a reference into it would dangle.
        cards.append(catalogueCard(theme, picture, [this, theme] { openTheme(theme); }));
    }
    _grid->setItems(cards);
    // Follows the filtered list and not the cards, so the notice means that the whole category is
    // empty.
    _body->setCurrentIndex(_filtered.isEmpty() ? 1 : 0);

    clearLayout(_pageRow);
    const int count = themes::pageCount(int(_filtered.size()));
    QPushButton *previous = arrowButton(ThemeIcons::chevronLeft, QStringLiteral("PagePrevious"), _page > 1);
    connect(previous, &QPushButton::clicked, this, [this] { setPage(_page - 1); });
    _pageRow->addWidget(previous);
    for (const QString &entry : themes::visiblePages(_page, count)) {
        // visiblePages() returns texts, with "..." standing for skipped numbers. Such an entry
        // becomes a plain label; all others are read back with toInt().
        if (entry == QLatin1String("...")) {
            QLabel *gap = textLabel(entry, 13, QFont::Normal, AppColors::textMuted);
            gap->setObjectName(QStringLiteral("PageGap"));
            _pageRow->addWidget(gap);
            continue;
        }
        QPushButton *number = pageButton(entry, entry.toInt() == _page);
        // The page number is captured by value, since `entry` is gone after this pass of the loop.
        // The arrows read _page at the moment of the click instead.
        connect(number, &QPushButton::clicked, this, [this, page = entry.toInt()] { setPage(page); });
        _pageRow->addWidget(number);
    }
    QPushButton *next = arrowButton(ThemeIcons::chevronRight, QStringLiteral("PageNext"), _page < count);
    connect(next, &QPushButton::clicked, this, [this] { setPage(_page + 1); });
    _pageRow->addWidget(next);
    _pageBar->setVisible(!_filtered.isEmpty());
    // The number of buttons may have changed, so the bar is measured and centred again after the
    // row is complete.
    placePageBar();
}

void MarketplaceScreen::placePageBar()
{
    // Brings the layout up to date with the buttons just added, before its size hint is read.
    _pageRow->activate();
    const QSize size(std::max(_pageRow->sizeHint().width(), 120), 44);
    // Centred, 12 px above the bottom edge. In content of 400 by 700 a row 214 wide is placed at x
    // = 93 and y = 700 − 44 − 12 = 644; a row narrower than 120 still gets 120.
    _pageBar->setGeometry((content()->width() - size.width()) / 2, content()->height() - size.height() - 12,
                          size.width(), size.height());
    // Keeps the bar above the grid, with which it shares the content's area.
    _pageBar->raise();
}

bool MarketplaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placePageBar();
    // The event is only observed here; the base class still sees it and decides whether it is
    // consumed.
    return StoreAdminPage::eventFilter(watched, event);
}

QCoro::Task<> MarketplaceScreen::_showFiltersSheet()
{
    QPointer<MarketplaceScreen> self(this);
    // The builder holds the guarded pointer and not `this`, so the sheet can be built and used
    // even if the screen has gone.
    ModalBuilder builder = [self]() -> QWidget * { return new FilterSheet(self); };
    co_await showResponsiveModal(std::move(builder), this, 420, pos::posDialogOptions());
}

void MarketplaceScreen::openTheme(const Json &theme)
{
    // Without a root navigator a tap does nothing. The picture address is worked out with the same
    // call and settings as for the card, so the detail screen opens with the same picture.
    if (Navigator *navigator = Navigator::root())
        navigator->push(new ThemeDetailScreen(theme, themes::catalogueImageUrl(theme, _settings)),
                        RouteSettings{QStringLiteral("/marketplace/theme"), Json()});
}

} // namespace app
