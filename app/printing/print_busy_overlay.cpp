/*
 * Covers the window while a print job runs: a translucent barrier with a rounded card in the
 * middle and a loader inside it. placeIn gives the overlay its area and lays the loader over the
 * card, while paintEvent draws the card from the same boxRect, so the two stay aligned. The mouse,
 * wheel and key handlers accept their events, which keeps these from travelling on to a parent
 * widget.
 */
#include "app/printing/print_busy_overlay.h"

#include "app/kit/kelvaro_loading.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QKeyEvent>
#include <QPainter>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

PrintBusyOverlay::PrintBusyOverlay(const QString &message, QWidget *parent)
    : OverlayEntry(parent), _loader(new KelvaroLoading(false, message, this))
{
    setObjectName(QStringLiteral("printBusyOverlay"));
    refuseScansWith(this, QStringLiteral("กำลังพิมพ์ รอให้เสร็จก่อน แล้วจึงสแกนสินค้า"));
    setFocusPolicy(Qt::StrongFocus);
    // Presses on the loader fall through to the overlay, whose handlers swallow them.
    _loader->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect PrintBusyOverlay::boxRect() const
{
    return QRect((width() - kBoxWidth) / 2, (height() - kBoxHeight) / 2, kBoxWidth, kBoxHeight);
}

void PrintBusyOverlay::placeIn(const QRect &area)
{
    setGeometry(area);
    // Six pixels stay free on each side: the 132 by 118 card leaves the loader 120 by 106.
    _loader->setGeometry(boxRect().adjusted(6, 6, -6, -6));
}

void PrintBusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppColors::withAlpha(AppColors::shadow, kBarrierOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::surface);
    painter.drawRoundedRect(boxRect(), AppMetrics::radiusCard, AppMetrics::radiusCard);
}

// Nothing beneath is reachable while the job runs, and nothing here closes the overlay.
void PrintBusyOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void PrintBusyOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void PrintBusyOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

void PrintBusyOverlay::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace app
