#pragma once

#include <QWidget>

#include <thread>

namespace host {

// Makes a hidden top-level window's pixel buffer now and touches each of its pages on a worker thread,
// while the UI thread builds the first frame. A page's first write costs a fault; on a virtual machine
// that is several microseconds, and a 1280x720 buffer has about 900 pages (some 13 ms), which the first
// paint would otherwise pay on the UI thread before anything reaches the screen.
//
// The window must not paint or change its size until the warm-up is destroyed: the destructor waits for
// the worker, which may still be touching the buffer.
class WindowBufferWarmup {
public:
    explicit WindowBufferWarmup(QWidget *window);
    ~WindowBufferWarmup();

    WindowBufferWarmup(const WindowBufferWarmup &) = delete;
    WindowBufferWarmup &operator=(const WindowBufferWarmup &) = delete;

    // Whether a buffer was made and handed to the worker (a platform's buffer need not be an image).
    bool running() const { return _thread.joinable(); }

private:
    std::thread _thread;
};

} // namespace host
