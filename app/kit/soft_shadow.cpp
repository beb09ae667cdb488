/*
 * Turns a colour, a fade width and a corner radius into one blurred tile, keeps it in Qt's pixmap
 * cache and stretches it under cards of different sizes. SoftShadow::paint works out the corner
 * size; nineSlice finds the tile in the cache or draws, blurs and tints it; paint then lays out
 * nine pieces, the corners unstretched and the one-pixel middles pulled between them. The card's
 * size is not part of the cache key, so resizing a card blurs nothing again. QPixmapCache belongs
 * to the GUI thread, and so does painting.
 */
#include "app/kit/soft_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>
#include <vector>

namespace app {

namespace {

// One box-blur pass over an 8-bit alpha image, along rows or columns.
void boxBlur(QImage &image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Works from a copy of the line: the window still needs the old values of pixels already
    // overwritten.
    std::vector<int> source(length);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> uchar & {
            return horizontal ? image.scanLine(line)[i] : image.scanLine(i)[line];
        };
        for (int i = 0; i < length; ++i)
            source[i] = pixel(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[i] : 0;
        for (int i = 0; i < length; ++i) {
            // Pixels beyond the edge count as 0 but the divisor stays the full window, so the edge
            // fades out.
            pixel(i) = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            // Slides the window instead of summing it afresh, so the cost does not grow with the
            // radius. With radius 4, going from pixel 5 to 6 adds pixel 10 and drops pixel 1.
            sum += (in < length ? source[in] : 0) - (out >= 0 ? source[out] : 0);
        }
    }
}

// The shadow of a small rounded square; its middle row and column are stretched to any size.
QPixmap nineSlice(const QColor &colour, int blur, qreal radius, int corner)
{
    // The corner size is left out because it follows from blur and radius.
    const QString key = QStringLiteral("soft_shadow:%1:%2:%3").arg(colour.rgba()).arg(blur).arg(radius);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // Blur 12 and radius 8 give corner 32 and side 65. The rounding ends at 12 + 8 = 20 and the
    // blur reaches 12 further, so row and column 32 see only straight edges and can be stretched.
    const int side = 2 * corner + 1;
    QImage alpha(side, side, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black); // only the alpha counts
        p.drawRoundedRect(QRectF(blur, blur, side - 2 * blur, side - 2 * blur), radius, radius);
    }
    // Three box passes approach a Gaussian.
    const int pass = qMax(1, blur / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlur(alpha, pass, true);
        boxBlur(alpha, pass, false);
    }
    QImage tinted(side, side, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, alpha);
        // SourceIn keeps the fill only where the blurred shape has alpha, scaled by it.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), colour);
    }
    cached = QPixmap::fromImage(tinted);
    QPixmapCache::insert(key, cached);
    return cached;
}

} // namespace

void SoftShadow::paint(QPainter &painter, const QRectF &card, qreal radius) const
{
    if (colour.alpha() == 0 || card.isEmpty())
        return;
    const int corner = int(std::ceil(radius)) + 2 * blur;
    const QPixmap slice = nineSlice(colour, blur, radius, corner);
    // Grown by the same border the tile has, so the tile's square falls on the card, moved down by
    // offsetY.
    const QRectF area = card.adjusted(-blur, -blur + offsetY, blur, blur + offsetY);
    const qreal c = corner;
    const qreal middleW = qMax<qreal>(0, area.width() - 2 * c);
    const qreal middleH = qMax<qreal>(0, area.height() - 2 * c);
    // On a small card the corners shrink to half the area and meet, and the middles are skipped as
    // empty: a card 20 wide with blur 12 has an area of 44 and corners of 22.
    const qreal cw = qMin(c, area.width() / 2);
    const qreal ch = qMin(c, area.height() / 2);
    const qreal xs[3] = {area.left(), area.left() + cw, area.right() - cw};
    const qreal ys[3] = {area.top(), area.top() + ch, area.bottom() - ch};
    const qreal ws[3] = {cw, middleW, cw};
    const qreal hs[3] = {ch, middleH, ch};
    // These hold only x and width, sourcesY only y and height; the loop joins them.
    const QRectF sources[3] = {QRectF(0, 0, cw, 0), QRectF(c, 0, 1, 0), QRectF(slice.width() - cw, 0, cw, 0)};
    const QRectF sourcesY[3] = {QRectF(0, 0, 0, ch), QRectF(0, c, 0, 1), QRectF(0, slice.height() - ch, 0, ch)};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            if (ws[column] <= 0 || hs[row] <= 0)
                continue;
            const QRectF target(xs[column], ys[row], ws[column], hs[row]);
            const QRectF source(sources[column].x(), sourcesY[row].y(), sources[column].width(), sourcesY[row].height());
            painter.drawPixmap(target, slice, source);
        }
    painter.restore();
}

} // namespace app
