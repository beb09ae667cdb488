/*
 * Checks that SecureStore hands its calls to the system keychain one at a time, and that it falls
 * back to memory when the keychain is missing or not ready. FakeKeychain is registered as the
 * handler of a test channel, and the store under test is built on the same channel name; the fake
 * records the calls and can refuse or hold them. Tests about asking again put a ManualScheduler in
 * place of the real clock, so waiting times pass by calling advance(). The last test uses the
 * process-wide store through StorageService and searches the files on disk for secrets.
 */
#include "app/core/manual_scheduler.h"
#include "app/core/preferences_store.h"
#include "app/session/secure_store.h"
#include "app/session/storage_service.h"
#include "tests/session/session_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QCoroTimer>
#include <QScopeGuard>
#include <QtTest>

using app::SecureStore;

namespace {

// A keychain that takes a moment per call, as the real one does over D-Bus.
struct FakeKeychain {
    std::map<std::string, std::string> values;
    QStringList calls;
    int inFlight = 0;
    // The highest number of calls that were open at the same moment; 1 proves that the store
    // queues them.
    int mostInFlight = 0;
    std::string failWith; // a PlatformException code for every call
    bool hold = false;    // calls wait, as behind an unlock prompt nobody answers

    // The handler captures this object, so it has to be taken off the channel, with no call still
    // open, before the keychain goes out of scope.
    engine::MethodHandler handler()
    {
        return [this](const engine::MethodCall &call) -> QCoro::Task<Json> {
            calls << call.method;
            // Counted before the wait below, so a second call arriving meanwhile would raise the
            // maximum to 2.
            mostInFlight = std::max(mostInFlight, ++inFlight);
            // Waits at least once even when hold is false, which gives overlapping calls the
            // chance to show; while hold is set, it checks again every 2 ms.
            do
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            while (hold);
            // Comes before the throw, so a refused call also counts as ended.
            --inFlight;
            if (!failWith.empty())
                throw engine::PlatformException(failWith, "no keychain here");
            // A call such as deleteAll need not carry a key, so anything but an object gives an
            // empty one.
            const std::string key = call.arguments.is_object() ? call.arguments.value("key", std::string()) : std::string();
            if (call.method == QLatin1String("write"))
                values[key] = call.arguments.value("value", std::string());
            else if (call.method == QLatin1String("deleteAll"))
                values.clear();
            else if (call.method == QLatin1String("read"))
                co_return values.count(key) ? Json(values[key]) : Json();
            co_return Json();
        };
    }
};

// Issues six calls before waiting for the first. QCoro tasks start running when they are created,
// so the writes and the read compete, and the read finds "value-4" only if the store keeps their
// order.
QCoro::Task<std::optional<QString>> writeFiveThenRead(SecureStore &store)
{
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 5; ++i)
        writes.push_back(store.write(QStringLiteral("key-%1").arg(i), QStringLiteral("value-%1").arg(i)));
    auto read = store.read(QStringLiteral("key-4"));
    // Every write is awaited before the read, so an error in one of them reaches the test.
    for (auto &write : writes)
        co_await write;
    co_return co_await read;
}

} // namespace

class TestSecureStore : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    // Runs after each test function, also after one that failed. The ManualScheduler is local to
    // its test, so a pointer left here would outlive it.
    void cleanup() { app::Scheduler::setCurrent(nullptr); }

    void callsReachTheKeychainOneAtATimeInOrder()
    {
        FakeKeychain keychain;
        const QString channel = QStringLiteral("test/keychain");
        engine::BinaryMessenger::instance().setMethodHandler(channel, keychain.handler());
        SecureStore store(channel);

        QCOMPARE(testing::await(writeFiveThenRead(store)), std::optional<QString>(QStringLiteral("value-4")));
        QCOMPARE(keychain.mostInFlight, 1);
        QCOMPARE(keychain.values.size(), size_t(5));
        QCOMPARE(keychain.calls, (QStringList{"write", "write", "write", "write", "write", "read"}));
        testing::await(store.deleteAll());
        QVERIFY(keychain.values.empty());
        QCOMPARE(testing::await(store.read(QStringLiteral("key-1"))), std::nullopt);
        QVERIFY(!store.isMemoryOnly());
        engine::BinaryMessenger::instance().removeMethodHandler(channel);
    }

    void withoutAKeychainValuesLiveInMemoryAndTheLogSaysSoOnce_data()
    {
        QTest::addColumn<bool>("pluginPresent");
        QTest::newRow("plug-in says unavailable") << true;
        QTest::newRow("no plug-in") << false;
    }

    void withoutAKeychainValuesLiveInMemoryAndTheLogSaysSoOnce()
    {
        QFETCH(bool, pluginPresent);
        FakeKeychain keychain;
        keychain.failWith = "unavailable";
        const QString channel = QStringLiteral("test/no-keychain");
        // Without a handler the channel has nobody to answer, which the store must treat like the
        // "unavailable" refusal.
        if (pluginPresent)
            engine::BinaryMessenger::instance().setMethodHandler(channel, keychain.handler());
        SecureStore store(channel);
        testing::LogCapture log;

        QCOMPARE(testing::await(writeFiveThenRead(store)), std::optional<QString>(QStringLiteral("value-4")));
        QVERIFY(store.isMemoryOnly());
        // Six calls are made, but the first refusal switches the store to memory and the five
        // waiting behind it are answered there.
        QCOMPARE(keychain.calls.size(), pluginPresent ? 1 : 0); // the queued calls never reach the channel
        QCOMPARE(log.lines.filter(QStringLiteral("[SecureStore]")).size(), 1);
        // Deleting has to work on the values in memory too, or a signed-out session would stay
        // readable for the rest of the run.
        testing::await(store.deleteAll());
        QCOMPARE(testing::await(store.read(QStringLiteral("key-4"))), std::nullopt);
        engine::BinaryMessenger::instance().removeMethodHandler(channel);
    }

    // A keychain that was not ready at the first call (its daemon still unlocking as the machine starts, its
    // keyring locked and the prompt dismissed, or the prompt left unanswered) is asked again once 30 s have
    // passed: what it held all along reads as it is, and what the run kept in memory moves into it. One
    // that still refuses leaves the values in memory, and the log says so once.
    void aKeychainThatWasNotReadyIsAskedAgainLater_data()
    {
        QTest::addColumn<QString>("refusal"); // the plug-in's error code; none: the call never ends
        QTest::addColumn<bool>("readyLater");
        // Three kinds of refusal, each with a keychain that recovers and one that does not: six
        // rows. The empty text stands for a call that is held open.
        for (const char *refusal : {"unavailable", "locked", ""}) {
            const char *name = *refusal ? refusal : "prompt unanswered";
            QTest::addRow("%s, ready later", name) << QString::fromLatin1(refusal) << true;
            QTest::addRow("%s, still not ready", name) << QString::fromLatin1(refusal) << false;
        }
    }
    void aKeychainThatWasNotReadyIsAskedAgainLater()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, readyLater);
        app::ManualScheduler clock;
        // Installed before the store is created and used, so its time limit and its waiting period
        // follow this clock.
        app::Scheduler::setCurrent(&clock);
        FakeKeychain keychain;
        keychain.values["session"] = "s0"; // the last run's
        keychain.failWith = refusal.toStdString();
        keychain.hold = refusal.isEmpty();
        const QString channel = QStringLiteral("test/late-keychain");
        engine::BinaryMessenger::instance().setMethodHandler(channel, keychain.handler());
        // Runs on every way out, including a failed QCOMPARE, which returns early. A held call
        // still uses the keychain, so it is released and has to end before that object is
        // destroyed.
        const auto letGo = qScopeGuard([&] {
            keychain.hold = false;
            QTRY_COMPARE(keychain.inFlight, 0);
            engine::BinaryMessenger::instance().removeMethodHandler(channel);
        });
        SecureStore store(channel);
        testing::LogCapture log;
        // A held call ends at the time limit.
        const auto settle = [&](QCoro::Task<std::optional<QString>> call) {
            // The call has already started when it is passed in, so moving the clock here ends it
            // at its limit. Without this, await() would wait for a held call that does not return.
            if (keychain.hold)
                clock.advance(SecureStore::kCallLimitMs);
            return testing::await(std::move(call));
        };

        QCOMPARE(settle(store.read(QStringLiteral("session"))), std::nullopt);
        QVERIFY(store.isMemoryOnly());
        QVERIFY(!store.isComplete()); // not read is not absent
        // Awaited without settle(): within the waiting period a write goes to memory at once and
        // must not depend on a keychain that may be holding calls.
        testing::await(store.write(QStringLiteral("refresh"), QStringLiteral("r1")));
        if (readyLater) {
            keychain.failWith.clear();
            keychain.hold = false;
        }
        // The waiting period runs from the end of the failed call. A held call has already used up
        // kCallLimitMs on this clock, and one millisecond before kRetryAfterMs the store must
        // still not ask.
        clock.advance(SecureStore::kRetryAfterMs - 1);
        testing::await(store.write(QStringLiteral("user"), QStringLiteral("u1")));
        QCOMPARE(keychain.calls.size(), 1); // too soon to ask again
        clock.advance(1);

        // This read is the first call after the waiting period, so it triggers the new attempt. In
        // the rows that stay refused, the value remains unknown, though the keychain has had "s0"
        // all along.
        QCOMPARE(settle(store.read(QStringLiteral("session"))),
                 readyLater ? std::optional<QString>(QStringLiteral("s0")) : std::nullopt);
        QCOMPARE(store.isMemoryOnly(), !readyLater);
        // The values kept in memory join "session" and do not replace it: "refresh" was written
        // before the keychain recovered, "user" after, and both must arrive.
        if (readyLater)
            QCOMPARE(keychain.values, (std::map<std::string, std::string>{{"refresh", "r1"}, {"session", "s0"}, {"user", "u1"}}));
        else
            QCOMPARE(keychain.values, (std::map<std::string, std::string>{{"session", "s0"}}));
        // Holds in both cases: from the keychain after the move, from memory otherwise. After a
        // second refusal the waiting period starts anew, so no held call gets in the way here.
        QCOMPARE(testing::await(store.read(QStringLiteral("refresh"))), std::optional<QString>(QStringLiteral("r1")));
        QCOMPARE(log.lines.filter(QStringLiteral("[SecureStore] system keychain not ready")).size(), 1);
    }

    // A sign-out made while the keychain is away is remembered: once it answers, the sign-out reaches it
    // before the values written since, so nothing of the old session comes back.
    void aSignOutWhileTheKeychainIsAwayReachesItFirst()
    {
        app::ManualScheduler clock;
        app::Scheduler::setCurrent(&clock);
        FakeKeychain keychain;
        // Left by an earlier session; neither value may be readable after the sign-out.
        keychain.values = {{"access_token", "old"}, {"vault_auth_password", "old-password"}};
        keychain.failWith = "locked";
        const QString channel = QStringLiteral("test/away-keychain");
        engine::BinaryMessenger::instance().setMethodHandler(channel, keychain.handler());
        SecureStore store(channel);

        // This write meets the refusal and puts the store into memory mode. The value "kept" is
        // dropped by the sign-out in the next line and must not reach the keychain later.
        testing::await(store.write(QStringLiteral("access_token"), QStringLiteral("kept")));
        testing::await(store.deleteAll());
        QVERIFY(store.isComplete()); // whatever the keychain holds is void now
        QCOMPARE(testing::await(store.read(QStringLiteral("vault_auth_password"))), std::nullopt);
        // Written after the sign-out, so it has to survive the deletion that is still to be
        // carried out.
        testing::await(store.write(QStringLiteral("access_token"), QStringLiteral("new")));
        keychain.failWith.clear();
        clock.advance(SecureStore::kRetryAfterMs);

        QCOMPARE(testing::await(store.read(QStringLiteral("vault_auth_password"))), std::nullopt);
        QCOMPARE(keychain.values, (std::map<std::string, std::string>{{"access_token", "new"}}));
        // The first "write" is the refused one. After the waiting period the pending deletion goes
        // first, then the new token, then the read that set it off; with the deletion after the
        // write, the new token would be lost.
        QCOMPARE(keychain.calls, (QStringList{"write", "deleteAll", "write", "read"}));
        QVERIFY(!store.isMemoryOnly());
        QVERIFY(!store.isWipePending());
        engine::BinaryMessenger::instance().removeMethodHandler(channel);
    }

    void otherKeychainErrorsReachTheCaller()
    {
        FakeKeychain keychain;
        keychain.failWith = "keychain_error";
        const QString channel = QStringLiteral("test/broken-keychain");
        engine::BinaryMessenger::instance().setMethodHandler(channel, keychain.handler());
        SecureStore store(channel);
        // Any code other than the refusals above is passed on. Falling back to memory here would
        // make a failed read look like a missing value.
        QVERIFY_THROWS_EXCEPTION(engine::PlatformException, testing::await(store.read(QStringLiteral("k"))));
        QVERIFY(!store.isMemoryOnly());
        engine::BinaryMessenger::instance().removeMethodHandler(channel);
    }

    void noSecretIsWrittenToDiskWithoutAKeychain()
    {
        // The process-wide store, with no plug-in registered in tests.
        qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", _dir.filePath(QStringLiteral("config")).toUtf8());
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        Json session = Json::object();
        // Every secret in this test begins with "secret-", so one search of each file finds any of
        // them.
        session["access_token"] = "secret-access-token";
        session["refresh_token"] = "secret-refresh-token";
        session["user"] = Json{{"id", "user-1"}};
        testing::await(app::StorageService::saveSession(session));
        testing::await(app::StorageService::saveCredentials(QStringLiteral("owner@plattera.test"), QStringLiteral("secret-password")));
        testing::await(app::StorageService::saveBrandId(QStringLiteral("brand-1")));
        // Makes sure the fallback is really in use; with a working keychain the search below would
        // prove nothing about it.
        QVERIFY(SecureStore::instance().isMemoryOnly());
        QCOMPARE(testing::await(app::StorageService::getStoredAccessToken()), std::optional<QString>(QStringLiteral("secret-access-token")));

        QVERIFY(app::PreferencesStore::instance().flush()); // what is on disk, not what is on its way
        // Hidden files and subfolders are included, so a value stored under a dot name or in the
        // data and config folders is found as well.
        QDirIterator files(_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int checked = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains("secret-"), qPrintable(file.fileName()));
            ++checked;
        }
        QVERIFY(checked > 0); // the start-up flags were written
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
