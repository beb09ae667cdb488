#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace app {

// The shared state behind PrintResult.
class PrintResultState : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool value = false;

signals:
    void settled(bool value);
};

// The result of a print that may still be running: a shared handle to one boolean that arrives once.
// Copies share the same result. Waiting never throws; everything runs on the UI thread.
class PrintResult {
public:
    // A result still to come.
    PrintResult();
    static PrintResult ready(bool value);

    bool isFinished() const;
    // false until finished.
    bool value() const;

    // The first call decides; later calls change nothing.
    void complete(bool value) const;

    // The value, once it has arrived.
    QCoro::Task<bool> wait() const;

    // Runs `handler` with the value once it has arrived (at once when it already has), unless `context` is
    // gone by then.
    void onFinished(QObject *context, std::function<void(bool)> handler) const;

    bool operator==(const PrintResult &other) const { return _state == other._state; }

private:
    using State = PrintResultState;
    std::shared_ptr<State> _state;
};

} // namespace app
