#pragma once

#include "app/store/store_admin_page.h"
#include "app/themes/theme_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace app {

class ThemeGrid;

// The store's themes as phone previews, the one in use marked; the owner applies another after a
// confirmation. Route "/theme".
class ThemeSelectionScreen : public store::StoreAdminPage {
    Q_OBJECT
public:
    explicit ThemeSelectionScreen(QWidget *parent = nullptr);

    QCoro::Task<> _fetchThemes();
    QCoro::Task<> _applyTheme(QString slug, QString themeMode);
    void setCategory(const QString &categoryId);
    // A tap on a card: the confirmation when the theme can be chosen.
    QCoro::Task<> chooseTheme(themes::ThemeCard card);

    const themes::StoreThemes &loaded() const { return _loaded; }
    QString selectedCategory() const { return _selectedCategory; }
    ThemeGrid *grid() const { return _grid; }

private:
    void render();
    void rebuildCategoryMenu();

    themes::ThemeSettings _settings;
    themes::StoreThemes _loaded;
    QString _selectedCategory = themes::kAllCategories;
    QToolButton *_filter;
    QStackedWidget *_body;
    ThemeGrid *_grid;
    QLabel *_empty;
};

} // namespace app
