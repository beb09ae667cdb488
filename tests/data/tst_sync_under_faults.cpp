/*
 * Runs the sync worker for forty rounds while a proxy between the app and the dev server injects
 * failures. Sign-in happens with the faults off, then they are switched on; each round queues up
 * to three sales, may wipe tokens on the server or move the clock, runs the worker once and checks
 * that the session survived. At the end the faults stop, the queue is drained and the sales in the
 * server's store are counted by order id. One random generator drives both the rounds and the
 * proxy.
 */
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/data/sync_manager.h"
#include "app/session/storage_service.h"
#include "tests/data/db_test_support.h"
#include "tests/data/fault_proxy.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <map>
#include <random>

using app::DatabaseHelper;
using app::StorageService;
using app::SyncManager;
using testing::FaultProxy;
using namespace dbtest;

namespace {

using testing::kDemoStoreId;

// The store id sits in three parts of a sale, under brand_id or brandId, so the three are set
// together to name the store that the test signs in to. Waiting for the save keeps it ahead of the
// next worker run.
void queueDemoSale(const std::string &orderId)
{
    Sale sale = makeSale(orderId, 2);
    sale.order["brand_id"] = kDemoStoreId;
    sale.payment["brand_id"] = kDemoStoreId;
    sale.sync["brandId"] = kDemoStoreId;
    app::PaymentRepository repository(DatabaseHelper::instance());
    testing::await(repository.savePaymentToLocal(sale.items, sale.order, sale.payment, sale.sync));
}

// With faults on a failed run is expected, so its exception becomes false instead of ending the
// test. A new SyncManager per run means that nothing held in the manager object carries over to
// the next.
bool workerRunSucceeded()
{
    SyncManager manager(DatabaseHelper::instance());
    try {
        testing::await(manager.runSyncWorker());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

// The sync queue end to end, through a proxy that fails the way real back ends do, while the back end
// takes away access and refresh tokens: every sale arrives once, and nobody has to sign in again.
class TestSyncUnderFaults : public QObject {
    Q_OBJECT

private slots:
    void everySaleArrivesOnceWithoutSigningInAgain()
    {
        QTemporaryDir prefs;
        app::PreferencesStore::instance().setFilePath(prefs.filePath(QStringLiteral("prefs.json")));
        DatabaseFolder folder;
        const auto server = testing::startDevServer();
        // A plain run uses seed 28; setting the variable tries another sequence, and a value that
        // is no integer reads as 0.
        const unsigned seed =
            qEnvironmentVariableIsSet("PLATTERA_FUZZ_SEED") ? qEnvironmentVariableIntValue("PLATTERA_FUZZ_SEED") : 28u;
        std::mt19937 random(seed);
        // The proxy's callback holds this flag and the generator by reference, so flipping the
        // flag works at once; both are declared before the proxy and outlive it.
        bool faultsOn = true;
        FaultProxy proxy(server->baseUrl(), [&](const QByteArray &, const QByteArray &path) {
            using F = FaultProxy::Fault;
            static const F faults[] = {F::Status500, F::Status502, F::Status503, F::Status429,
                                       F::Html200,   F::Drop,      F::LoseAnswer};
            const bool watched = path == "/pos/sync" || path == "/auth/refresh" || path == "/login";
            // Draws 0 to 99 and passes the request on from 35 up, so about 35 in 100 watched
            // requests fail. With faults off or on another path the check stops early and no
            // number is drawn.
            if (!faultsOn || !watched || std::uniform_int_distribution<int>(0, 99)(random) >= 35)
                return F::None;
            return faults[std::uniform_int_distribution<int>(0, 6)(random)];
        });
        QVERIFY(proxy.listen());
        qputenv("PLATTERA_API_BASE_URL", proxy.baseUrl().toString().toUtf8());
        // Sign-in goes through the proxy as well, and /login is a watched path.
        faultsOn = false;
        testing::await(testing::signInDemoOwner(proxy.baseUrl(), QString::fromStdString(kDemoStoreId)));
        testing::await(
            StorageService::saveCredentials(QStringLiteral("owner@plattera.test"), QStringLiteral("plattera1234")));
        faultsOn = true;

        std::vector<std::string> sold;
        int failedRuns = 0;
        for (int round = 0; round < 40; ++round) {
            for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i) {
                sold.push_back("sale-" + std::to_string(sold.size()));
                queueDemoSale(sold.back());
            }
            // Token churn: the back end drops the access tokens, sometimes the refresh tokens too, and
            // sometimes the terminal's clock says the token is about to expire.
            const int churn = std::uniform_int_distribution<int>(0, 9)(random);
            Json &auth = server->store()["auth"];
            // One draw decides the round: 0 wipes both token lists, 1 and 2 the access tokens
            // alone, 3 to 8 nothing, and 9 moves the clock an hour ahead for this worker run.
            if (churn < 3)
                auth["access_tokens"] = Json::object();
            if (churn < 1)
                auth["refresh_tokens"] = Json::object();
            if (churn == 9)
                StorageService::setClock([] { return QDateTime::currentMSecsSinceEpoch() + 3600 * 1000; });
            failedRuns += workerRunSucceeded() ? 0 : 1;
            StorageService::setClock({});
            QVERIFY2(testing::await(StorageService::getStartupSessionState()).signedIn, "signed out during the faults");
        }

        // The back end recovers: the queue drains within a few runs.
        faultsOn = false;
        for (int run = 0; run < 3 && count("sync_queue") > 0; ++run)
            workerRunSucceeded();
        QCOMPARE(count("sync_queue"), 0);
        QCOMPARE(testing::await(StorageService::getBrandId()), QString::fromStdString(kDemoStoreId));

        std::map<std::string, int> arrived;
        for (const Json &sale : server->store()["synced"]["sales"])
            ++arrived[sale["newOrderData"]["id"].get<std::string>()];
        // Compared before the loop below, because looking up a missing id there would insert it
        // with a count of 0 and change the size.
        QCOMPARE(arrived.size(), sold.size());
        for (const std::string &id : sold)
            QVERIFY2(arrived[id] == 1, id.c_str());
        // One sign-in only: the test's own; the rest were silent re-logins with the saved login.
        qInfo("seed %u: %zu sales, %d runs with failures, %lld silent re-logins, faults used: %d", seed, sold.size(),
              failedRuns, qlonglong(server->requestsTo(QStringLiteral("POST"), QStringLiteral("/login")).size() - 1),
              int(proxy.counts().size()));
        // If no run had failed, the faults would not have reached the worker and the checks above
        // would prove little.
        QVERIFY(failedRuns > 0);
        qunsetenv("PLATTERA_API_BASE_URL");
    }
};

PLATTERA_TEST_MAIN(TestSyncUnderFaults)
#include "tst_sync_under_faults.moc"
