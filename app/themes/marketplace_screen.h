/*
 * Declares a store admin page that holds a theme catalogue beside a filtered list, a selected
 * category and a page number, and draws through a ThemeGrid and a page bar. Fetching the data and
 * showing the filter sheet return QCoro tasks, so either can suspend and finish after the call has
 * returned.
 */
#pragma once

#include "app/store/store_admin_page.h"
#include "app/themes/theme_rules.h"

#include <QCoro/QCoroTask>

class QHBoxLayout;
class QStackedWidget;
class QToolButton;

namespace app {

class ThemeGrid;

// The catalogue of storefront themes, twelve a page, narrowed by category; a card opens its preview.
// Route "/marketplace".
class MarketplaceScreen : public store::StoreAdminPage {
    Q_OBJECT
public:
    explicit MarketplaceScreen(QWidget *parent = nullptr);

    QCoro::Task<> fetchMarketplaceData();
    void _setCategory(const QString &categoryId);
    void setPage(int page);
    QCoro::Task<> _showFiltersSheet();
    void openTheme(const Json &theme);

    QString selectedCategory() const { return _selectedCategory; }
    int currentPage() const { return _page; }
    // Hands out the member itself, not a copy, so the reference lasts only as long as the screen.
    const QList<Json> &filtered() const { return _filtered; }
    const themes::Catalogue &catalogue() const { return _catalogue; }
    ThemeGrid *grid() const { return _grid; }
    QWidget *pageBar() const { return _pageBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyFilters();
    void render();
    void placePageBar();

    themes::ThemeSettings _settings;
    themes::Catalogue _catalogue;
    QList<Json> _filtered;
    QString _selectedCategory = themes::kAllCategories;
    // The first page is 1, not 0.
    int _page = 1;
    QToolButton *_filter;
    QWidget *_filterDot;
    QStackedWidget *_body;
    QWidget *_summary;
    QHBoxLayout *_summaryRow;
    ThemeGrid *_grid;
    QWidget *_pageBar;
    QHBoxLayout *_pageRow;
};

} // namespace app
