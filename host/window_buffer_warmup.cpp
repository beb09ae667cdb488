#include "host/window_buffer_warmup.h"

#include <QBackingStore>
#include <QImage>

namespace host {

WindowBufferWarmup::WindowBufferWarmup(QWidget *window)
{
    QBackingStore *store = window ? window->backingStore() : nullptr;
    if (!store)
        return;
    // The size the first paint asks for, so that it draws into the buffer made here.
    if (store->size() != window->size())
        store->resize(window->size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto *image = static_cast<QImage *>(device);
    // Taken here: bits() may detach, which only the UI thread may do.
    uchar *bits = image->bits();
    const qsizetype bytes = image->sizeInBytes();
    if (!bits || bytes <= 0)
        return;
    _thread = std::thread([bits, bytes] {
        constexpr qsizetype kPage = 4096;
        // Each page's first byte written back as it is: the pixels do not change.
        for (qsizetype offset = 0; offset < bytes; offset += kPage) {
            volatile uchar *byte = bits + offset;
            *byte = *byte;
        }
    });
}

WindowBufferWarmup::~WindowBufferWarmup()
{
    if (_thread.joinable())
        _thread.join();
}

} // namespace host
