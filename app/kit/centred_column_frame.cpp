/*
 * Lays out a centred column and an optional bottom bar by hand, without a Qt layout. All placement
 * happens in relayout, which runs when a child is set, on show, and when the frame or its window
 * resizes. The window is watched through an event filter, since the column's width depends on it
 * and it can change while the frame's own size does not.
 */
#include "app/kit/centred_column_frame.h"

#include "app/kit/theme/app_colors.h"

#include <QEvent>
#include <QPainter>

namespace app {

CentredColumnFrame::CentredColumnFrame(QWidget *parent) : QWidget(parent) {}

void CentredColumnFrame::setColumn(QWidget *column)
{
    _column = column;
    column->setParent(this);
    column->show();
    relayout();
}

void CentredColumnFrame::setBottomBarWidget(QWidget *bar)
{
    // The frame owns its bar: setting another, or null, deletes the old one once control is back
    // in the event loop.
    if (_bottomBar)
        _bottomBar->deleteLater();
    _bottomBar = bar;
    if (bar) {
        bar->setParent(this);
        bar->show();
    }
    relayout();
}

void CentredColumnFrame::relayout()
{
    const int barHeight = _bottomBar ? _bottomBar->sizeHint().height() : 0;
    if (_bottomBar)
        _bottomBar->setGeometry(0, height() - barHeight, width(), barHeight);
    if (!_column)
        return;
    // The rule gets the window's width, but the frame caps the result: in a 700 px frame a rule of
    // 600 puts the column at x = 50, and one of 900 gives 700 at x = 0.
    const int columnW = qMin(width(), columnWidth(window()->width()));
    _column->setGeometry((width() - columnW) / 2, 0, columnW, qMax(0, height() - barHeight));
}

void CentredColumnFrame::trackWindow()
{
    // Moving the frame to another window moves the filter too. A frame that is its own window
    // needs none, as resizeEvent covers it.
    QWidget *top = window();
    if (top == _window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = top;
    if (top != this)
        top->installEventFilter(this);
}

void CentredColumnFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void CentredColumnFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    trackWindow();
    relayout();
}

void CentredColumnFrame::paintEvent(QPaintEvent *)
{
    if (!_paintsBackground)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), theme::AppColors::background);
}

bool CentredColumnFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace app
