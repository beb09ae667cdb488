/*
 * Takes a new shop from registration through the onboarding wizard to the till and checks what is
 * shown, stored on the terminal and sent to a dev server. Except for the template fallback test,
 * each test first registers a shop, then opens the wizard in a Window with the brand id it got,
 * taps its way to the tables step and finishes. The navigator's current route tells where the
 * wizard went, and the server's recorded requests and later GETs tell what was saved. init() has
 * to run before all this, as it builds the server and points the template service at it.
 */
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/bouncing_card.h"
#include "app/kit/navigator.h"
#include "app/onboarding/onboarding_wizard_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/session/api_service.h"
#include "app/session/profile_cache_service.h"
#include "tests/data/db_test_support.h"
#include "tests/pos/recording_auto_print_queue.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QCoro/QCoroSignal>

using app::OnboardingWizardScreen;
using app::StorageService;
using devserver::Reply;

namespace {

// A window whose navigator opens the wizard at "/onboarding" and a named label for every other route.
struct Window {
    // Declared first because overlay and navigator take its address. Members are destroyed in
    // reverse order, so both are gone before root is.
    QWidget root;
    app::AppOverlay overlay{&root};
    // The brand id is read only from an object, as value() throws on other JSON types. Without
    // arguments the wizard gets an empty id.
    app::Navigator navigator{[](const app::RouteSettings &settings) -> QWidget * {
        if (settings.name == QLatin1String("/onboarding"))
            return new OnboardingWizardScreen(
                QString::fromStdString(settings.arguments.is_object() ? settings.arguments.value("brandId", std::string())
                                                                      : std::string()));
        // The tests check the name of the route they reach, so a label is enough for "/pos" and
        // "/login"; no till is started by arriving there.
        auto *page = new QLabel(settings.name);
        page->setObjectName(settings.name);
        return page;
    }, &root};
    explicit Window(const QString &brandId)
    {
        // No layout ties the navigator to root, so both are sized by hand. The taps aim at the
        // centre of widgets and need real geometry.
        root.resize(1280, 720);
        navigator.resize(1280, 720);
        app::Navigator::setRoot(&navigator);
        navigator.pushNamed(QStringLiteral("/onboarding"), Json{{"brandId", brandId.toStdString()}});
        root.show();
    }
    // The root navigator is a static pointer to a member of this window. Left set, it would point
    // at a destroyed object when the next test runs.
    ~Window() { app::Navigator::setRoot(nullptr); }
    // Searches the widget tree, so it is null when no wizard is open. The tests fetch it right
    // after the window is built and leave the pointer alone once the route has changed to the till
    // or the login page.
    OnboardingWizardScreen *wizard() const { return navigator.findChild<OnboardingWizardScreen *>(); }
};

// Works the login page's state without its widgets. Each of the four submits moves one step on:
// email and password, one-time code, password again, owner and shop details. The brand id comes
// through openOnboarding; if the flow stops earlier, the result is an empty string.
QString registerNewShop()
{
    app::LoginPageState page(app::AuthStep::register_);
    QString brandId;
    QObject::connect(&page, &app::LoginPageState::openOnboarding, [&brandId](const QString &id, bool) { brandId = id; });
    page._emailController.setText(QStringLiteral("new@shop.test"));
    page._passwordController.setText(QStringLiteral("secret1"));
    page._confirmPasswordController.setText(QStringLiteral("secret1"));
    testing::await(page._submit());
    page._otpController.setText(QStringLiteral("123456"));
    testing::await(page._submit());
    page._passwordController.setText(QStringLiteral("secret1"));
    testing::await(page._submit());
    page._ownerNameController.setText(QStringLiteral("สมศรี มีร้าน"));
    page._ownerPhoneController.setText(QStringLiteral("0891112222"));
    page._shopNameController.setText(QStringLiteral("ร้านสมศรี"));
    testing::await(page._submit());
    return brandId;
}

// A null widget is reported as a failure instead of crashing the click. QVERIFY returns from this
// helper only, so the calling test goes on.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Finds a card by the number in one of its dynamic properties. A card without that property reads
// as 0, so ids looked for must not be 0. Cards on hidden steps are passed over.
app::BouncingCard *cardWith(QWidget *root, const char *property, qint64 id)
{
    QCoreApplication::processEvents(); // cards added to a shown page appear on the next turn
    for (auto *card : root->findChildren<app::BouncingCard *>())
        if (card->property(property).toLongLong() == id && card->isVisibleTo(root))
            return card;
    // tap() turns this null into a test failure, so callers can pass the result straight on.
    return nullptr;
}

// Store type 1 (the café), then only the products 101 and 105, then 5 tables: the tables step is shown.
void chooseTwoCafeProductsAndFiveTables(OnboardingWizardScreen *wizard)
{
    // The catalogue arrives over HTTP, so the event loop has to run before there are cards to tap.
    // A check that fails in this helper ends only the helper, leaving the wizard on an earlier
    // step.
    QTRY_VERIFY(!wizard->isLoading());
    QCOMPARE(wizard->state().catalogue.storeTypes.size(), size_t(3));
    tap(cardWith(wizard, "typeId", 1));
    QCOMPARE(wizard->state().selectedProductIds.size(), 6); // the type's products come chosen
    tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
    QCOMPARE(wizard->currentStep(), 1);
    tap(wizard->findChild<QPushButton *>(QStringLiteral("ProductsSelectAll"))); // releases all six
    QVERIFY(wizard->state().selectedProductIds.isEmpty());
    tap(cardWith(wizard, "productId", 101));
    tap(cardWith(wizard, "productId", 105));
    // The list is compared in order: 101 was tapped first, then 105.
    QCOMPARE(wizard->state().selectedProductIds, (QList<qint64>{101, 105}));
    // Two taps go from step 1 to 2 and from 2 to 3. What step 2 offers stays as the store type
    // preselected it.
    tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
    tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
    QCOMPARE(wizard->currentStep(), 3);
    auto *count = wizard->findChild<QLineEdit *>(QStringLiteral("TableCountField"));
    // Typing replaces selected text. Without this the 5 would be added to what is there, so a
    // field showing 10 would become 105.
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("5"));
    QCOMPARE(wizard->state().tableCount, 5);
}

// A till's dialogs answered at once: cash handed over, the receipt shown.
class AnsweringTillView : public app::pos::PosScreenView {
public:
    // Counted rather than flagged, so a receipt shown twice for one sale would be noticed.
    int receipts = 0;
    void showPosToast(const QString &, bool) override {}
    QCoro::Task<std::optional<double>> showCashDialog(int, double total) override
    {
        // Handing over exactly the total means the payment goes through with no change due. The
        // coroutine finishes without suspending, so no dialog has to be closed.
        co_return std::optional<double>(total);
    }
    // Neither callback is called: the test needs only to know that the sale got as far as its
    // receipt.
    void showCompletedReceipt(std::shared_ptr<Json>, std::function<void()>, std::function<QCoro::Task<>()>) override
    {
        ++receipts;
    }
};

} // namespace

// A new shop from registration through the wizard to the till, against the devserver.
class TestOnboardingFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;

    // What the server hands a till at its start. The tests read products and tables from it to see
    // what the completion really stored.
    Json posInit() { return get(app::ApiService::initPos()); }

    // The token is read from storage on each call, so the request is made as whoever is signed in
    // at that moment. Use it only for addresses that answer with JSON, because the parsed body is
    // dereferenced at once.
    Json get(const QString &url)
    {
        const QString token = testing::await(StorageService::getToken()).value_or(QString());
        app::HttpRequest request;
        request.url = QUrl(url);
        request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        return *testing::await(app::sendHttpRequest(std::move(request))).json();
    }

private slots:
    void init()
    {
        // Qt Test calls init() before every test and every data row, so each starts with its own
        // server, and request counts begin at zero.
        _fixture = std::make_unique<testing::LoginFixture>();
        // A key set in the environment of the machine must not reach the tests; the one that needs
        // a key sets it itself.
        qunsetenv("PLATTERA_TEMPLATE_SERVICE_KEY");
        qputenv("PLATTERA_TEMPLATE_SERVICE_URL", (_fixture->server->baseUrl().toString() + "/template-service").toUtf8());
    }
    void cleanup()
    {
        // A toast left over would satisfy the scan test's wait for a toast before its own scan was
        // refused.
        app::AppToast::hide();
        _fixture.reset();
    }

    void newShopFinishesTheWizardAndTheTillSellsItsChoices()
    {
        const QString brandId = registerNewShop();
        QVERIFY(!brandId.isEmpty());
        // Checked before the wizard opens, so that the same flag being set at the end can only
        // come from the completion.
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(brandId)));
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        // Forgets what was started so far; the list compared below then holds only what the
        // completion started.
        testing::startedServices().clear();
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));
        // The new store's till runs what a signed-in till runs: its sales are sent, its orders print.
        QCOMPARE(testing::startedServices(),
                 (QStringList{"firebase", "push", "print queue " + brandId, "keep-alive " + brandId, "auto-sync"}));
        QCOMPARE(window.navigator.depth(), 1); // no way back to the wizard
        QCOMPARE(window.navigator.currentRoute().arguments, (Json{{"brandId", brandId.toStdString()}}));
        QVERIFY(testing::await(StorageService::isOnboardingCompleted(brandId)));

        const Json sent = _fixture->lastBody("POST", "/onboarding/complete");
        QCOMPARE(sent["tableCount"], Json(5));
        QCOMPARE(sent["brandId"], Json(brandId.toStdString()));
        const Json till = posInit();
        // Two of the six preselected products were kept, and they lie in two different categories,
        // so two categories are stored as well.
        QCOMPARE(till["products"].size(), size_t(2));
        QCOMPARE(till["products"][0]["name"], Json("อเมริกาโน่เย็น"));
        QCOMPARE(till["products"][1]["name"], Json("บราวนี่"));
        QCOMPARE(till["categories"].size(), size_t(2));
        QCOMPARE(till["tables"].size(), size_t(5));
        // Labels count from 1 while the array counts from 0, so the fifth table is at index 4.
        QCOMPARE(till["tables"][4]["label"], Json("T-5"));
        // The menu and the banner screens start from what the wizard chose.
        const Json menu = get(app::ApiService::products());
        QCOMPARE(menu["products"].size(), size_t(2));
        // The same product must carry the same id in both replies, or the menu screen would edit
        // something other than what the till sells.
        QCOMPARE(menu["products"][1]["id"], till["products"][1]["id"]);
        QCOMPARE(menu["categories"], till["categories"]);
        // The banner choice was not touched on the way, so an address here shows that choosing the
        // store type had already chosen banners.
        QVERIFY(!sent["selectedBannerUrls"].empty());
        const Json banners = get(app::ApiService::baseUrl() + QStringLiteral("/banners"))["banners"];
        QCOMPARE(banners.size(), sent["selectedBannerUrls"].size());
        QCOMPARE(banners[0]["image_name"], sent["selectedBannerUrls"][0]);
    }

    // The owner sells from the new shop's first receipt, and the receipt names them as the back end does:
    // no drawer has fetched the profile and the till has not started again. Also for a shop whose sign-up
    // left no profile on this terminal (an earlier release, a restart into the wizard).
    void aNewShopsFirstReceiptNamesItsOwner_data()
    {
        QTest::addColumn<bool>("profileLeftBySignUp");
        QTest::newRow("signed up on this till") << true;
        QTest::newRow("no profile on this terminal") << false;
    }
    // Makes a cash sale on a till state built for the new brand, then compares the owner's name on
    // the printed receipt and the user id in the stored order.
    void aNewShopsFirstReceiptNamesItsOwner()
    {
        QFETCH(bool, profileLeftBySignUp);
        // Declared first and so destroyed last, after the queue, the window and the till that are
        // still alive when the test ends.
        dbtest::DatabaseFolder folder;
        pos_test::RecordingAutoPrintQueue queue;
        app::AutoPrintQueue::setCurrent(&queue);
        QList<Json> printed;
        // A copy of the real seams. The next statement writes through the returned reference and
        // so changes them for the whole process.
        const app::pos::PaymentSeams seams = app::pos::PosScreenState::paymentSeams();
        // Keeps each receipt and reports success, so no printer is involved.
        app::pos::PosScreenState::paymentSeams().print = [&printed](Json receipt, QString) -> QCoro::Task<bool> {
            printed << receipt;
            co_return true;
        };
        // Runs on early returns from failed checks too. Being declared after queue and printed, it
        // resets both globals before those locals are destroyed.
        const auto restore = qScopeGuard([seams] {
            app::pos::PosScreenState::paymentSeams() = seams;
            app::AutoPrintQueue::setCurrent(nullptr);
        });

        const QString brandId = registerNewShop();
        if (profileLeftBySignUp) // what the sign-up kept is enough: the back end's profile is not needed
            _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/profile"), Reply::error(500, "down"));
        else
            testing::await(app::ProfileCacheService::clear());
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));

        // The till keeps a pointer to the view, so the view is declared first and outlives it.
        AnsweringTillView view;
        // The window shows only a label at "/pos", so the till's state is created here directly.
        app::pos::PosScreenState till(brandId);
        till.setView(&view);
        till.start();
        // The lines below index the till's products, which are there only after it has started;
        // otherwise the test ends here.
        if (!testing::waitUntil([&] { return till.isInitialised(); }, "the new shop's till to start"))
            return;
        QVERIFY(!till._products.empty());
        testing::await(till._addToCart(till._products[0], QStringLiteral("normal"), std::nullopt));
        // The view answers the cash dialog with the exact total, which lets the payment run to its
        // end without a user.
        testing::await(till._onMainPaymentClick());
        QCOMPARE(view.receipts, 1);
        // The print may finish after the payment call has returned, hence the retrying comparison.
        QTRY_COMPARE(printed.size(), qsizetype(1));
        QCOMPARE(printed[0]["cashier_name"], Json("สมศรี มีร้าน"));
        const std::optional<QString> owner = StorageService::signedInUserId();
        // Checked before the id is dereferenced on the next line.
        QVERIFY(owner);
        QCOMPARE(dbtest::query("SELECT cashier_id FROM pai_orders").front()["cashier_id"], Json(owner->toStdString()));
        till.dispose();
    }

    // A change of step cross-fades: the step that leaves fades out (ease-in) over the one that arrives
    // (ease-out); afterwards nothing of the fade is left, and taps reach the new step all along.
    void stepsCrossFade()
    {
        const QString brandId = registerNewShop();
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        QTRY_VERIFY(!wizard->isLoading());
        app::onboarding::StepCrossFade *fade = wizard->stepFade();
        // Opening the wizard is not a change of step and must not fade.
        QVERIFY(!fade->isRunning());
        tap(cardWith(wizard, "typeId", 1));
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QCOMPARE(wizard->currentStep(), 1);
        QVERIFY(fade->isRunning());
        QVERIFY(wizard->findChild<QWidget *>(QStringLiteral("StepFadeOutgoing")));

        // Held still so the clock cannot move between the two opacity checks. Half the duration is
        // a progress of 0.5.
        fade->animation()->pause();
        fade->animation()->setCurrentTime(app::onboarding::StepCrossFade::kDurationMs / 2);
        QVERIFY(std::abs(fade->incomingOpacity() - 0.875) < 0.001); // 1 − 0.5³
        QVERIFY(std::abs(fade->outgoingOpacity() - 0.125) < 0.001); // 0.5³
        tap(cardWith(wizard, "productId", 101));                    // the new step answers meanwhile
        // Product 101 came chosen with the store type, so a tap that gets through releases it.
        QVERIFY(!wizard->state().selectedProductIds.contains(101));
        fade->animation()->resume();
        QTRY_VERIFY(!fade->isRunning());
        QVERIFY(!wizard->findChild<QWidget *>(QStringLiteral("StepFadeOutgoing")));
        QCOMPARE(fade->incomingOpacity(), 1.0);

        // Back during a fade: the running one ends first, one picture at a time.
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        // The tap above went from step 1 to 2 and its fade has only begun. Going back must end
        // that fade and start one of its own, so exactly one outgoing picture exists.
        wizard->goBack();
        QCOMPARE(wizard->currentStep(), 1);
        QCOMPARE(wizard->findChildren<QWidget *>(QStringLiteral("StepFadeOutgoing")).size(), 1);
        QTRY_VERIFY(!fade->isRunning());
        QCOMPARE(wizard->findChildren<QWidget *>(QStringLiteral("StepFadeOutgoing")).size(), 0);
    }

    // The completion is accepted and the till's background services start: Enter meanwhile (the wizard
    // still on screen) sends no second completion; the till comes once they have started.
    void enterWhileTheTillsServicesStartSendsNothingMore()
    {
        // Static, so the lambda below reaches it without a capture, and it still exists should the
        // coroutine stay suspended after the test returns.
        static QTimer started; // the print queue's start ends when it fires
        started.setSingleShot(true);
        std::vector<app::StartupServices::Step> steps = testing::recordingSteps();
        // Only the print queue step is replaced. The others keep recording their names, which the
        // wait for "push" relies on.
        for (app::StartupServices::Step &step : steps)
            if (step.id == app::StartupServices::StepId::autoPrint)
                step.run = [](QString) -> QCoro::Task<> { co_await qCoro(&started, &QTimer::timeout); };
        app::StartupServices::setStepsForTesting(steps);
        const QString brandId = registerNewShop();
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        // "push" comes just before the print queue in the start order, so the completion was
        // accepted and the start-up is now held at the timer.
        QTRY_VERIFY(testing::startedServices().contains(QStringLiteral("push")));

        QTest::keyClick(wizard, Qt::Key_Return);
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/onboarding"));
        // Fires on the next pass of the event loop and ends the held step. The route changes only
        // after that, which shows that the till waits for its services.
        started.start(0);
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));
        // Answered after any completion sent at the Enter: that one has arrived too.
        app::HttpRequest health;
        health.url = QUrl(_fixture->server->baseUrl().toString() + QStringLiteral("/health"));
        testing::await(app::sendHttpRequest(std::move(health)));
        // One is the tap's own completion; a second would be the Enter's.
        QCOMPARE(_fixture->requests("POST", "/onboarding/complete"), 1);
    }

    void refusedCompletionKeepsTheWizardOpenForARetry()
    {
        const QString brandId = registerNewShop();
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        // The scripted error answers the first completion; the retry further down gets the
        // server's normal answer.
        _fixture->server->script(QStringLiteral("POST"), QStringLiteral("/onboarding/complete"),
                                 Reply::error(500, "database unavailable"));
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_VERIFY(!wizard->isSubmitting());
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/onboarding"));
        QCOMPARE(wizard->currentStep(), 3);
        // The wizard's own wording comes first, then the error text from the server's reply.
        QCOMPARE(wizard->errorMessage().value_or(QString()), QStringLiteral("ตั้งค่าร้านค้าไม่สำเร็จ: database unavailable"));
        QVERIFY(wizard->findChild<QWidget *>(QStringLiteral("OnboardingError"))->isVisible());
        // A refusal must leave no trace: neither the flag on this terminal nor, as the next line
        // checks, products on the server.
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(brandId)));
        QVERIFY(posInit()["products"].empty());

        // The field was cleared and left: it shows the count that is sent again.
        auto *count = wizard->findChild<QLineEdit *>(QStringLiteral("TableCountField"));
        count->clear();
        // clear() does not emit this signal, so it is raised by name, as leaving the field would
        // do. An empty field keeps the last valid count, 5, and shows it again.
        QMetaObject::invokeMethod(count, "editingFinished");
        QCOMPARE(count->text(), QStringLiteral("5"));

        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));
        QCOMPARE(_fixture->requests("POST", "/onboarding/complete"), 2);
        // Five and not ten: the refused attempt added no tables.
        QCOMPARE(posInit()["tables"].size(), size_t(5));
    }

    // A scan with the keyboard in the table count is refused there and taken back out: the count the wizard
    // sends is the one the field shows.
    void aScanInTheTableCountLeavesTheCount_data()
    {
        QTest::addColumn<QString>("code");
        // Milliseconds before the closing Enter; 150 is the 0.15 s of the second row. The two-key
        // code matters because 12 would also be a valid table count.
        QTest::addColumn<int>("enterAfter");
        QTest::newRow("a barcode") << QStringLiteral("8850000000012") << 5;
        QTest::newRow("a barcode, Enter 0.15 s late") << QStringLiteral("8850000000012") << 150;
        QTest::newRow("a code of two keys") << QStringLiteral("12") << 5;
    }

    void aScanInTheTableCountLeavesTheCount()
    {
        QFETCH(QString, code);
        QFETCH(int, enterAfter);
        const QString brandId = registerNewShop();
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        // The scan is sent to the window, and Qt passes the keys on to the focus widget, so the
        // window must be active and the field focused first.
        window.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.root));
        auto *count = wizard->findChild<QLineEdit *>(QStringLiteral("TableCountField"));
        count->setFocus(Qt::OtherFocusReason);
        QVERIFY(testing::waitUntil([count] { return QApplication::focusWidget() == count; }, "the keyboard in the count"));
        // With the cursor behind the 5, keys that stayed in the field would follow it: the code 12
        // would leave 512.
        count->end(false);

        testing::KeyTyping::scan(window.root.windowHandle(), code, true, false, ulong(enterAfter));
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
        // Lets events still queued when the toast appeared run before the field is read.
        QCoreApplication::processEvents();
        QCOMPARE(count->text(), QStringLiteral("5"));
        QCOMPARE(wizard->state().tableCount, 5);
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/pos"));
        QCOMPARE(posInit()["tables"].size(), size_t(5));
    }

    void withoutAStoreNothingIsSentAndSignInOpens()
    {
        const QString brandId = registerNewShop();
        // The wizard gets an empty id and storage holds none either, so there is no brand to
        // complete the setup for.
        testing::await(StorageService::saveBrandId(QString()));
        Window window{QString()};
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_COMPARE(window.navigator.currentRoute().name, QStringLiteral("/login"));
        QCOMPARE(_fixture->requests("POST", "/onboarding/complete"), 0);
        QVERIFY(testing::await(StorageService::getBrandId()).isEmpty());
        // has_value() tells a key that was never written from one stored as false. No completion
        // may be noted under this name.
        QVERIFY(!app::PreferencesStore::instance().getBool(QStringLiteral("onboarding_completed_test-brand")).has_value());
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(brandId)));
    }

    void signedOutCompletionIsNeitherSentNorMarkedDone()
    {
        const QString brandId = registerNewShop();
        Window window(brandId);
        OnboardingWizardScreen *wizard = window.wizard();
        chooseTwoCafeProductsAndFiveTables(wizard);
        // Signs out only after the wizard is filled in, so the token is absent just when the
        // completion needs it.
        testing::await(StorageService::clearAll());
        testing::startedServices().clear();
        tap(wizard->findChild<QPushButton *>(QStringLiteral("OnboardingMain")));
        QTRY_VERIFY(wizard->errorMessage().has_value());
        // Without an accepted completion the till's services must not start. The list was emptied
        // just before the tap.
        QVERIFY(testing::startedServices().isEmpty());
        QCOMPARE(*wizard->errorMessage(), QStringLiteral("ไม่พบการเข้าสู่ระบบ กรุณาเข้าสู่ระบบแล้วลองอีกครั้ง"));
        QCOMPARE(window.navigator.currentRoute().name, QStringLiteral("/onboarding"));
        QCOMPARE(_fixture->requests("POST", "/onboarding/complete"), 0);
        QVERIFY(!testing::await(StorageService::isOnboardingCompleted(brandId)));
    }

    void emptyBackEndTemplatesFallToTheKeyedTemplateService()
    {
        // A reply with no store types is not taken, so the wizard turns to the template service,
        // which has no key at this point.
        _fixture->server->store()["templates"] = Json{{"store_types", Json::array()}};
        // Without the key the service refuses, and the wizard says so with its reload card.
        {
            // In a block of its own, so this window clears the root navigator before the second
            // window sets it.
            Window window(QStringLiteral("b"));
            OnboardingWizardScreen *wizard = window.wizard();
            QTRY_VERIFY(!wizard->isLoading());
            QCOMPARE(wizard->errorMessage().value_or(QString()),
                     QStringLiteral("เกิดข้อผิดพลาดในการโหลดข้อมูล: Exception: ไม่สามารถเชื่อมต่อดึงข้อมูลจากฐานข้อมูลได้"));
            QVERIFY(wizard->findChild<QWidget *>(QStringLiteral("StoreTypesEmpty"))->isVisible());
        }
        _fixture->server->store().erase("templates");
        // Has to be set before the second window opens, as the wizard loads its templates on
        // opening.
        qputenv("PLATTERA_TEMPLATE_SERVICE_KEY", "anon-key");
        _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/onboarding/templates"),
                                 Reply::json(Json{{"success", true}, {"store_types", Json::array()}}));
        Window window(QStringLiteral("b"));
        OnboardingWizardScreen *wizard = window.wizard();
        QTRY_VERIFY(!wizard->isLoading());
        QVERIFY(!wizard->errorMessage());
        const Json &types = wizard->state().catalogue.storeTypes;
        // Three types come from the service, and the catch-all type made from the picture library
        // is added last.
        QCOMPARE(types.size(), size_t(4));
        QCOMPARE(types.back()["name"], Json("อื่นๆ"));
        const auto sent = _fixture->server->requestsTo(QStringLiteral("GET"), QStringLiteral("/template-service/rest/v1/images"));
        QCOMPARE(sent.last().header("apikey"), QByteArray("anon-key"));
        // Asks for each picture with the name of its category embedded, which takes precedence
        // over a lookup by category id.
        QCOMPARE(sent.last().query.queryItemValue(QStringLiteral("select")), QStringLiteral("*,categoriesphotoadmin(name)"));
        // init() unsets it as well, so a check failing earlier does not carry the key into the
        // next test.
        qunsetenv("PLATTERA_TEMPLATE_SERVICE_KEY");
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
PLATTERA_TEST_MAIN(TestOnboardingFlow)
#include "tst_onboarding_flow.moc"
