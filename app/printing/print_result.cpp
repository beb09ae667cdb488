/*
 * Carries one boolean from a running print to whoever waits for it. Copies of a PrintResult point
 * at one shared state; complete fills it and emits settled, which wakes wait and runs the handlers
 * left by onFinished.
 */
#include "app/printing/print_result.h"

#include <QCoroSignal>
#include <QPointer>

namespace app {

PrintResult::PrintResult() : _state(std::make_shared<State>()) {}

PrintResult PrintResult::ready(bool value)
{
    PrintResult result;
    result.complete(value);
    return result;
}

bool PrintResult::isFinished() const
{
    return _state->finished;
}

bool PrintResult::value() const
{
    return _state->finished && _state->value;
}

void PrintResult::complete(bool value) const
{
    if (_state->finished)
        return;
    // Both fields are set before the signal, since resumed waiters and handlers may read them at
    // once.
    _state->finished = true;
    _state->value = value;
    emit _state->settled(value);
}

QCoro::Task<bool> PrintResult::wait() const
{
    // The copy keeps the state alive while this waits.
    const std::shared_ptr<State> state = _state;
    if (!state->finished)
        co_await qCoro(state.get(), &State::settled);
    co_return bool(state->value);
}

void PrintResult::onFinished(QObject *context, std::function<void(bool)> handler) const
{
    // The signal has already gone out, so the handler is called directly, before onFinished
    // returns.
    if (_state->finished) {
        if (context)
            handler(_state->value);
        return;
    }
    const QPointer<QObject> guard(context);
    // The connection lives with the state; the handler runs once.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(_state.get(), &State::settled, _state.get(),
                                   [guard, handler = std::move(handler), connection](bool value) {
                                       QObject::disconnect(*connection);
                                       // When the context was destroyed in the meantime, the value
                                       // is dropped without a call.
                                       if (guard)
                                           handler(value);
                                   });
}

} // namespace app
