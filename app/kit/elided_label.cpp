/*
 * Keeps the full text apart from what QLabel shows and cuts it anew when the text, width, font or
 * style changes. The size hints measure the full text, not the cut one, so a shortened label can
 * still ask for the room it needs.
 */
#include "app/kit/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace app {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), _fullText(text)
{
    // With Ignored the layout may make the label narrower than its text, which is what gives
    // elide() something to do.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    QLabel::setText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    _fullText = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(_fullText) + m.left() + m.right() + 2 * margin() + 1,
                 metrics.height() + m.top() + m.bottom() + 2 * margin());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Short texts ask for their own width, longer ones for 24 pixels: a hint of 200 gives 24, a
    // hint of 10 stays 10.
    return QSize(qMin(hint.width(), 24), hint.height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const QString shown = QFontMetrics(font()).elidedText(_fullText, Qt::ElideRight, contentsRect().width() - 2 * margin());
    // Setting a text can ask for a new layout and so another resize; an unchanged text ends that
    // round here.
    if (shown != text())
        QLabel::setText(shown);
}

} // namespace app
