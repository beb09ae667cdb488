#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace app {

class ScheduledCall;

// Gives the memory a replaced catalogue freed back to the system once the till is at rest. The allocator's
// trim walks the whole heap holding its lock (80–90 ms on a fragmented heap at 100,000 products), and every
// allocation the UI thread makes meanwhile waits for it; so a requested trim runs on a pool thread only
// after kQuietMs without input, and input restarts the wait. Several requests before it runs make one trim.
// UI thread only.
class IdleMemoryTrim : public QObject {
public:
    static constexpr int kQuietMs = 3000;

    static IdleMemoryTrim &instance();

    void request();
    bool pending() const { return bool(_call); }
    // Tests count the trims; none goes back to the allocator's own.
    void setTrimFunction(std::function<void()> trim);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdleMemoryTrim();
    void arm();
    void run();

    std::unique_ptr<ScheduledCall> _call;
    std::function<void()> _trim;
};

} // namespace app
