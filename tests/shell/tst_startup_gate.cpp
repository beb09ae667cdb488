#include "app/kit/app_overlay.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/navigator.h"
#include "app/kit/toast_card.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/kit/kelvaro_navigation_loader.h"
#include "app/onboarding/onboarding_wizard_screen.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_state.h"
#include "app/routes.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/shell/pending_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/shell/startup/app_status_gate.h"
#include "app/shell/brand_route_pages.h"
#include "app/shell/startup/maintenance_screen.h"
#include "app/shell/startup/startup_error.h"
#include "app/shell/startup/startup_gate.h"
#include "app/shell/startup/startup_splash.h"
#include "app/shell/startup/update_screen.h"
#include "app/core/manual_scheduler.h"
#include "app/core/open_payment.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/data/database_recovery.h"
#include "app/data/sqlite_worker.h"
#include "app/data/sync_manager.h"
#include "app/session/secure_store.h"
#include "app/session/storage_service.h"
#include "app/session/system_status_service.h"
#include "tests/data/db_test_support.h"
#include "tests/session/session_test_support.h"
#include "tests/shell/recording_steps.h"
#include "tests/support/keychain_stand_in.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/wait_until.h"
#include "tests/support/test_support.h"
#include "app/session/http_request.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace app;
using testing::startedServices;

namespace {

const QString kDemoBrand = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

// The screen the start-up ended on: the status gate's screen, or the start-up gate's first screen.
QWidget *shown(AppStatusGate &gate)
{
    auto *startup = qobject_cast<StartupGate *>(gate.content());
    return startup ? startup->content() : gate.content();
}

template <typename T> T *shownAs(AppStatusGate &gate)
{
    return qobject_cast<T *>(shown(gate));
}

QString pendingRoute(QWidget *screen)
{
    if (auto *pos = qobject_cast<app::pos::PosScreen *>(screen))
        return QStringLiteral("/pos ") + pos->state()->brandId();
    if (auto *wizard = qobject_cast<app::OnboardingWizardScreen *>(screen))
        return QStringLiteral("/onboarding ") + wizard->brandId();
    if (auto *settings = qobject_cast<app::store::StoreSettingsScreen *>(screen))
        return QStringLiteral("/settings ") + settings->brandId();
    auto *pending = qobject_cast<PendingScreen *>(screen);
    return pending ? pending->property("route").toString() + QLatin1Char(' ') + pending->property("brandId").toString()
                   : QString();
}

// The text of the damaged-data notice on screen, if one is.
QString noticeOnScreen()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("LocalDataNoticeText") && widget->isVisible())
            return qobject_cast<QLabel *>(widget)->text();
    return {};
}

// The cashier closes the notice on screen with its button.
void acknowledgeNotice()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("LocalDataNoticeOk") && widget->isVisible())
            qobject_cast<QPushButton *>(widget)->click();
}

// Counts the damaged-data notices opened while it lives, each dialog once.
class NoticeCounter : public QObject {
public:
    int opened = 0;
    NoticeCounter() { qApp->installEventFilter(this); }
    ~NoticeCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("LocalDataNotice") &&
            !watched->property("counted").toBool()) {
            watched->setProperty("counted", true);
            ++opened;
        }
        return false;
    }
};

// Holds the database worker from its creation until release() or its end (a failed test lets it go too):
// the jobs queued meanwhile wait behind it.
struct WorkerHold {
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    QCoro::Task<int> held = SqliteWorker::instance().run<int>([gate = gate] {
        gate->acquire();
        return 0;
    });
    ~WorkerHold() { release(); }
    void release() { gate->release(); }
};

// A till's database with `sales` unsynced sales, closed and then overwritten with garbage.
void damageTheDatabase(const dbtest::DatabaseFolder &folder, int sales)
{
    dbtest::queueSales(sales);
    testing::await(DatabaseHelper::instance().closeDatabase());
    QFile file(folder.databaseFile());
    QVERIFY(file.open(QIODevice::ReadWrite) && file.write(QByteArray(100, 'Z')) == 100);
}

void click(QWidget *root, const char *objectName)
{
    auto *button = root->findChild<QPushButton *>(QLatin1String(objectName));
    QVERIFY2(button, objectName);
    button->click();
}

// What the screen went through, in order: "stored" when a sale is stored, and the name of each maintenance
// or update screen as it is shown.
class Happenings : public QObject {
public:
    QStringList seen;
    Happenings() { qApp->installEventFilter(this); }
    ~Happenings() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show &&
            (qobject_cast<MaintenanceScreen *>(watched) || qobject_cast<UpdateScreen *>(watched)))
            seen << QString::fromLatin1(watched->metaObject()->className());
        return false;
    }
};

QCoro::Task<> saveAndTell(app::pos::PaymentSeams seams, Happenings *happenings, Json items, Json order, Json payment,
                          Json sync)
{
    co_await seams.save(std::move(items), std::move(order), std::move(payment), std::move(sync));
    happenings->seen << QStringLiteral("stored");
}

// The application's window around "/": a root with its overlay, the status gate filling it.
struct GateWindow {
    QWidget root;
    AppOverlay overlay{&root};
    AppStatusGate *gate = new AppStatusGate;

    GateWindow()
    {
        root.resize(1280, 720);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gate);
    }
    // What covers the screens: every shown overlay entry but a toast.
    QStringList covering() const
    {
        QStringList shown;
        for (OverlayEntry *entry : overlay.entries())
            if (entry->isVisible() && !qobject_cast<ToastCard *>(entry))
                shown << QString::fromLatin1(entry->metaObject()->className());
        return shown;
    }
};

} // namespace

// The start-up against the devserver: the first screen, the fast path, maintenance and updates.
class TestStartupGate : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<devserver::DevServer> _server;
    pos::PaymentSeams _realSeams;
    std::unique_ptr<testing::KeychainStandIn> _secrets;

    int versionChecks() const
    {
        return int(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/app-version")).size());
    }
    void setAppVersion(Json changes)
    {
        Json &settings = _server->store()["app_version"];
        settings = Json{{"maintenance_mode", false}, {"windows_min_version", "2.0.5"}};
        settings.update(changes);
    }
    // A walk-in cart a till kept, with its copy of the store's menu and settings: the next till comes up
    // with it, ready to be paid.
    void keepAWalkInCart()
    {
        pos::PosScreenState till(kDemoBrand);
        till.start();
        QVERIFY(testing::waitUntil([&] { return till.isInitialised(); }, "the till's start"));
        const auto americano = std::find_if(till._products.begin(), till._products.end(), [](const Json &product) {
            return product.value("id", std::string()) == "d677b3a2-de46-5516-ae55-5e1d9844a3fc";
        });
        QVERIFY(americano != till._products.end());
        testing::await(till._addToCart(*americano, QStringLiteral("normal"), std::nullopt));
        QVERIFY(testing::waitUntil([] { return dbtest::count("order_items") > 0; }, "the cart's draft"));
    }
    void signInAsTheDemoOwner()
    {
        LoginPageState page(AuthStep::login);
        page._emailController.setText(QStringLiteral("owner@plattera.test"));
        page._passwordController.setText(QStringLiteral("plattera1234"));
        testing::await(page._submit());
        QCOMPARE(testing::await(StorageService::getBrandId()), kDemoBrand);
    }

private slots:
    void init()
    {
        // A till of the case before may still be sending its sales: they would leave the queue of this one.
        // Its key store stays until then: a read with none would put the secure store in memory, and 30 s
        // later (a busy machine) carry that case's values into this one's store.
        QTRY_COMPARE(app::httpRequestsInFlight(), 0);
        _secrets.reset();
        _secrets = std::make_unique<testing::KeychainStandIn>();
        SecureStore::instance().resetForTesting();
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("preferences.json")));
        PreferencesStore::instance().clear();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        StartupServices::setStepsForTesting(testing::recordingSteps());
        startedServices().clear();
        SystemStatusService::instance().resetForTesting();
    }

    void initTestCase() { _realSeams = pos::PosScreenState::paymentSeams(); }

    void cleanup()
    {
        pos::PosScreenState::paymentSeams() = _realSeams;
        SyncManager::stopGlobalAutoSync();
        StartupServices::setStepsForTesting({});
        Navigator::setRoot(nullptr);
    }

    // Started signed in, the till lives inside the start-up gate at "/". The drawer comes back to that till
    // from another page and never builds a second one; maintenance taking the gate's place ends it.
    void theTillInsideTheGateIsTheOneTill()
    {
        signInAsTheDemoOwner();
        QWidget root;
        root.resize(1280, 720);
        AppOverlay overlay{&root};
        int built = 0;
        Navigator navigator{[&built](const RouteSettings &settings) -> QWidget * {
            ++built;
            if (settings.name == QLatin1String("/"))
                return new AppStatusGate;
            auto *page = new QLabel(settings.name);
            page->setObjectName(settings.name);
            return page;
        }, &root};
        navigator.resize(root.size());
        Navigator::setRoot(&navigator);
        root.show();
        navigator.pushNamed(QStringLiteral("/"));
        auto *gate = qobject_cast<AppStatusGate *>(navigator.currentPage());
        QTRY_VERIFY(shownAs<pos::PosScreen>(*gate));
        QPointer<QWidget> till = shown(*gate);
        QCOMPARE(navigator.currentRoute().name, QStringLiteral("/pos"));

        for (const char *chosen : {"kitchen", "pos"}) {
            AppSidebar *drawer = AppSidebar::openDrawer(navigator.currentPage(), QStringLiteral("other"));
            drawer->findChild<QAbstractButton *>(QStringLiteral("DrawerEntry_") + QLatin1String(chosen))->click();
        }
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(built, 2); // the gate and the kitchen
        QCOMPARE(navigator.currentPage(), gate);
        QCOMPARE(shown(*gate), till.data());

        SystemStatusService::instance()._applySettings(Json{{"maintenance_mode", true}});
        QVERIFY(shownAs<MaintenanceScreen>(*gate));
        QCOMPARE(navigator.currentRoute().name, QStringLiteral("/"));
    }

    void firstStartOpensTheLoginPageAndRemembersTheSession()
    {
        AppStatusGate gate;
        gate.show();
        QVERIFY(qobject_cast<StartupSplash *>(shown(gate)));
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        QCOMPARE(shownAs<LoginPage>(gate)->state()->_step, AuthStep::login);
        QVERIFY(_secrets->reads() > 0); // the first start had to look
        QCOMPARE(PreferencesStore::instance().getBool(QStringLiteral("startup_session_known")), std::optional(true));
        QCOMPARE(PreferencesStore::instance().getBool(QStringLiteral("startup_signed_in")), std::optional(false));
        QCOMPARE(startedServices(), (QStringList{"env", "firebase", "push"}));
        QTRY_COMPARE(versionChecks(), 1);
    }

    // The module's first frame is a splash; the gate goes on with that same loader, not a new one.
    void theSplashOnScreenIsTakenOverWhereItIs()
    {
        auto *onScreen = new StartupSplash;
        onScreen->show();
        auto *loading = onScreen->findChild<KelvaroLoading *>();
        QTRY_VERIFY(loading->progress() > 0.02);
        const double reached = loading->progress();
        StartupSplash::setFirstFrameSplash(onScreen);
        AppStatusGate gate;
        gate.show();
        QCOMPARE(shown(gate), onScreen);
        QVERIFY(loading->progress() >= reached);
        QVERIFY(onScreen->isVisible());
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        AppStatusGate second;
        QVERIFY(qobject_cast<StartupSplash *>(shown(second)) && shown(second) != onScreen);
    }

    void restartAfterSignInDecidesWithoutTheSecureStore()
    {
        signInAsTheDemoOwner();
        startedServices().clear();
        _secrets->clearCalls();
        _secrets->holdReads(); // nothing the gate decides may wait for these

        AppStatusGate gate;
        gate.show();
        QTRY_COMPARE(pendingRoute(shown(gate)), QStringLiteral("/pos ") + kDemoBrand);
        QCOMPARE(startedServices(), (QStringList{"env", "firebase", "push", "print queue " + kDemoBrand,
                                                 "keep-alive " + kDemoBrand, "auto-sync"}));
        QVERIFY(_secrets->heldReads() > 0); // the early token refresh is still waiting for its read
        _secrets->releaseReads();
        QTRY_COMPARE(_secrets->heldReads(), 0);
        // The refresh goes on reading the store: it ends here, not in the next case's gap without a store.
        testing::await(StorageService::getToken());
    }

    // Signed in on a machine without a keychain: the session lived in memory and is gone after a restart.
    void aSessionKeptInMemoryOnlyLeadsToTheLoginPage()
    {
        signInAsTheDemoOwner();
        PreferencesStore::instance().setBool(QStringLiteral("startup_session_in_memory_only"), true);
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<LoginPage>(gate));
    }

    // A keyring locked at the start (its unlock prompt dismissed) is a keychain not ready: the till stays
    // and "signed out" is not stored; the keychain is asked again, and the next start opens on the till.
    void aKeychainLockedAtTheStartLeavesTheTillSignedIn()
    {
        signInAsTheDemoOwner();
        app::ManualScheduler clock;
        Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { Scheduler::setCurrent(nullptr); });
        _secrets->setMode(testing::KeychainStandIn::Mode::locked);
        _secrets->clearCalls();
        testing::LogCapture log;
        {
            AppStatusGate gate;
            gate.show();
            QTRY_VERIFY(shownAs<pos::PosScreen>(gate));
            // The till's session check finds the keychain not ready, and stays.
            QTRY_VERIFY(!log.lines.filter(QStringLiteral("[POS] the keychain is not ready")).isEmpty());
            QVERIFY(_secrets->reads() > 0);
            QVERIFY(log.lines.filter(QStringLiteral("[POS] no session")).isEmpty());
            const StartupSessionState state = testing::await(StorageService::getStartupSessionState());
            QVERIFY(state.signedIn && state.restorable);

            _secrets->setMode(testing::KeychainStandIn::Mode::answers); // unlocked
            clock.advance(SecureStore::kRetryAfterMs);
            QVERIFY(!testing::await(StorageService::getStoredAccessToken()).value_or(QString()).isEmpty());
            QVERIFY(!SecureStore::instance().isMemoryOnly());
        }
        AppStatusGate restarted;
        restarted.show();
        QTRY_COMPARE(pendingRoute(shown(restarted)), QStringLiteral("/pos ") + kDemoBrand);
    }

    // Without a start-up state (a first start after an update), a locked keychain leads to the login page
    // and stores nothing: the next start reads the keychain again.
    void aKeychainLockedOnAStartWithoutAStateStoresNone()
    {
        signInAsTheDemoOwner();
        PreferencesStore::instance().clear();
        app::ManualScheduler clock;
        Scheduler::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { Scheduler::setCurrent(nullptr); });
        _secrets->setMode(testing::KeychainStandIn::Mode::locked);
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        QVERIFY(!testing::await(StorageService::getStartupSessionState()).sessionKnown);

        _secrets->setMode(testing::KeychainStandIn::Mode::answers); // the store answers again before the next case
        clock.advance(SecureStore::kRetryAfterMs);
        QVERIFY(!testing::await(StorageService::getStoredAccessToken()).value_or(QString()).isEmpty());
    }

    void aStoreNotSetUpOpensTheWizard()
    {
        signInAsTheDemoOwner();
        testing::await(StorageService::setOnboardingCompleted(kDemoBrand, false));
        AppStatusGate gate;
        gate.show();
        QTRY_COMPARE(pendingRoute(shown(gate)), QStringLiteral("/onboarding ") + kDemoBrand);
    }

    void maintenanceTakesOverAndItsEndRunsTheWholeStartAgain()
    {
        setAppVersion(Json{{"maintenance_mode", true}, {"maintenance_message", "ปิดปรับปรุงถึง 10:00 น."}});
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<MaintenanceScreen>(gate));
        QVERIFY(gate.findChild<QLabel *>(QStringLiteral("StatusText"))->text().contains(QStringLiteral("10:00")));
        QCOMPARE(startedServices().count(QStringLiteral("env")), 1);

        click(&gate, "MaintenanceRetry"); // still in maintenance: nothing changes
        QTRY_COMPARE(versionChecks(), 2);
        QVERIFY(shownAs<MaintenanceScreen>(gate));

        setAppVersion(Json::object());
        click(&gate, "MaintenanceRetry");
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        QCOMPARE(startedServices().count(QStringLiteral("env")), 2); // bootstrap and services again
        QTRY_COMPARE(versionChecks(), 4);                            // and the gate's own check
    }

    // Signed in, the till is in use before the start-up's check has its answer. The answer asks for
    // maintenance or an update while the cashier takes a payment: the till stays until the payment ends;
    // its sale is stored and sent once, and only then the asked-for screen comes, with nothing of the till
    // over it. An optional update put off is asked again by the next start-up's own check: the same holds.
    void aLateStatusWaitsForThePaymentOnTheTill_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("method");
        for (const char *asked : {"maintenance", "a required update", "a put-off update asked again"})
            for (const char *method : {"cash", "promptpay"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(asked), QLatin1String(method))))
                    << QString::fromLatin1(asked) << QString::fromLatin1(method);
    }
    void aLateStatusWaitsForThePaymentOnTheTill()
    {
        QFETCH(QString, asked);
        QFETCH(QString, method);
        const bool maintenance = asked == QLatin1String("maintenance");
        const bool putOff = asked.contains(QLatin1String("put-off"));
        dbtest::DatabaseFolder folder;
        signInAsTheDemoOwner();
        keepAWalkInCart();
        Happenings happenings;
        pos::PosScreenState::paymentSeams().save = [real = _realSeams, &happenings](Json items, Json order,
                                                                                    Json payment, Json sync) {
            return saveAndTell(real, &happenings, std::move(items), std::move(order), std::move(payment),
                               std::move(sync));
        };
        pos::PosScreenState::paymentSeams().print = [](Json, QString) -> QCoro::Task<bool> { co_return true; };

        setAppVersion(maintenance ? Json{{"maintenance_mode", true}}
                                  : Json{{"windows_min_version", "2.0.10"}, {"force_update", !putOff}});
        devserver::Reply late =
            devserver::Reply::json(Json{{"success", true}, {"settings", _server->store()["app_version"]}});
        late.hold = std::make_shared<devserver::ReplyHold>();
        const std::shared_ptr<devserver::ReplyHold> answer = late.hold;
        GateWindow window;
        if (putOff) {
            // The first start's check finds the update at once; put off, the start-up runs again.
            window.root.show();
            QTRY_VERIFY(qobject_cast<UpdateScreen *>(window.gate->content()));
            _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), late);
            click(window.gate, "UpdateLater");
        } else {
            _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), late);
            window.root.show();
        }
        QPointer<pos::PosScreen> till;
        QVERIFY(testing::waitUntil(
            [&] {
                till = shownAs<pos::PosScreen>(*window.gate);
                return till && till->state()->_payableAmount() > 0;
            },
            "the till with the cart it kept"));
        QPointer<StartupGate> startup = qobject_cast<StartupGate *>(window.gate->content());
        till->state()->_paymentMethod = method;
        till->state()->_onMainPaymentClick();
        QPointer<QPushButton> confirm;
        QVERIFY(testing::waitUntil(
            [&] {
                confirm = window.root.findChild<QPushButton *>(
                    method == QLatin1String("cash") ? "CashExactButton" : "PromptPayConfirmButton");
                return confirm && confirm->isVisible() && confirm->isEnabled();
            },
            "the payment's dialog"));
        QVERIFY(testing::waitUntil([&] { return versionChecks() == (putOff ? 2 : 1); }, "the start-up's check"));
        happenings.seen.clear();

        answer->release();
        QVERIFY(testing::waitUntil(
            [&] {
                const SystemStatus &status = SystemStatusService::instance().status();
                if (!putOff)
                    return maintenance ? status.maintenance : status.updateRequired;
                return startup && startup->startupData() && startup->startupData()->updateRequired;
            },
            "the status answer"));
        QCOMPARE(shown(*window.gate), till.data());
        QVERIFY(confirm && confirm->isVisible());

        testing::PlatformMouse().click(confirm->mapToGlobal(confirm->rect().center()));
        QVERIFY(
            testing::waitUntil([&] { return !happenings.seen.isEmpty() && !till; }, "the screen after the payment"));
        QCOMPARE(happenings.seen,
                 (QStringList{QStringLiteral("stored"), maintenance ? QStringLiteral("app::MaintenanceScreen")
                                                                    : QStringLiteral("app::UpdateScreen")}));
        QVERIFY(maintenance ? bool(shownAs<MaintenanceScreen>(*window.gate))
                            : bool(shownAs<UpdateScreen>(*window.gate)));
        QVERIFY2(testing::waitUntil([&] { return window.covering().isEmpty(); }, "nothing over the new screen"),
                 qPrintable(window.covering().join(QStringLiteral(", "))));

        QCOMPARE(dbtest::count("pai_orders"), qint64(1));
        const Json orderId = dbtest::query("SELECT order_id FROM pai_orders").front()["order_id"];
        testing::await(SyncManager(DatabaseHelper::instance()).runSyncWorker());
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/pos/sync"));
        QCOMPARE(sent.size(), qsizetype(1));
        QCOMPARE(sent[0].json()["paiOrderData"]["order_id"], orderId);
    }

    // Status answers that come while a payment is open act once it has ended: once, as the latest says.
    void statusAnswersDuringAPaymentActOnceAsTheLatestSays()
    {
        // The start-up's own check gets no status: the status is the test's alone.
        _server->script(QStringLiteral("GET"), QStringLiteral("/app-version"), devserver::Reply::error(500, "down"));
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        const QPointer<QWidget> startup = gate.content();
        Happenings happenings;
        std::optional<OpenPayment> payment;
        payment.emplace();
        SystemStatusService::instance()._applySettings(Json{{"maintenance_mode", true}});
        SystemStatusService::instance()._applySettings(Json{{"windows_min_version", "3"}, {"force_update", true}});
        QCOMPARE(gate.content(), startup.data());

        payment.reset();
        QTRY_VERIFY(qobject_cast<UpdateScreen *>(gate.content()));
        QCOMPARE(happenings.seen, QStringList{QStringLiteral("app::UpdateScreen")});
    }

    void anOptionalUpdatePutOffOnBothViewsLeadsToTheFirstScreen()
    {
        setAppVersion(Json{{"windows_min_version", "2.0.10"}, {"windows_update_url", "https://plattera.test/dl"}});
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(qobject_cast<UpdateScreen *>(gate.content()));
        click(&gate, "UpdateLater");
        QCOMPARE(gate.dismissedVersion(), std::optional<QString>(QStringLiteral("2.0.10")));
        // The new start-up gate finds the same update and shows its own view of it.
        QTRY_VERIFY(shownAs<UpdateScreen>(gate) && qobject_cast<StartupGate *>(gate.content()));
        click(shown(gate), "UpdateLater");
        QTRY_VERIFY(shownAs<LoginPage>(gate));
    }

    void aForcedUpdateHasNoWayPast()
    {
        setAppVersion(Json{{"windows_min_version", "3"}, {"force_update", "true"}});
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(qobject_cast<UpdateScreen *>(gate.content()));
        QVERIFY(!gate.findChild<QPushButton *>(QStringLiteral("UpdateLater")));
    }

    void anUnreadableSessionShowsTheStartupError()
    {
        _secrets->setMode(testing::KeychainStandIn::Mode::readsFail);
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<StartupError>(gate));
        QVERIFY(
            gate.findChild<QLabel *>(QStringLiteral("StartupErrorMessage"))->text().contains(QStringLiteral("locked")));
    }

    // A damaged database is told whichever way the till starts. Signed in, the auto-sync opens the database
    // before the notice asks: the notice still gets what that open recovered.
    void aDamagedDatabaseIsToldWhicheverWayTheTillStarts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }
    void aDamagedDatabaseIsToldWhicheverWayTheTillStarts()
    {
        QFETCH(bool, signedIn);
        dbtest::DatabaseFolder folder;
            if (signedIn)
            signInAsTheDemoOwner();
        dbtest::queueSales(3);
        testing::await(DatabaseHelper::instance().closeDatabase());
        QFile file(folder.databaseFile());
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write(QByteArray(100, 'Z')) == 100);
        file.close();
        std::vector<StartupServices::Step> steps = testing::recordingSteps();
        for (StartupServices::Step &step : steps)
            if (step.id == StartupServices::StepId::autoSync)
                for (const StartupServices::Step &real : StartupServices::defaultSteps())
                    if (real.id == step.id)
                        step = real;
        StartupServices::setStepsForTesting(steps);

        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(!noticeOnScreen().isEmpty());
        QVERIFY2(noticeOnScreen().contains(QStringLiteral("กู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ 3 รายการ")),
                 qPrintable(noticeOnScreen()));
        QTRY_COMPARE(pendingRoute(shown(gate)).isEmpty(), !signedIn);
        acknowledgeNotice();
        QTRY_VERIFY(noticeOnScreen().isEmpty());
        // The auto-sync's run ends before its database goes.
        testing::await(SyncManager(DatabaseHelper::instance()).runSyncWorker());
    }

    // Maintenance answers while the check of the database is still running: the start-up gate that asked
    // for the notice is gone, and the notice is told over the maintenance screen, once, also when
    // maintenance ends and the start-up runs again.
    void aDamageNoticeIsToldOverMaintenanceOnce()
    {
        dbtest::DatabaseFolder folder;
        damageTheDatabase(folder, 2);
        setAppVersion(Json{{"maintenance_mode", true}});
        // The database worker waits until maintenance is on screen, so the check ends after it; a failure
        // on the way lets the worker go all the same.
        WorkerHold hold;
        NoticeCounter notices;
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(shownAs<MaintenanceScreen>(gate));
        hold.release();
        testing::await(std::move(hold.held));
        QTRY_VERIFY(noticeOnScreen().contains(QStringLiteral("กู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ 2 รายการ")));
        QVERIFY(shownAs<MaintenanceScreen>(gate));

        setAppVersion(Json::object());
        click(&gate, "MaintenanceRetry");
        QTRY_VERIFY(shownAs<LoginPage>(gate));
        acknowledgeNotice();
        QTRY_VERIFY(noticeOnScreen().isEmpty());
        QCOMPARE(notices.opened, 1);
        QCOMPARE(pendingLocalDataNotice(folder.path()), QString());
    }

    // The till is stopped right after the check moved the damaged file aside, before anything else of the
    // open: what the disk holds at that moment (taken on the database worker, with the preferences writer
    // held) is all the next start has. The notice is there, written by the check itself; the next start
    // tells it once, as one part: the file the check moved is not also taken for a lost one. Closed by the
    // cashier, it is not told again.
    void aDamageNoticeOutlivesAStopRightAfterTheCheck()
    {
        dbtest::DatabaseFolder folder;
        damageTheDatabase(folder, 3);
        QVERIFY(PreferencesStore::instance().flush());
        PreferencesStore::instance().holdWrites(true);
        auto writesGo = qScopeGuard([] { PreferencesStore::instance().holdWrites(false); });
        const QString preferencesFile = _dir.filePath(QStringLiteral("preferences.json"));

        WorkerHold hold;
        QCoro::Task<std::shared_ptr<Database>> open = DatabaseHelper::instance().database(); // its check waits
        QTemporaryDir disk;
        std::function<int()> snapshot = [from = folder.path(), to = disk.path(), preferencesFile] {
            for (const QFileInfo &file : QDir(from).entryInfoList(QDir::Files))
                QFile::copy(file.filePath(), QDir(to).filePath(file.fileName()));
            QFile::copy(preferencesFile, QDir(to).filePath(QStringLiteral("preferences.json")));
            return 0;
        };
        QCoro::Task<int> taken = SqliteWorker::instance().run<int>(std::move(snapshot)); // runs right after it
        hold.release();
        testing::await(std::move(hold.held));
        testing::await(std::move(taken));
        testing::await(std::move(open));
        const QString atTheStop = pendingLocalDataNotice(disk.path());
        QVERIFY2(atTheStop.startsWith(QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย")), qPrintable(atTheStop));

        // The stop: the disk as it was then.
        testing::await(DatabaseHelper::instance().closeDatabase());
        writesGo.dismiss();
        PreferencesStore::instance().holdWrites(false);
        PreferencesStore::instance().flush();
        for (const QFileInfo &file : QDir(folder.path()).entryInfoList(QDir::Files))
            QVERIFY(QFile::remove(file.filePath()));
        QVERIFY(QFile::remove(preferencesFile));
        for (const QFileInfo &file : QDir(disk.path()).entryInfoList(QDir::Files))
            QVERIFY(QFile::copy(file.filePath(), file.fileName() == QLatin1String("preferences.json")
                                                     ? preferencesFile
                                                     : QDir(folder.path()).filePath(file.fileName())));
        PreferencesStore::instance().reload();

        NoticeCounter notices;
        {
            AppStatusGate gate;
            gate.show();
            QTRY_VERIFY(!noticeOnScreen().isEmpty());
            QCOMPARE(noticeOnScreen(), atTheStop);
            QTRY_VERIFY(shownAs<LoginPage>(gate));
            acknowledgeNotice();
            QTRY_VERIFY(noticeOnScreen().isEmpty());
        }
        AppStatusGate again;
        again.show();
        QTRY_VERIFY(shownAs<LoginPage>(again));
        QCOMPARE(testing::await(checkLocalDataAtStart()), QString());
        QCOMPARE(notices.opened, 1);
    }

    // A database this till had opened that is now gone with its log, or emptied while the preferences that
    // said it had been opened are damaged too, lost its sales: that is told, not taken for a new till.
    void aLostDatabaseIsTold_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("removed with its log") << true << QStringList{QStringLiteral("ไม่พบฐานข้อมูลเดิมในเครื่อง")};
        QTest::newRow("emptied, preferences damaged")
            << false
            << QStringList{QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย ระบบเก็บไฟล์เดิมไว้เป็น"),
                           QStringLiteral("ไฟล์การตั้งค่าของเครื่องเสียหาย")};
    }
    void aLostDatabaseIsTold()
    {
        QFETCH(bool, removed);
        QFETCH(QStringList, told);
        dbtest::DatabaseFolder folder;
            dbtest::queueSales(2);
        testing::await(DatabaseHelper::instance().closeDatabase());
        const QString file = folder.databaseFile();
        if (removed) {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + suffix);
        } else {
            QVERIFY(QFile::resize(file, 0));
            QVERIFY(PreferencesStore::instance().flush());
            QFile preferences(_dir.filePath(QStringLiteral("preferences.json")));
            QVERIFY(preferences.open(QIODevice::WriteOnly) && preferences.write("{\"local_database") > 0);
            preferences.close();
            PreferencesStore::instance().reload();
        }
        NoticeCounter notices;
        AppStatusGate gate;
        gate.show();
        QTRY_VERIFY(!noticeOnScreen().isEmpty());
        for (const QString &part : told)
            QVERIFY2(noticeOnScreen().contains(part), qPrintable(noticeOnScreen()));
        acknowledgeNotice();
        QTRY_VERIFY(noticeOnScreen().isEmpty());
        QCOMPARE(notices.opened, 1);
    }

    void storeRoutesWithoutAStoredBrandOpenTheLoginPage()
    {
        for (const char *route : {"/pos", "/kitchen", "/settings"}) {
            std::unique_ptr<QWidget> page(RouteTable::generate({QString::fromLatin1(route), nullptr}));
            auto *routePage =
                qobject_cast<BrandIdRoutePage *>(qobject_cast<KelvaroNavigationLoader *>(page.get())->child());
            QVERIFY2(routePage, route);
            QTRY_VERIFY2(qobject_cast<LoginPage *>(routePage->content()), route);
            QCOMPARE(qobject_cast<LoginPage *>(routePage->content())->state()->_step, AuthStep::login);
        }
        testing::await(StorageService::saveBrandId(QStringLiteral("b-7")));
        std::unique_ptr<QWidget> page(RouteTable::generate({QStringLiteral("/settings"), nullptr}));
        auto *routePage =
            qobject_cast<BrandIdRoutePage *>(qobject_cast<KelvaroNavigationLoader *>(page.get())->child());
        QTRY_COMPARE(pendingRoute(routePage->content()), QStringLiteral("/settings b-7"));
    }
};

PLATTERA_TEST_MAIN(TestStartupGate)
#include "tst_startup_gate.moc"
