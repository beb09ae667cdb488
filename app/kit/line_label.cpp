/*
 * Measures a text once as a single line and uses that measure for the size hints and for painting.
 * Each of these first asks whether the one-line path applies and otherwise passes the call to
 * QLabel, so measuring and drawing must keep using the same test.
 */
#include "app/kit/line_label.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace app {

LineLabel::LineLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Fonts added later (the theme adds its faces after the first frame) may change a text's measure.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        // Text and font compare equal after such a change, so line() would keep the old measure
        // without this reset.
        _line.reset();
        updateGeometry();
    });
}

QSize LineLabel::extraSize() const
{
    // The first difference covers the frame and contents margins, and margin() counts on both
    // sides. A size of 100 × 30 with a contents rectangle of 90 × 20 and a margin of 4 gives 18 ×
    // 18.
    return size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
}

const LineLabel::Line &LineLabel::line() const
{
    if (!_line || _line->text != text() || _line->font != font()) {
        const QFontMetricsF metrics(font());
        _line = Line{text(), font(), metrics.horizontalAdvance(text()), metrics.height(), metrics.ascent()};
    }
    return *_line;
}

std::optional<QSize> LineLabel::lineSize() const
{
    // An indent, a line break or a tab is QLabel's business.
    if (indent() > 0 || text().contains(QLatin1Char('\n')) || text().contains(QLatin1Char('\t')))
        return std::nullopt;
    const Line &measured = line();
    // Rounded up so the last glyph is not cut: an advance of 80.2 needs 81.
    return QSize(int(std::ceil(measured.advance)), int(std::ceil(measured.height)));
}

bool LineLabel::fitsOnOneLine(int width) const
{
    const std::optional<QSize> line = lineSize();
    // Without word wrap the width does not matter. With it, a width of 100 and extras of 8 take a
    // line of up to 92.
    return line && (!wordWrap() || line->width() + extraSize().width() <= width);
}

QSize LineLabel::sizeHint() const
{
    const std::optional<QSize> line = lineSize();
    if (!line)
        return QLabel::sizeHint();
    return (*line + extraSize()).expandedTo(minimumSize());
}

QSize LineLabel::minimumSizeHint() const
{
    const std::optional<QSize> line = lineSize();
    if (!line)
        return QLabel::minimumSizeHint();
    // A wrapping label may get less than its line: heightForWidth() and paintEvent() then let QLabel wrap.
    if (wordWrap())
        return QSize(extraSize().width(), line->height() + extraSize().height());
    return sizeHint();
}

int LineLabel::heightForWidth(int width) const
{
    if (!fitsOnOneLine(width))
        return QLabel::heightForWidth(width);
    // lineSize() has a value here, because fitsOnOneLine() returns false without one.
    return lineSize()->height() + extraSize().height();
}

void LineLabel::paintEvent(QPaintEvent *event)
{
    if (!fitsOnOneLine(width())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Line &measured = line();
    const qreal textWidth = measured.advance;
    // Swaps left and right in a right-to-left layout and leaves absolute alignment as it is.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignHCenter)
        x += (area.width() - textWidth) / 2;
    else if (align & Qt::AlignRight)
        x += area.width() - textWidth;
    qreal y = area.top();
    if (align & Qt::AlignVCenter)
        y += (area.height() - measured.height) / 2;
    else if (align & Qt::AlignBottom)
        y += area.height() - measured.height;
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    // Drawing at a point places the baseline there, so the ascent is added to the line's top.
    painter.drawText(QPointF(x, y + measured.ascent), text());
}

} // namespace app
