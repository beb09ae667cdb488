/*
 * Answers the secure-storage channel from memory so that tests can watch and disturb key reads. A
 * call on the channel reaches a handler without captures, which finds the live store through a
 * shared static pointer. A locked store refuses the call first, then a failing read throws, then a
 * held read waits for release(). Keep one store alive at a time, because the pointer has room for
 * one.
 */
#pragma once

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QHash>
#include <QObject>

namespace testing {

// The secure-storage plug-in as an in-memory map that counts reads. Reads can be held (to show that
// nothing waits for them) or made to fail as a locked keychain does.
class FakeSecureStore : public QObject {
    Q_OBJECT
public:
    FakeSecureStore()
    {
        current() = this;
        engine::BinaryMessenger::instance().setMethodHandler(
            QString::fromLatin1(plugins::channels::kSecureStorage),
            [](const engine::MethodCall &call) { return answer(call); });
    }
    ~FakeSecureStore() override
    {
        // The handler goes before the pointer, so no new call can come through the channel and
        // find a null store.
        engine::BinaryMessenger::instance().removeMethodHandler(QString::fromLatin1(plugins::channels::kSecureStorage));
        current() = nullptr;
    }

    QHash<QString, QString> values;
    int reads = 0;
    int heldReads = 0; // reads waiting for release()
    bool holdReads = false;
    bool failReads = false;
    bool locked = false; // every call refused as by a locked keyring whose unlock prompt was dismissed

    void release()
    {
        // Cleared before the signal, so a read started by a resumed caller goes straight through
        // instead of waiting for a release that has passed.
        holdReads = false;
        emit released();
    }

signals:
    void released();

private:
    static FakeSecureStore *&current()
    {
        static FakeSecureStore *store = nullptr;
        return store;
    }

    // Takes the call by value, because a held read can stay suspended after the handler's
    // reference has gone.
    static QCoro::Task<Json> answer(engine::MethodCall call)
    {
        FakeSecureStore *store = current();
        const QString key = QString::fromStdString(call.arguments.value("key", std::string()));
        if (store->locked) {
            // The comparison adds 1 for a read and 0 for other methods, so refused reads are
            // counted too.
            store->reads += call.method == QLatin1String("read");
            throw engine::PlatformException("locked", "the login keyring is locked");
        }
        if (call.method == QLatin1String("read")) {
            ++store->reads;
            if (store->failReads)
                throw engine::PlatformException("keychain_error", "the keychain is locked");
            if (store->holdReads) {
                ++store->heldReads;
                co_await qCoro(store, &FakeSecureStore::released);
                --store->heldReads;
            }
            // Looked up after the wait, so a held read sees what was written or deleted meanwhile.
            // A missing key gives JSON null, a stored empty text an empty string.
            const auto it = store->values.constFind(key);
            co_return it == store->values.constEnd() ? Json() : Json(it->toStdString());
        }
        if (call.method == QLatin1String("write")) {
            store->values.insert(key, QString::fromStdString(call.arguments.value("value", std::string())));
            co_return Json();
        }
        if (call.method == QLatin1String("delete")) {
            store->values.remove(key);
            co_return Json();
        }
        if (call.method == QLatin1String("deleteAll")) {
            store->values.clear();
            co_return Json();
        }
        engine::throwNotImplemented(QString::fromLatin1(plugins::channels::kSecureStorage), call.method);
    }
};

} // namespace testing
