#include "app/shell/startup/gate_host.h"

#include <QVBoxLayout>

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

} // namespace app
