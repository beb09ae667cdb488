/*
 * Holds the one installed print queue as a plain pointer that is not owned here, so an installed
 * queue must be replaced before it is destroyed.
 */
#include "app/core/auto_print_queue.h"

#include <QDebug>

namespace app {

namespace {

AutoPrintQueue *installed = nullptr;

class NoAutoPrintQueue : public AutoPrintQueue {
public:
    bool isOrderHandled(const QString &, const QString &) override { return false; }
    QCoro::Task<> enqueueReceipt(QString brandId, Json) override
    {
        qDebug().noquote() << "[AutoPrint] no print queue installed; ticket of" << brandId << "dropped";
        co_return;
    }
};

} // namespace

AutoPrintQueue &AutoPrintQueue::current()
{
    // Setting a null queue brings this fallback back into use.
    static NoAutoPrintQueue none;
    return installed ? *installed : none;
}

void AutoPrintQueue::setCurrent(AutoPrintQueue *queue)
{
    installed = queue;
}

} // namespace app
