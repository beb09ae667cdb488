#pragma once

#include "app/session/secure_store.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

namespace testing {

// The secure-storage plug-in as a till meets it: answering from its map, locked (the unlock prompt
// dismissed), unavailable (no Secret Service), silent (a daemon that never answers, as long as it is
// silent) or failing its reads with an error of its own. Its reads can be held back alone, to show that
// nothing waits for them. Counts the calls that reach it. Installed on the process's secure-storage channel
// while it lives, with the process's secure store started afresh at both ends.
class KeychainStandIn {
public:
    enum class Mode { answers, locked, unavailable, silent, readsFail };

    KeychainStandIn()
    {
        engine::BinaryMessenger::instance().setMethodHandler(channel(), [state = _state](const engine::MethodCall &call) {
            return answer(state, call);
        });
        app::SecureStore::instance().resetForTesting();
    }
    ~KeychainStandIn()
    {
        _state->mode = Mode::answers; // a silent call or a held read still waiting ends
        _state->holdReads = false;
        engine::BinaryMessenger::instance().removeMethodHandler(channel());
        app::SecureStore::instance().resetForTesting();
    }
    KeychainStandIn(const KeychainStandIn &) = delete;
    KeychainStandIn &operator=(const KeychainStandIn &) = delete;

    void setMode(Mode mode) { _state->mode = mode; }
    // The till started again with the keychain as `mode`: nothing of the session is left in memory, and
    // the store's next call asks the keychain.
    void restartTill(Mode mode)
    {
        setMode(mode);
        app::SecureStore::instance().resetForTesting();
    }
    std::map<std::string, std::string> &values() { return _state->values; }
    // The methods called, in order (a read as "read:<key>").
    const QStringList &calls() const { return _state->calls; }
    int reads() const { return int(_state->calls.filter(QRegularExpression(QStringLiteral("^read:"))).size()); }
    void clearCalls() { _state->calls.clear(); }
    // Reads wait (other calls answer) until releaseReads().
    void holdReads() { _state->holdReads = true; }
    void releaseReads() { _state->holdReads = false; }
    int heldReads() const { return _state->heldReads; }

private:
    struct State {
        Mode mode = Mode::answers;
        bool holdReads = false;
        int heldReads = 0;
        std::map<std::string, std::string> values;
        QStringList calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();

    static QString channel() { return QString::fromLatin1(plugins::channels::kSecureStorage); }

    static QCoro::Task<Json> answer(std::shared_ptr<State> state, engine::MethodCall call)
    {
        const std::string key = call.arguments.is_object() ? call.arguments.value("key", std::string()) : std::string();
        state->calls << (call.method == QLatin1String("read") ? QStringLiteral("read:") + QString::fromStdString(key)
                                                              : call.method);
        const bool read = call.method == QLatin1String("read");
        while (state->mode == Mode::silent)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (read && state->holdReads) {
            ++state->heldReads;
            while (state->holdReads)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            --state->heldReads;
        }
        if (state->mode == Mode::locked)
            throw engine::PlatformException("locked", "the login keyring is locked");
        if (state->mode == Mode::unavailable)
            throw engine::PlatformException("unavailable", "no Secret Service");
        if (read && state->mode == Mode::readsFail)
            throw engine::PlatformException("keychain_error", "the keychain is locked");
        if (call.method == QLatin1String("write"))
            state->values[key] = call.arguments.value("value", std::string());
        else if (call.method == QLatin1String("deleteAll"))
            state->values.clear();
        else if (call.method == QLatin1String("read"))
            co_return state->values.count(key) ? Json(state->values[key]) : Json();
        co_return Json();
    }
};

} // namespace testing
