/*
 * Paints the product catalogue as cards below a barcode row and a strip of category chips.
 * ProductGrid::setInputs receives the whole state, moves the product list into the model, and
 * passes the rest to the chips and the view. The view's relayout turns its width into a column
 * count and cell size, which painting and hit-testing then share, so it has to run before either
 * gives a useful answer. A tap travels from press and release through tapRow to the onProductTap
 * callback. Prices are worked out when a card is first painted and are kept until the next
 * refresh.
 */
#include "app/pos/product_grid.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_view_values.h"
#include "app/pos/product_picture_loader.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// product and price return references, so a row out of range needs a null value that outlives the
// call.
const Json kNull;

// Measures the top-level window and not the widget, so a narrow panel inside a wide window still
// gets the wide sizes. A widget that has no parent yet is its own window.
bool windowIsWide(const QWidget *widget)
{
    return widget->window()->width() >= 768;
}

QFont sizedFont(double pixels, QFont::Weight weight)
{
    QFont font = AppFonts::ui(12, weight);
    // Pixel sizes are whole numbers and must be above zero, hence the rounding up and the floor of
    // 1: 6.5 becomes 7. This replaces the 12 passed above.
    font.setPixelSize(qMax(1, int(std::ceil(pixels))));
    return font;
}

// Up to `maxLines` lines of `text` in `width`; the last one cut with an ellipsis.
QStringList wrapLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    // The layout is used only to find where lines break; nothing is drawn from it. Lines before
    // the last permitted one are taken as broken. The last one takes all the text that remains and
    // elides it to the width, so with two lines permitted the second ends in an ellipsis if the
    // rest is too long. Text that ends sooner gives fewer lines, and empty text may leave little
    // or nothing to draw.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void drawGlyph(QPainter &painter, const QRectF &area, char16_t glyph, int size, const QColor &colour)
{
    painter.setFont(AppFonts::icon(size));
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter, QString(QChar(glyph)));
}

} // namespace

// ---- model ----

bool ProductGridModel::setProducts(Json products)
{
    if (!products.is_array())
        products = Json::array();
    // Sized before the list is moved away below. The cached prices are dropped even when the list
    // proves unchanged, so a refresh has them calculated anew.
    _prices.assign(products.size(), std::nullopt);
    // Equal content is not enough: the rows must also point into the owned list, which is not so
    // after the pointer overload has been used. Returning false spares the view a new layout and
    // keeps its pressed cards.
    if (products == _owned && _rows.size() == _owned.size() && (_rows.empty() || _rows.front() == &_owned.front()))
        return false;
    // The rows hold addresses of elements in the owned array, so they are rebuilt right after it
    // is replaced, and the array must not be changed anywhere else.
    _owned = std::move(products);
    _rows.clear();
    _rows.reserve(_owned.size());
    for (const Json &product : _owned)
        _rows.push_back(&product);
    return true;
}

// The records stay with the caller and must live, at the same addresses, until the next
// setProducts. Lists are compared by address, so a record edited in place counts as unchanged; its
// new price still shows, because the cache is cleared first.
bool ProductGridModel::setProducts(std::vector<const Json *> products)
{
    _prices.assign(products.size(), std::nullopt);
    if (products == _rows)
        return false;
    _rows = std::move(products);
    _owned = Json::array();
    return true;
}

void ProductGridModel::setPricing(std::function<Json(const Json &, const QString &)> calculatePrice)
{
    _calculatePrice = std::move(calculatePrice);
    // A new function may price the same products differently, so no earlier result is kept. The
    // cache has one slot for each row, which price relies on when it indexes.
    _prices.assign(_rows.size(), std::nullopt);
}

const Json &ProductGridModel::product(int row) const
{
    if (row < 0 || row >= count())
        return kNull;
    return *_rows[std::size_t(row)];
}

const Json &ProductGridModel::price(int row)
{
    if (row < 0 || row >= count())
        return kNull;
    std::optional<Json> &slot = _prices[std::size_t(row)];
    // Calculated on first request and then kept, so a long catalogue costs only the cards that
    // come into view. Without a pricing function the slot holds an empty object, in which
    // paintCard finds no discount and a final price of 0. The returned reference is good until the
    // next setProducts or setPricing.
    if (!slot) {
        const Json &item = *_rows[std::size_t(row)];
        slot = _calculatePrice ? _calculatePrice(item, QStringLiteral("normal")) : Json::object();
    }
    return *slot;
}

// ---- view ----

ProductGridView::ProductGridView(QWidget *parent)
    : QAbstractScrollArea(parent), _pictures(new ProductPictureLoader(this))
{
    setObjectName(QStringLiteral("ProductGridView"));
    // A tap on a card leaves the keyboard in the barcode field, for the next scan.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setMouseTracking(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(24);
    // The cards are painted on the viewport, so that is what must be redrawn when a picture's
    // state changes; the repaint then asks the loader again.
    connect(_pictures, &ProductPictureLoader::changed, viewport(), qOverload<>(&QWidget::update));
}

bool ProductGridView::wide() const
{
    return windowIsWide(this);
}

// Expects the model to hold the new list already, with `productsChanged` being what its
// setProducts returned.
void ProductGridView::setInputs(const ProductGridInputs &inputs, bool productsChanged)
{
    const bool geometryChanged = inputs.productSize != _inputs.productSize || inputs.showImages != _inputs.showImages;
    _inputs = inputs;
    _model.setPricing(inputs.calculatePrice);
    if (productsChanged) {
        // Pressed states are stored by row number, and after a change of list the same number can
        // mean another product.
        _pressedUntil.clear();
        _pressRow = -1;
    }
    // Besides the width, which resizeEvent handles, only the list, the size setting and the
    // pictures affect the geometry. Other changes, such as prices or names being shown, need just
    // the repaint below.
    if (productsChanged || geometryChanged)
        relayout();
    viewport()->update();
}

qint64 ProductGridView::now() const
{
    // A clock that has been set decides only whether a card counts as pressed; the repaint timer
    // in tapRow runs on real time.
    return _clock ? _clock() : QDateTime::currentMSecsSinceEpoch();
}

void ProductGridView::setClock(std::function<qint64()> nowMs)
{
    _clock = std::move(nowMs);
}

// The bar is decided on the room the view has without it: the cards laid out for that width either fit,
// and there is no bar, or do not, and the bar stays while the size does. Left to show only when needed,
// the bar narrowed the cards, shorter cards then fitted, the bar went and the wider cards no longer fitted:
// the grid switched between the two for ever at some sizes.
void ProductGridView::relayout()
{
    const bool isWide = wide();
    const int pad = isWide ? 16 : 8;
    const int gap = view::columnGap(isWide);
    const QRect room = contentsRect();
    // Stores the column count and cell size as it goes and returns the height of the content. With
    // 960 of width in a wide window, pictures on and neither "large" nor "small" set, 928 remain
    // after padding: 8 columns of 109 by 149.3, and 20 products fill 3 rows.
    auto layOut = [&](int viewportWidth) {
        const int available = qMax(1, viewportWidth - 2 * pad);
        _columns = view::gridColumns(available, _inputs.productSize, isWide);
        _cellWidth = (available - (_columns - 1) * gap) / double(_columns);
        _cellHeight = _cellWidth / view::cellAspect(_inputs.productSize, _inputs.showImages);
        const int rows = (_model.count() + _columns - 1) / _columns;
        return int(std::ceil(pad + rows * _cellHeight + qMax(0, rows - 1) * kRowGap + kBottomPadding));
    };
    const bool bar = layOut(room.width()) > room.height();
    const Qt::ScrollBarPolicy policy = bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy); // resizes the viewport, which comes back here with the same answer
    // Run again for the width that is really left, so that the stored cell size is that of the
    // viewport as it now stands and not of the trial without a bar.
    const int content = layOut(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range never goes below zero when the content is shorter than the view. Setting it also
    // pulls the scroll position back when the list has become shorter.
    verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
}

// Gives the card's place in viewport coordinates, with the scroll position already taken off. It
// divides by the column count, so callers must make sure there is at least one column.
QRectF ProductGridView::cellRect(int row) const
{
    const bool isWide = wide();
    const int pad = isWide ? 16 : 8;
    const int gap = view::columnGap(isWide);
    const int line = row / _columns;
    const int column = row % _columns;
    const double x = pad + column * (_cellWidth + gap);
    const double y = pad + line * (_cellHeight + kRowGap) - verticalScrollBar()->value();
    return QRectF(x, y, _cellWidth, _cellHeight);
}

// The inverse of cellRect: padding and scroll position are undone, then the point is divided by
// the cell size plus gap. The padding and gaps here must stay equal to those in cellRect and
// relayout, or taps land on the wrong card.
int ProductGridView::rowAt(const QPoint &point) const
{
    const bool isWide = wide();
    const int pad = isWide ? 16 : 8;
    const int gap = view::columnGap(isWide);
    const double x = point.x() - pad;
    const double y = point.y() + verticalScrollBar()->value() - pad;
    if (x < 0 || y < 0)
        return -1;
    const int column = int(x / (_cellWidth + gap));
    const int line = int(y / (_cellHeight + kRowGap));
    if (column >= _columns)
        return -1;
    const int row = line * _columns + column;
    // The division above assigns each gap to the card before it, so the exact rectangle is tested
    // to make clicks between cards miss.
    if (row >= _model.count() || !cellRect(row).contains(point))
        return -1;
    return row;
}

bool ProductGridView::isPressed(int row) const
{
    // A row that was never tapped reads as 0, a time long past, and so is not pressed.
    return _pressedUntil.value(row, 0) > now();
}

void ProductGridView::tapRow(int row)
{
    // A second tap while the card still looks pressed is dropped, so a quick double tap reports
    // the product once.
    if (row < 0 || row >= _model.count() || isPressed(row))
        return;
    _pressedUntil.insert(row, now() + kPressedMs);
    viewport()->update();
    QPointer<ProductGridView> self(this);
    // Nothing else redraws the card when its pressed time runs out, so one repaint is scheduled
    // for that moment.
    QTimer::singleShot(kPressedMs, this, [self] {
        if (self)
            self->viewport()->update();
    });
    // The screen's handling runs on its own; the card does not wait for it.
    const Json product = _model.product(row);
    // The handler gets a copy of the record, because it may refresh the grid and so replace the
    // list that the model's reference points into.
    if (_inputs.onProductTap)
        _inputs.onProductTap(product);
}

void ProductGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool ProductGridView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void ProductGridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _pressRow = rowAt(event->position().toPoint());
}

void ProductGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Press and release must hit the same card. Sliding off it before letting go cancels the tap,
    // and so does a list change in between, which resets the remembered row.
    if (event->button() == Qt::LeftButton && row >= 0 && row == _pressRow)
        tapRow(row);
    _pressRow = -1;
}

void ProductGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Besides the empty list this catches a view not laid out yet, where cellRect would divide by
    // zero.
    if (_model.count() == 0 || _columns < 1)
        return;
    const bool isWide = wide();
    const int pad = isWide ? 16 : 8;
    const double top = verticalScrollBar()->value() - pad;
    const int firstLine = qMax(0, int(top / (_cellHeight + kRowGap)));
    const int lastLine = int((top + viewport()->height()) / (_cellHeight + kRowGap));
    for (int line = firstLine; line <= lastLine; ++line)
        for (int column = 0; column < _columns; ++column) {
            const int row = line * _columns + column;
            // Rows only rise from here, so the first one past the end finishes the whole paint.
            if (row >= _model.count())
                return;
            paintCard(painter, row, cellRect(row));
        }
}

void ProductGridView::paintCard(QPainter &painter, int row, const QRectF &cell)
{
    const Json &product = _model.product(row);
    const Json &price = _model.price(row);
    const bool hasDiscount = view::number(jsonMember(price, "discount"), 0) > 0;
    const bool pressed = isPressed(row);
    painter.save();
    QRectF card = cell;
    if (pressed) {
        const QPointF centre = card.center();
        // Moving the origin to the centre and back makes the card shrink towards its middle
        // instead of its top left corner.
        painter.translate(centre);
        painter.scale(0.96, 0.96);
        painter.translate(-centre);
    }
    const qreal radius = 16;
    const SoftShadow shadow = pressed ? SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.05), 4, 1}
                                      : SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.06), 8, 3};
    shadow.paint(painter, card, radius);
    const QColor border = pressed ? PosColors::orange : hasDiscount ? PosColors::orangeLight : AppColors::border;
    painter.setPen(QPen(border, pressed ? 1.5 : 1));
    painter.setBrush(AppColors::surface);
    // A pen line is centred on its path, so the half-pixel inset keeps a one-pixel border within
    // the card's edge.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const bool showImage = _inputs.showImages;
    // Text sizes follow the width the card really got: one 109 wide with a picture has 8 of
    // padding, which leaves 93 for the text.
    const view::CardText sizes = view::cardText(card.width(), showImage);
    const QFont nameFont = sizedFont(sizes.nameSize, QFont::DemiBold);
    const QFont priceFont = sizedFont(sizes.priceSize, QFont::ExtraBold);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF priceMetrics(priceFont);
    const qreal textWidth = card.width() - 2 * sizes.padding;
    const QString name = jsonText(product, "name");
    const QString priceText = _inputs.formatCurrency ? _inputs.formatCurrency(view::number(jsonMember(price, "final"), 0))
                                                     : QString();
    const QColor priceColour = hasDiscount ? PosColors::rose : AppColors::textPrimary;

    auto drawPrice = [&](const QRectF &area, Qt::Alignment align) {
        QFont font = priceFont;
        // Shrunk to fit the width when too long.
        const qreal natural = priceMetrics.horizontalAdvance(priceText);
        // A price 120 wide at 10 pixels, with 93 available, is drawn at 7 pixels, since 7.75 is
        // cut to a whole number. An empty text has no width and is left alone.
        if (natural > area.width() && natural > 0)
            font.setPixelSize(qMax(1, int(font.pixelSize() * area.width() / natural)));
        painter.setFont(font);
        painter.setPen(priceColour);
        painter.drawText(area, align | Qt::TextSingleLine, priceText);
    };

    if (showImage) {
        const QStringList nameLines =
            _inputs.showNames ? wrapLines(name, nameFont, textWidth, 2) : QStringList();
        // Counts the name lines really needed, so a short name or hidden names leave more height
        // to the picture. On a very low card the picture height stops at zero.
        const qreal textBlock = nameLines.size() * nameMetrics.lineSpacing() + priceMetrics.lineSpacing() + 6;
        const QRectF pictureArea(card.left() + 1, card.top() + 1, card.width() - 2,
                                 qMax<qreal>(0, card.height() - textBlock - 4 - 1));
        QPainterPath clip;
        // The rounded shape reaches 15 below the picture and is then cut at its bottom edge, so
        // only the top corners come out round. The radius is the card's 16 less the 1 left for the
        // border.
        clip.addRoundedRect(pictureArea.adjusted(0, 0, 0, 15), 15, 15);
        QPainterPath bottomCut;
        bottomCut.addRect(pictureArea);
        painter.save();
        painter.setClipPath(clip.intersected(bottomCut));
        painter.fillRect(pictureArea, PosColors::stonePale);
        const QString local = view::localPicture(product);
        // An existing local file comes before any address. With neither, the placeholder is drawn
        // and the loader is not asked.
        const QString url = local.isEmpty() ? view::pictureUrl(product) : QString();
        if (local.isEmpty() && url.isEmpty()) {
            drawGlyph(painter, pictureArea, PosIcons::image, 22, PosColors::stoneLight);
        } else {
            QImage image;
            // The size is asked for in device pixels: an area 107 wide on a display with a ratio
            // of 2 requests 214, which keeps the picture sharp.
            const QSize side = (pictureArea.size() * devicePixelRatioF()).toSize();
            const auto state = _pictures->picture(local, view::pictureUrl(product), side, &image);
            // While the picture is neither ready nor failed only the pale ground shows, until the
            // loader's signal brings another paint.
            if (state == ProductPictureLoader::State::Ready) {
                // The picture fills the area and is centred, with the surplus clipped: 400 by 300
                // in an area of 107 by 100 is drawn 133.3 wide, losing about 13 on each side.
                const QSizeF scaled = QSizeF(image.size()).scaled(pictureArea.size(), Qt::KeepAspectRatioByExpanding);
                const QRectF target(pictureArea.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
                painter.drawImage(target, image);
            } else if (state == ProductPictureLoader::State::Failed) {
                drawGlyph(painter, pictureArea, PosIcons::brokenImage, 22, PosColors::stoneLight);
            }
        }
        // Ends the clip before the texts, which lie below the picture and would otherwise be cut
        // away.
        painter.restore();
        qreal y = pictureArea.bottom() + 4;
        painter.setFont(nameFont);
        painter.setPen(AppColors::textPrimary);
        for (const QString &line : nameLines) {
            painter.drawText(QRectF(card.left() + sizes.padding, y, textWidth, nameMetrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += nameMetrics.lineSpacing();
        }
        drawPrice(QRectF(card.left() + sizes.padding, y, textWidth, priceMetrics.lineSpacing()),
                  Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        const QRectF inner = card.adjusted(sizes.padding, sizes.padding, -sizes.padding, -sizes.padding);
        if (_inputs.showNames) {
            painter.setFont(nameFont);
            painter.setPen(AppColors::textPrimary);
            qreal y = inner.top();
            for (const QString &line : wrapLines(name, nameFont, inner.width(), 4)) {
                // The price is fixed to the bottom edge, so name lines stop before they reach it,
                // with an overlap of up to 2 pixels accepted.
                if (y + nameMetrics.lineSpacing() > inner.bottom() - priceMetrics.lineSpacing() + 2)
                    break;
                painter.drawText(QRectF(inner.left(), y, inner.width(), nameMetrics.lineSpacing()),
                                 Qt::AlignLeft | Qt::AlignVCenter, line);
                y += nameMetrics.lineSpacing();
            }
        }
        drawPrice(QRectF(inner.left(), inner.bottom() - priceMetrics.lineSpacing(), inner.width(),
                         priceMetrics.lineSpacing()),
                  Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Drawn after the picture and texts so that it lies on top. It sits in the top right corner,
    // where its outline curves with the card's radius, and has a smaller curve at its lower left.
    if (hasDiscount) {
        const QFont badgeFont = sizedFont(8, QFont::ExtraBold);
        const QFontMetricsF badgeMetrics(badgeFont);
        const QString sale = QStringLiteral("SALE");
        const QSizeF badge(badgeMetrics.horizontalAdvance(sale) + 10, badgeMetrics.height() + 3);
        const QRectF area(card.right() - badge.width(), card.top(), badge.width(), badge.height());
        QPainterPath path;
        path.moveTo(area.topLeft());
        path.lineTo(area.right() - radius, area.top());
        path.quadTo(area.topRight(), QPointF(area.right(), area.top() + radius));
        path.lineTo(area.bottomRight());
        path.lineTo(area.left() + 8, area.bottom());
        path.quadTo(area.bottomLeft(), QPointF(area.left(), area.bottom() - 8));
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(PosColors::rose);
        painter.drawPath(path);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, sale);
    }
    // Also undoes the shrinking of a pressed card, so the next card starts from the plain
    // coordinates.
    painter.restore();
}

// ---- category chips ----

CategoryList::CategoryList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CategoryList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *strip = new QWidget;
    strip->setAttribute(Qt::WA_TranslucentBackground);
    _row = new QHBoxLayout(strip);
    _row->setContentsMargins(0, 2, 0, 2);
    _row->setSpacing(8);
    scroll->setWidget(strip);
    scroll->viewport()->setAutoFillBackground(false);
    // Placing a widget in a scroll area switches its background fill on, so this has to come after
    // setWidget.
    strip->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

void CategoryList::setInputs(const Json &categoryItems, const QString &selectedCategoryId,
                             const std::function<void(const QString &)> &onCategorySelected)
{
    const bool isWide = windowIsWide(this);
    setFixedHeight(isWide ? 50 : 42);
    // Replaced even when the chips are kept: they call through this member, so existing buttons
    // reach the newest handler.
    _onSelected = onCategorySelected;
    // Chips are rebuilt only when something visible differs. The count test lets the first call
    // through even if its inputs equal the initial values.
    if (categoryItems == _items && selectedCategoryId == _selected && isWide == _wide && _row->count() > 0)
        return;
    _items = categoryItems;
    _selected = selectedCategoryId;
    _wide = isWide;
    clearLayout(_row);
    if (!_items.is_array())
        return;
    for (const Json &category : _items) {
        const QString id = jsonText(category, "id");
        auto *chip = new QPushButton(jsonText(category, "name"));
        chip->setObjectName(QStringLiteral("CategoryChip_") + id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        const bool selected = id == _selected;
        chip->setProperty("selected", selected);
        // The first arg call fills %1 to %3 together; each later one fills the lowest number still
        // open, so their order must match radius, padding and font size.
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                           " padding: 0 %5px; font-size: %6px; font-weight: 700; min-height: 0; }")
                .arg(selected ? PosColors::ink.name() : AppColors::surface.name(),
                     selected ? AppColors::textOnBrand.name() : PosColors::stone.name(),
                     selected ? PosColors::ink.name() : AppColors::border.name())
                .arg(isWide ? 20 : 16)
                .arg(isWide ? 18 : 14)
                .arg(isWide ? 13 : 11));
        chip->setFixedHeight(isWide ? 40 : 34);
        // The id is captured by value because the record belongs to a list that can be replaced
        // while the chip exists. A click only reports the choice; the highlight moves when
        // setInputs brings the new selection.
        QObject::connect(chip, &QPushButton::clicked, this, [this, id] {
            if (_onSelected)
                _onSelected(id);
        });
        _row->addWidget(chip);
    }
    // Keeps the chips at the left when they do not fill the strip. It also counts as a layout
    // item, so an empty category array is not rebuilt on each refresh.
    _row->addStretch(1);
}

// ---- the catalogue view ----

ProductGrid::ProductGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProductGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _searchBar = new QWidget;
    _searchBar->setObjectName(QStringLiteral("PosBarcodeBar"));
    _searchBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(_searchBar);
    bar->setContentsMargins(12, 4, 5, 4);
    bar->setSpacing(8);
    auto *scanIcon = new QLabel(QString(QChar(PosIcons::qrScanner)));
    scanIcon->setFont(AppFonts::icon(20));
    scanIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PosColors::stone.name()));
    bar->addWidget(scanIcon);
    _barcode = new QLineEdit;
    _barcode->setObjectName(QStringLiteral("PosBarcodeField"));
    _barcode->setPlaceholderText(QStringLiteral("พ ->"));
    _barcode->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0; }"));
    bar->addWidget(_barcode, 1);
    auto *camera = new QPushButton(QString(QChar(PosIcons::camera)));
    camera->setObjectName(QStringLiteral("PosCameraButton"));
    camera->setFont(AppFonts::icon(18));
    camera->setCursor(Qt::PointingHandCursor);
    camera->setFocusPolicy(Qt::NoFocus);
    camera->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                         " padding: 0; min-height: 0; font-family: 'Material Icons'; }")
                              .arg(PosColors::ink.name()));
    _camera = camera;
    bar->addWidget(camera);
    // The handler is looked up when Return is pressed, so the connection made here serves whatever
    // setInputs stores later. The text stays in the field as far as this code goes.
    connect(_barcode, &QLineEdit::returnPressed, this, [this] {
        if (_inputs.onBarcodeSubmitted)
            _inputs.onBarcodeSubmitted(_barcode->text());
    });
    connect(camera, &QPushButton::clicked, this, [this] {
        if (_inputs.onCameraPressed)
            _inputs.onCameraPressed();
    });
    layout->addWidget(_searchBar);
    layout->addSpacing(10);

    _categories = new CategoryList;
    layout->addWidget(_categories);

    auto *areaHolder = new QWidget;
    // Holds the grid and the empty message in one place; setInputs chooses which of them shows.
    _area = new QStackedLayout(areaHolder);
    _view = new ProductGridView;
    _empty = new QLabel(QStringLiteral("ค้าหา"));
    _empty->setObjectName(QStringLiteral("ProductGridEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(AppColors::textMuted.name()));
    _area->addWidget(_view);
    _area->addWidget(_empty);
    layout->addWidget(areaHolder, 1);
    // Must follow the creation of the bar and the camera button, both of which it sizes. A grid
    // without a parent measures itself here, and resizeEvent or setInputs corrects the result
    // later.
    applyWidthClass();
}

void ProductGrid::applyWidthClass()
{
    _wide = windowIsWide(this);
    _searchBar->setFixedHeight(_wide ? 50 : 40);
    _camera->setFixedSize(_wide ? QSize(44, 36) : QSize(32, 30));
    _searchBar->setStyleSheet(QStringLiteral("#PosBarcodeBar { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                  .arg(AppColors::surface.name(), AppColors::border.name())
                                  .arg(_wide ? 16 : 12));
}

void ProductGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Bar and chips have fixed sizes for the two width classes, so work is needed only when the
    // window crosses 768. The chips are given the stored inputs again; the product view lays
    // itself out in its own resizeEvent.
    if (windowIsWide(this) != _wide) {
        applyWidthClass();
        _categories->setInputs(_inputs.categoryItems, _inputs.selectedCategoryId, _inputs.onCategorySelected);
    }
}

void ProductGrid::setInputs(ProductGridInputs inputs)
{
    // The product list goes to the model alone: a long catalogue is not copied on every refresh.
    Json products = std::move(inputs.productItems);
    std::optional<std::vector<const Json *>> refs = std::move(inputs.productRefs);
    // The moved-from fields get a definite empty value, so the inputs kept here and copied into
    // the view carry no products.
    inputs.productItems = Json::array();
    inputs.productRefs.reset();
    _inputs = std::move(inputs);
    if (windowIsWide(this) != _wide)
        applyWidthClass();
    _categories->setInputs(_inputs.categoryItems, _inputs.selectedCategoryId, _inputs.onCategorySelected);
    // References win whenever they are given, even as an empty list. The model is filled before
    // the view gets its inputs, since the view's layout counts the model's rows.
    const bool changed = refs ? _view->model().setProducts(std::move(*refs)) : _view->model().setProducts(std::move(products));
    _view->setInputs(_inputs, changed);
    // Chosen by what the model now holds, so a list that is missing or not an array also leads to
    // the empty message.
    _area->setCurrentWidget(_view->model().count() == 0 ? static_cast<QWidget *>(_empty) : _view);
}

} // namespace app::pos
