#pragma once

#include "engine/json.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QLabel;
class QStackedLayout;
class QHBoxLayout;

namespace app::pos {

class ProductPictureLoader;

// What the catalogue view is given on each refresh of the sales screen.
struct ProductGridInputs {
    Json categoryItems = Json::array();           // {id, name}, in chip order
    QString selectedCategoryId = QStringLiteral("ALL");
    std::function<void(const QString &)> onCategorySelected;
    Json productItems = Json::array();            // already filtered by the screen
    // Instead of productItems: the products where the caller keeps them, valid until its next call.
    std::optional<std::vector<const Json *>> productRefs;
    std::function<void(const Json &)> onProductTap;
    std::function<Json(const Json &, const QString &)> calculatePrice; // → PriceBreakdown
    std::function<QString(double)> formatCurrency;
    bool showImages = true;
    bool showNames = true;
    std::function<void()> onCameraPressed;
    std::function<void(const QString &)> onBarcodeSubmitted;
    QString productSize = QStringLiteral("normal");
};

// The products of the grid and what is worked out of them lazily: the normal size's price of a card is
// asked for only when the card is drawn, and kept until the next refresh.
class ProductGridModel {
public:
    // True when the list differs from the one held. The model keeps its own copy of these.
    bool setProducts(Json products);
    // The same, without a copy: the caller keeps the products alive and in place until the next call.
    bool setProducts(std::vector<const Json *> products);
    void setPricing(std::function<Json(const Json &, const QString &)> calculatePrice);

    int count() const { return int(_rows.size()); }
    const Json &product(int row) const;
    const Json &price(int row);

private:
    Json _owned = Json::array();
    std::vector<const Json *> _rows;
    std::vector<std::optional<Json>> _prices;
    std::function<Json(const Json &, const QString &)> _calculatePrice;
};

// The scrolling grid of product cards. Only the cards in view are drawn, no widget per product; the
// geometry follows the width class, the tile size and whether pictures are shown.
class ProductGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowGap = 8;
    static constexpr int kBottomPadding = 24;
    static constexpr int kPressedMs = 120;

    explicit ProductGridView(QWidget *parent = nullptr);

    void setInputs(const ProductGridInputs &inputs, bool productsChanged);
    ProductGridModel &model() { return _model; }

    int columns() const { return _columns; }
    double cellWidth() const { return _cellWidth; }
    double cellHeight() const { return _cellHeight; }
    // Where card `row` stands, in the viewport's coordinates.
    QRectF cellRect(int row) const;
    int rowAt(const QPoint &viewportPoint) const;
    bool isPressed(int row) const;
    bool wide() const;

    // Tests move time by hand; an empty clock goes back to the real one.
    void setClock(std::function<qint64()> nowMs);
    // A tap on card `row`, as the mouse gives it.
    void tapRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void relayout();
    void paintCard(class QPainter &painter, int row, const QRectF &cell);
    qint64 now() const;

    ProductGridModel _model;
    ProductGridInputs _inputs;
    ProductPictureLoader *_pictures;
    int _columns = 1;
    double _cellWidth = 0;
    double _cellHeight = 0;
    int _pressRow = -1;
    QHash<int, qint64> _pressedUntil;
    std::function<qint64()> _clock;
};

// The row of category chips; the chip whose id is the selected one is dark.
class CategoryList : public QWidget {
    Q_OBJECT
public:
    explicit CategoryList(QWidget *parent = nullptr);
    void setInputs(const Json &categoryItems, const QString &selectedCategoryId,
                   const std::function<void(const QString &)> &onCategorySelected);

private:
    QHBoxLayout *_row;
    std::function<void(const QString &)> _onSelected;
    Json _items;
    QString _selected;
    bool _wide = false;
};

// The catalogue view of the sales screen: the barcode bar, the category chips and the product grid.
class ProductGrid : public QWidget {
    Q_OBJECT
public:
    explicit ProductGrid(QWidget *parent = nullptr);

    void setInputs(ProductGridInputs inputs);

    QLineEdit *barcodeField() const { return _barcode; }
    ProductGridView *view() const { return _view; }
    CategoryList *categories() const { return _categories; }
    QWidget *searchBar() const { return _searchBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidthClass();

    ProductGridInputs _inputs;
    QWidget *_searchBar;
    QLineEdit *_barcode;
    QWidget *_camera;
    CategoryList *_categories;
    ProductGridView *_view;
    QLabel *_empty;
    QStackedLayout *_area;
    bool _wide = false;
};

} // namespace app::pos
