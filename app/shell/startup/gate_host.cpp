#include "app/shell/startup/gate_host.h"

#include "app/core/open_payment.h"
#include "app/kit/app_overlay.h"

#include <QVBoxLayout>

#include <utility>

namespace app {

GateHost::GateHost(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void GateHost::setContent(QWidget *screen)
{
    if (QWidget *old = _content) {
        retire(old);
        layout()->removeWidget(old);
        old->hide();
        // Not deleted at once: the change may come from inside one of the old screen's own steps.
        old->deleteLater();
    }
    _content = screen;
    layout()->addWidget(screen);
    screen->show();
}

bool GateHost::replaceableNow(std::function<void()> again)
{
    if (!_content || !OpenPayment::any())
        return true;
    const bool waiting = bool(_again);
    _again = std::move(again);
    if (!waiting)
        againAfterPayments();
    return false;
}

QCoro::Task<> GateHost::againAfterPayments()
{
    QPointer<GateHost> self(this);
    co_await OpenPayment::allClosed();
    if (!self)
        co_return;
    const std::function<void()> again = std::exchange(_again, {});
    again();
}

void GateHost::closeWhatItOpened()
{
    // The overlay the screen's dialogs went to: the nearest one around it.
    for (QWidget *widget = this; widget; widget = widget->parentWidget())
        if (AppOverlay *overlay = AppOverlay::find(widget)) {
            overlay->closeAll();
            return;
        }
}

} // namespace app
