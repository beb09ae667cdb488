#pragma once

#include "app/core/scheduler.h"
#include "app/core/wait_list.h"
#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Secret texts by key, kept by the system keychain behind the secure-storage channel. A keychain that is
// not ready (missing, locked, its unlock prompt dismissed, or no answer within kCallLimitMs) is no proof of
// anything: the values written meanwhile live in this process's memory only, a sign-out is remembered,
// and a secret is never written anywhere in the clear. The switch is logged once. The keychain is asked
// again by a call 30 s or more after the last refusal, and every 30 s by the store itself while a
// sign-out waits for it; once it answers, the sign-out reaches it first and then the values kept in memory.
class SecureStore {
public:
    static SecureStore &instance();

    explicit SecureStore(QString channelName);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> deleteAll();

    // The keychain did not answer the last call: what it holds is unknown, not absent.
    bool isMemoryOnly() const { return _memoryOnly; }
    // What reads give is the whole truth: the keychain answers, or a sign-out made void whatever it holds.
    bool isComplete() const { return !_memoryOnly || _wipePending; }
    // A sign-out the keychain has not had yet; set at the start for one left over from an earlier run.
    bool isWipePending() const { return _wipePending; }
    void setWipePending() { _wipePending = true; }
    // Called when what the store kept back (values in memory, a sign-out) has reached the keychain.
    void setOnKeychainReached(std::function<void()> callback) { _onKeychainReached = std::move(callback); }
    // Called when a remembered sign-out has reached the keychain, with what `key` held there before it
    // (not called when it held nothing): what the sign-out could not read then.
    void setOnWipeReached(QString key, std::function<void(QString)> callback)
    {
        _wipeKey = std::move(key);
        _onWipeReached = std::move(callback);
    }
    // Gives the keychain what it missed, if it answers now; nothing when there is nothing to give.
    QCoro::Task<> catchUp();

    static constexpr int kRetryAfterMs = 30000;
    static constexpr int kCallLimitMs = 8000;

    // Tests: a new keychain stand-in starts from a store that has kept nothing back.
    void resetForTesting()
    {
        _memoryOnly = _wipePending = _told = _noPlugin = false;
        _refusedAtMs = 0;
        _refusedOn = nullptr;
        _memory.clear();
        _retry.reset();
    }

private:
    // The plug-in keeps a list of its keys and updates it read-modify-write; two calls in flight at once
    // could lose a key from that list, and deleteAll would then leave its secret behind. Calls therefore
    // go to the channel one at a time, in the order they were made.
    void passTurn();

    // The channel's reply, or none when the store fell back to memory during this call.
    QCoro::Task<std::optional<Json>> invoke(QString method, Json arguments);
    // One call within kCallLimitMs; none when the keychain is not ready (the store then keeps to memory).
    QCoro::Task<std::optional<Json>> ask(QString method, Json arguments);
    void fallBackToMemory(const std::string &reason);
    // In memory only, and long enough since the keychain last refused to ask it again.
    bool keychainRetryDue() const;
    // Gives the keychain what it missed: the sign-out, then the values kept in memory; false when it is
    // still not ready.
    QCoro::Task<bool> flushPending();
    // While a sign-out waits for the keychain, nobody else may ask it (the till sits on the login page);
    // a host without the plug-in is not asked by a timer.
    void retryLaterWhileWipePending();

    engine::MethodChannel _channel;
    bool _memoryOnly = false;
    bool _wipePending = false;
    qint64 _refusedAtMs = 0;
    const Scheduler *_refusedOn = nullptr;
    bool _told = false;
    // This host has no keychain plug-in at all: nothing comes of asking again by itself.
    bool _noPlugin = false;
    std::function<void()> _onKeychainReached;
    QString _wipeKey;
    std::function<void(QString)> _onWipeReached;
    std::unique_ptr<ScheduledCall> _retry;
    bool _busy = false;
    WaitList _waiting;
    QHash<QString, QString> _memory;
};

} // namespace app
