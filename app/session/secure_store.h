#pragma once

#include "app/core/wait_list.h"
#include "engine/method_channel.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// Secret texts by key, kept by the system keychain behind the secure-storage channel. When the keychain
// (or its plug-in) is missing, the values live in this process's memory only and are gone at exit: a
// secret is never written anywhere in the clear. The switch is logged once. A keychain that was not ready
// yet (its daemon still unlocking at the machine's start) is asked again by a call 30 s or more after the
// last refusal; once it answers, the values kept in memory move into it.
class SecureStore {
public:
    static SecureStore &instance();

    explicit SecureStore(QString channelName);

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<> write(QString key, QString value);
    QCoro::Task<> deleteAll();

    bool isMemoryOnly() const { return _memoryOnly; }
    // Called when a store that kept its values in memory has moved them into the keychain.
    void setOnKeychainReached(std::function<void()> callback) { _onKeychainReached = std::move(callback); }

    static constexpr int kRetryAfterMs = 30000;

private:
    // The plug-in keeps a list of its keys and updates it read-modify-write; two calls in flight at once
    // could lose a key from that list, and deleteAll would then leave its secret behind. Calls therefore
    // go to the channel one at a time, in the order they were made.
    void passTurn();

    // The channel's reply, or none when the store fell back to memory during this call.
    QCoro::Task<std::optional<Json>> invoke(QString method, Json arguments);
    void fallBackToMemory(const std::string &reason);
    // In memory only, and long enough since the keychain last refused to ask it again.
    bool keychainRetryDue() const;
    // Writes the values kept in memory into the keychain; false when it still refuses (unavailable).
    QCoro::Task<bool> carryMemoryOver();

    engine::MethodChannel _channel;
    bool _memoryOnly = false;
    qint64 _refusedAtMs = 0;
    bool _told = false;
    std::function<void()> _onKeychainReached;
    bool _busy = false;
    WaitList _waiting;
    QHash<QString, QString> _memory;
};

} // namespace app
