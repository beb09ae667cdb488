/*
 * Declares the dialog that picks central products for import. Its state falls into what was
 * fetched (_allProducts), what the user asked for (_searchQuery, _packFilter, _importCategoryId),
 * what follows from both (_filter) and the picks (_selectedIds). The widgets only mirror that
 * state, so change it through the methods, which redraw the parts concerned.
 */
#pragma once

#include "app/catalogue/import_rules.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app::catalogue {


// Picks products of the central catalogue. Closes with {"products": [...], "local_category_id": id or null}.
class AdminImportDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 610;

    AdminImportDialog(std::vector<Json> categories, QSet<QString> existingBarcodes, QWidget *parent = nullptr);

    QCoro::Task<> _fetchAdminProducts();
    void _filterProducts();
    void _setPackFilter(const QString &value);
    void setSearchQuery(const QString &text);
    void toggle(const QString &id);
    void selectAllListed();
    void setImportCategoryId(std::optional<QString> id);
    Json result() const;
    void importNow();

    // A reference into _filter; the next filter run replaces its contents.
    const std::vector<Json> &filteredProducts() const { return _filter.rows; }
    const ImportFilter &filter() const { return _filter; }
    const QSet<QString> &selectedIds() const { return _selectedIds; }
    bool isLoading() const { return _isLoading; }
    QString errorMessage() const { return _errorMessage; }

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }
    // Its height is its size hint's, not its layout's measure (which leaves out most of the list).
    bool hasHeightForWidth() const override { return false; }

private:
    // Plain pointers to widgets that belong to the list; valid only until renderRows() builds it
    // again.
    struct RowView {
        QWidget *frame;
        QCheckBox *box;
    };
    void render();
    void renderRows();
    void showPicks();
    QWidget *row(const Json &product);

    std::vector<Json> _categories;
    QSet<QString> _existingBarcodes;
    // True from the start, so the first render() shows the loading page before the fetch has
    // begun.
    bool _isLoading = true;
    QString _errorMessage;
    std::vector<Json> _allProducts;
    ImportFilter _filter;
    QString _searchQuery;
    // Empty means no category and becomes null in the result.
    std::optional<QString> _importCategoryId;
    QString _packFilter = QStringLiteral("SINGLE");
    // Ids, not rows, so that picks outlast a change of filter.
    QSet<QString> _selectedIds;

    QStackedWidget *_stack;
    QLabel *_error;
    QLineEdit *_search;
    QComboBox *_category;
    QPushButton *_tabs[3];
    QLabel *_resultCount;
    QPushButton *_selectAll;
    QVBoxLayout *_rows;
    QHash<QString, RowView> _rowViews; // the listed rows by product id
    QPushButton *_import;
};

} // namespace app::catalogue
