/*
 * Lets a test drive the sales screen's state without a window. StateFixture starts the server once
 * in initTestCase, and init gives each case a new database folder, a reset store and a fresh
 * sign-in; start then builds a state on a ScriptedView, which notes each dialog and answers it
 * from its fields. cleanup lets the server fall quiet before the database goes, so the calls must
 * come in that order.
 */
#pragma once

// A sales screen state started against the in-process devserver on a temporary database, with dialog
// answers scripted by the test.
#include "tests/pos/recording_auto_print_queue.h"
#include "app/core/preferences_store.h"
#include "app/pos/pos_screen_state.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace posfixture {

inline const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca"); // the demo owner's store
inline const QString kOtherStore = QStringLiteral("9b1a7c52-0000-4000-8000-00000000000b");
inline const char *const kOwnerId = "d37cdcf8-3296-5c2e-8b22-9831cb4d597c";
inline const char *const kAmericano = "d677b3a2-de46-5516-ae55-5e1d9844a3fc";
inline const char *const kLatte = "3febba66-77d8-54e7-97d2-7cd8f9634707";

class ScriptedView : public app::pos::PosScreenView {
public:
    // Answers all four confirm dialogs. Set the answers before the action under test: the dialogs
    // reply without waiting.
    bool confirmAnswer = true;
    std::optional<int> holdChoice;
    std::optional<int> pickBill;  // position in the bill list
    std::optional<int> pickTable; // position in the candidates
    QStringList toasts;
    QStringList banners;
    // Runs parallel to banners: the same position belongs to the same notification.
    QList<char16_t> bannerIcons;
    QStringList asked; // the dialogs opened, by name
    Json lastBills;
    Json lastCandidates;

    void showPosToast(const QString &message, bool) override { toasts << message; }
    void showTopNotification(quint32, char16_t icon, const QString &message) override
    {
        banners << message;
        bannerIcons << icon;
    }
    QCoro::Task<bool> confirmCancelOrder() override
    {
        asked << QStringLiteral("cancelOrder");
        co_return confirmAnswer;
    }
    QCoro::Task<bool> confirmCancelTableItem(QString) override
    {
        asked << QStringLiteral("cancelTableItem");
        co_return confirmAnswer;
    }
    QCoro::Task<bool> confirmRemoveWalkInItem(QString name) override
    {
        asked << QStringLiteral("removeWalkIn:") + name;
        co_return confirmAnswer;
    }
    QCoro::Task<bool> confirmDeletePausedBill(QString) override
    {
        asked << QStringLiteral("deleteBill");
        co_return confirmAnswer;
    }
    QCoro::Task<std::optional<int>> askHeldBillAction(int count, QString) override
    {
        asked << QStringLiteral("holdChoice:%1").arg(count);
        co_return holdChoice;
    }
    QCoro::Task<std::optional<Json>> showPausedBillList(Json bills, bool merge,
                                                        std::function<QCoro::Task<bool>(Json)>) override
    {
        asked << (merge ? QStringLiteral("billList:merge") : QStringLiteral("billList:recall"));
        lastBills = bills;
        // No pick, or one past the end, closes the list without a choice: position 2 of two bills
        // gives nullopt. A negative position turns into a huge size_t and ends the same way.
        if (!pickBill || size_t(*pickBill) >= bills.size())
            co_return std::nullopt;
        co_return bills[size_t(*pickBill)];
    }
    QCoro::Task<std::optional<Json>> showTableActionDialog(QString action, Json candidates) override
    {
        asked << QStringLiteral("tables:") + action;
        lastCandidates = candidates;
        if (!pickTable || size_t(*pickTable) >= candidates.size())
            co_return std::nullopt;
        co_return candidates[size_t(*pickTable)];
    }
};

// initTestCase/init/cleanup of a test class that drives a started state.
class StateFixture {
public:
    QTemporaryDir prefs;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<dbtest::DatabaseFolder> folder;
    pos_test::RecordingAutoPrintQueue queue;

    void initTestCase()
    {
        // Must come before init: it moves the standard paths to test locations, and init deletes
        // the app data folder found through them.
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(prefs.filePath(QStringLiteral("prefs.json")));
        server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", server->baseUrl().toString().toUtf8());
        qunsetenv("PLATTERA_REALTIME_HOST");
        // Hands over the address of a member, so the fixture has to outlive its time as current
        // queue; TillScreen sets it back to nullptr at the end.
        app::AutoPrintQueue::setCurrent(&queue);
    }

    void init()
    {
        folder = std::make_unique<dbtest::DatabaseFolder>();
        server->resetStore();
        testing::await(testing::signInDemoOwner(server->baseUrl(), kStore));
        // Comes after the sign-in, so that its requests do not show up among those a case counts.
        server->clearRequests();
        server->clearScripts();
        queue.clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    }

    void cleanup()
    {
        // Work a case left running (a refetch after a cancellation) ends here, not in the next case's
        // session, whose reset store would refuse its token and sign the terminal out.
        for (int quiet = 0, seen = -1, round = 0; quiet < 2 && round < 30; ++round) {
            QTest::qWait(100);
            const int now = int(server->requests().size());
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        folder.reset();
    }

    std::unique_ptr<app::pos::PosScreenState> start(ScriptedView *view)
    {
        auto state = std::make_unique<app::pos::PosScreenState>(kStore);
        // The view is set first so that it is there for whatever start-up shows. It is a plain
        // pointer owned by the test and should outlive the state.
        state->setView(view);
        state->start();
        // Aborts the run on a timeout, since QVERIFY cannot be used in a function that returns a
        // value.
        if (!QTest::qWaitFor([&] { return state->isInitialised(); }, int(testing::detail::awaitLimit().count())))
            qFatal("the screen state did not finish its start-up");
        return state;
    }
};

inline Json productById(const Json &products, const std::string &id)
{
    for (const Json &product : products)
        if (product.value("id", std::string()) == id)
            return product;
    // No match gives a null Json, which callers can test with is_null().
    return Json();
}

// The keys of a map, in order.
inline QStringList keysOf(const Json &map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace posfixture
