#include "host/window_buffer_warmup.h"

#include <QBackingStore>
#include <QImage>

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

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
        // Where the system can map the pages writable in one call, reading each page once more is enough
        // (a virtual machine may still fault on a page's first access); otherwise each page's first byte is
        // written back as it is. Either way the pixels do not change.
        bool mapped = false;
#ifdef MADV_POPULATE_WRITE
        const auto start = reinterpret_cast<uintptr_t>(bits) & ~uintptr_t(kPage - 1);
        const auto end = reinterpret_cast<uintptr_t>(bits) + uintptr_t(bytes);
        mapped = madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE) == 0;
#endif
        for (qsizetype offset = 0; offset < bytes; offset += kPage) {
            volatile uchar *byte = bits + offset;
            if (mapped)
                (void)*byte;
            else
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
