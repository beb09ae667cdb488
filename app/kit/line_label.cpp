#include "app/kit/line_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace app {

LineLabel::LineLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QSize LineLabel::extraSize() const
{
    return size() - contentsRect().size() + QSize(2 * margin(), 2 * margin());
}

std::optional<QSize> LineLabel::lineSize() const
{
    // An indent, a line break or a tab is QLabel's business.
    if (indent() > 0 || text().contains(QLatin1Char('\n')) || text().contains(QLatin1Char('\t')))
        return std::nullopt;
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
}

bool LineLabel::fitsOnOneLine(int width) const
{
    const std::optional<QSize> line = lineSize();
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
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignHCenter)
        x += (area.width() - textWidth) / 2;
    else if (align & Qt::AlignRight)
        x += area.width() - textWidth;
    qreal y = area.top();
    if (align & Qt::AlignVCenter)
        y += (area.height() - metrics.height()) / 2;
    else if (align & Qt::AlignBottom)
        y += area.height() - metrics.height();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    painter.drawText(QPointF(x, y + metrics.ascent()), text());
}

} // namespace app
