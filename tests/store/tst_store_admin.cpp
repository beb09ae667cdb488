/*
 * Checks the store's management pages (discounts, tables, staff, settings, checkout options,
 * banners, table QR and NFC) by running the real screens against a local test server. A test
 * usually waits for a screen's first read, calls the screen's own methods or its widgets, then
 * compares three places: what was sent, what the server now holds and what the device kept or said
 * in a toast. Failures are staged with scripted replies that take the place of the server's own
 * answer. Server, window and preferences are shared by the run, so init() and cleanup() must bring
 * them back to a known state around each test.
 */
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/promptpay_id.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/pos/pos_pricing.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/store/brand_settings.h"
#include "app/store/discount_rules.h"
#include "app/store/banner_management_screen.h"
#include "app/store/discount_screen.h"
#include "app/store/pos_options_settings_screen.h"
#include "app/store/staff_management_screen.h"
#include "app/store/table_qr_modal.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "app/kit/app_overlay.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/navigator.h"
#include "app/kit/page_navigation.h"
#include "app/kit/theme/material_icons.h"
#include "app/printing/receipt_settings_screen.h"
#include "app/routes.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_rules.h"
#include "devserver/routes_auth.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_until.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using app::InventoryReply;
using app::sendInventoryRequest;
using devserver::Reply;

namespace {
// The store the demo owner signs in to. The same id is part of the preference keys and of the
// order links checked below, so it has to match the server's demo data.
const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
const char *const kAmericano = "d677b3a2-de46-5516-ae55-5e1d9844a3fc";

// Logs in over plain HTTP and hands back the access token without storing it, so the owner's
// stored session stays in place. The parameters are taken by value because a coroutine outlives
// the call expression that started it, and references to temporaries would dangle once it
// suspends.
QCoro::Task<QString> signIn(QUrl base, QString email)
{
    Json credentials{{"email", email.toStdString()}, {"password", "plattera1234"}};
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base.toString() + QStringLiteral("/login"));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QByteArray::fromStdString(credentials.dump());
    const app::HttpResponse response = co_await app::sendHttpRequest(std::move(request));
    const Json reply = *response.json();
    co_return QString::fromStdString(reply["session"]["access_token"].get<std::string>());
}

// Gives a copy, so the product stays usable after the reply it came from is gone. An id that is
// not in the list gives a null Json.
Json productOf(const Json &init, const char *id)
{
    for (const Json &product : init["products"])
        if (product["id"] == id)
            return product;
    return Json();
}
} // namespace

class TestStoreAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<QWidget> _window;

    // Without a toast on screen this is an empty string, so comparing it with QString() checks
    // that nothing was said.
    QString lastToast() const
    {
        app::ToastCard *card = app::AppToast::current();
        return card ? card->message() : QString();
    }
    static QString soundName(QWidget *screen)
    {
        // Replaced cards that are waiting for deleteLater() are still children of the screen, and
        // findChild() could return the old label. Running the pending deletions first leaves the
        // label now shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the cards redrawn
        return screen->findChild<QLabel *>(QStringLiteral("CurrentSoundName"))->text();
    }
    // Reads the latest matching request and parses its body. At least one such request must have
    // arrived, since last() may not be called on an empty list; callers therefore await the
    // sending call or wait for the count first.
    Json lastBody(const char *method, const char *path) const
    {
        return Json::parse(_server->requestsTo(QString::fromLatin1(method), QString::fromLatin1(path)).last().body.toStdString());
    }

    // Read from the storage at each call, so after StorageService::clearAll() it gives an empty
    // string instead of a token remembered from before.
    QString ownerToken() { return testing::await(app::StorageService::getToken()).value_or(QString()); }
    // The back end's VAT and table QR mode set unlike the defaults (one POST "/settings"), on a till whose
    // checkout options never held them; `kept`: its start took the store's settings into the kept copy.
    void storeSellsAtTenPercentExcluded(bool kept)
    {
        // This request is logged like any other. Tests that use this helper must count it: they
        // either take the number of posts after calling it or expect one more than the screen
        // itself sends.
        const InventoryReply set = testing::await(
            sendInventoryRequest("POST", app::ApiService::settings(), ownerToken(),
                                 Json{{"vat", 10.0}, {"vat_mode", "excluded"}, {"table_qr_mode", "static"}}));
        QCOMPARE(set.status, 200);
        auto &prefs = app::PreferencesStore::instance();
        // With the device's own option keys gone, a screen can get 10, "excluded" and "static"
        // from the server or the kept copy alone. A value left here by an earlier step would hide
        // a screen that failed to read them.
        for (const QString &key : {app::BrandSettings::vatRateKey(kStore), app::store::PosOptionKeys::vatMode(kStore),
                                   app::store::PosOptionKeys::tableQrMode(kStore)})
            prefs.remove(key);
        if (!kept)
            return;
        const InventoryReply stored =
            testing::await(sendInventoryRequest("GET", app::ApiService::settings(), ownerToken()));
        app::BrandSettings::replaceCachedCopy(kStore, *app::BrandSettings::fromReply(stored.body));
    }
    // Returned by value. Keep the result in a named variable before looping over a part of it, or
    // the loop would walk a destroyed temporary.
    Json posInit()
    {
        return testing::await(sendInventoryRequest("GET", app::ApiService::initPos(), ownerToken())).body;
    }

private slots:
    void initTestCase()
    {
        // The preferences go to a temporary folder, so a run neither reads nor changes the
        // settings of the user who starts it.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // The address is known after the server has started, and it has to be in the environment
        // before a screen asks ApiService for a URL.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
    }

    void cleanupTestCase()
    {
        app::AppToast::hide();
        // The overlay belongs to the window. Clearing the global root first keeps it from pointing
        // at a deleted widget.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void cleanup()
    {
        app::Navigator::setRoot(nullptr);
        // Tests install an opener that writes to one of their local lists by reference. Replacing
        // it here keeps a later page from calling into a variable that no longer exists.
        app::setDrawerOpener({});
        // A form a test left open would hold the keys of the next test's pages.
        for (app::OverlayEntry *entry : _window->findChildren<app::OverlayEntry *>(Qt::FindDirectChildrenOnly))
            delete entry;
    }

    void init()
    {
        // The store is reset before signing in, and the storage is emptied before the new token is
        // written to it. The request log and the scripts are cleared at the end, so a test starts
        // from zero requests and with no scripted reply left by the one before.
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kStore));
        _server->clearRequests();
        _server->clearScripts();
    }

    void discountFromTheScreenPricesTheTill()
    {
        const Json before = posInit();
        const Json product = productOf(before, kAmericano);
        // The same product record is priced twice, with the discount list from before and from
        // after the change, so a lower price comes from the list and not from an edited product.
        const double oldPrice =
            app::pos::calculatePrice(product, QStringLiteral("normal"), before["discounts"], QDateTime::currentDateTime())
                .final;

        app::store::DiscountScreen screen;
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/discounts")).isEmpty());
        app::store::DiscountDraft draft;
        draft.name = QStringLiteral("ลดทั้งร้าน 50%");
        draft.valueText = QStringLiteral("50");
        QVERIFY(testing::await(screen._createNewDiscount(draft.createBody())));

        const Json after = posInit();
        const double newPrice =
            app::pos::calculatePrice(product, QStringLiteral("normal"), after["discounts"], QDateTime::currentDateTime())
                .final;
        QVERIFY2(newPrice < oldPrice, qPrintable(QStringLiteral("%1 -> %2").arg(oldPrice).arg(newPrice)));
        // The exact figure guards against a cut that lowers the price by the wrong amount: 50
        // percent off 45 leaves 22.5, while 50 taken off as a fixed sum could not.
        QCOMPARE(newPrice, 22.5);
        // The screen's own list is compared with the server's with a wait, because its reload may
        // end after the create call has been answered.
        QTRY_COMPARE(screen.discounts().size(), after["discounts"].size());
    }

    void refusedDiscountsAreSaidAndKept()
    {
        app::store::DiscountScreen screen;
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/discounts")).isEmpty());
        // The back end also refuses a rule that would raise prices.
        Json body = app::store::DiscountDraft{}.createBody();
        body["name"] = "แพงขึ้น";
        // A fixed discount is taken off the price, so -20 would add 20: an item at 45 would sell
        // at 65.
        body["value"] = -20.0;
        body["type"] = "fixed";
        QVERIFY(!testing::await(screen._createNewDiscount(body)));
        // A refused delete leaves the list as it was.
        const size_t count = posInit()["discounts"].size();
        // The delete is sent straight to the server, past the screen. The scripted 500 answers in
        // place of the real handler, so the count read afterwards must be the one taken before.
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/discounts"), Reply::error(500, "x"));
        testing::await(sendInventoryRequest("DELETE", app::ApiService::baseUrl() + QStringLiteral("/discounts?id=none"),
                                            ownerToken()));
        QCOMPARE(posInit()["discounts"].size(), count);
    }

    void newTableShowsInTheSelector()
    {
        app::store::TableManagementScreen screen;
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/tables")).isEmpty());
        // No existing table is passed, which makes this a new one: the body gets a fresh passcode
        // of four characters from A-Z and 0-9. The spaces around the label must be gone by the
        // time the till reads it, as the lookups below compare with "T-9" exactly.
        testing::await(screen._saveTableData(app::store::tableSaveBody(QStringLiteral(" T-9 "), std::nullopt)));
        const Json posted = Json::parse(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/tables")).last().body.toStdString());
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{4}$")).match(QString::fromStdString(posted["access_token"])).hasMatch());
        bool found = false;
        const Json init = posInit(); // the loop must not walk a temporary that is already gone
        for (const Json &table : init["tables"])
            found = found || table["label"] == "T-9";
        QVERIFY(found);
        QTRY_VERIFY(std::any_of(screen.tables().begin(), screen.tables().end(),
                                [](const Json &table) { return table["label"] == "T-9"; }));

        // Rename keeps the passcode; delete takes it away; ids with odd characters are encoded.
        Json created;
        // The table is taken from the screen's list, not built by hand, because the rename has to
        // carry the record's own id and passcode. Without the old record, tableSaveBody() would
        // treat the rename as another new table.
        for (const Json &table : screen.tables())
            if (table["label"] == "T-9")
                created = table;
        testing::await(screen._saveTableData(app::store::tableSaveBody(QStringLiteral("T-10"), created)));
        QCOMPARE(Json::parse(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/tables")).last().body.toStdString())["access_token"],
                 created["access_token"]);
        // Put into the address unencoded, this id would split into id=a and a second id=b, and the
        // server would read "a" and could delete another table. Encoded, it arrives whole as
        // "a&id=b".
        testing::await(screen._deleteTable(QStringLiteral("a&id=b")));
        QCOMPARE(_server->requestsTo(QStringLiteral("DELETE"), QStringLiteral("/tables")).last().query.queryItemValue(
                     QStringLiteral("id"), QUrl::FullyDecoded),
                 QStringLiteral("a&id=b"));
    }

    void cashierCannotManageTheStore()
    {
        // The cashier's token is passed by hand to the requests below, while the stored session
        // remains the owner's.
        const QString cashier = testing::await(signIn(_server->baseUrl(), QStringLiteral("cashier@plattera.test")));
        const Json body{{"name", "ร้านของแคชเชียร์"}};
        // The first entry spells out std::pair so that the type of the list can be deduced; the
        // braces after it follow that type.
        for (const auto &[method, path] : {std::pair{"POST", "/settings"}, {"POST", "/discounts"}, {"GET", "/staff"},
                                           {"POST", "/tables"}, {"POST", "/banners"}, {"DELETE", "/tables?id=x"}}) {
            // Refused (403): every management screen shows the same Thai reason.
            QVERIFY_THROWS_EXCEPTION(app::InventoryError, testing::await(sendInventoryRequest(
                method, app::ApiService::baseUrl() + QString::fromLatin1(path), cashier,
                QByteArray(method) == "GET" || QByteArray(method) == "DELETE" ? std::nullopt : std::optional<Json>(body))));
        }
        // A cashier may still read the settings. The reply tells the app that this is not the
        // owner, and the unchanged name shows that the refused POST "/settings" had no effect.
        const InventoryReply settings = testing::await(sendInventoryRequest("GET", app::ApiService::settings(), cashier));
        QCOMPARE(settings.body["brand"]["name"], Json("บ้านสวนคาเฟ่"));
        QCOMPARE(settings.body["isOwner"], Json(false));
    }

    void ownerSavesStoreSettings()
    {
        app::store::StoreSettingsScreen screen(kStore, 0);
        // Ownership is known after the first read has been answered. Editing earlier would race
        // with the reply that fills the form.
        QTRY_VERIFY(screen.isOwner());
        auto *name = screen.findChild<QLineEdit *>(QStringLiteral("StoreName"));
        name->setText(QStringLiteral("บ้านสวน 2"));
        QVERIFY(screen._hasUnsavedChanges());
        // A refused save keeps the edits and the leave question.
        _server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(500, "x"));
        QVERIFY(!testing::await(screen._saveSettings()));
        QVERIFY(screen._hasUnsavedChanges());
        QVERIFY(testing::await(screen._saveSettings()));
        QVERIFY(!screen._hasUnsavedChanges());
        const InventoryReply reply = testing::await(sendInventoryRequest("GET", app::ApiService::settings(), ownerToken()));
        QCOMPARE(reply.body["brand"]["name"], Json("บ้านสวน 2"));
        // A save must also reach the copy kept on the device, or pages that read the name from
        // there would go on showing the old one.
        QCOMPARE(app::BrandSettings::storeName(*app::BrandSettings::readCachedCopy(kStore)), QStringLiteral("บ้านสวน 2"));
        // The logo file name never leaves the logo folder.
        QVERIFY(!app::store::StoreSettingsScreen::_localLogoFile(QStringLiteral("../x")).contains(QStringLiteral("../")));
    }
    // A PromptPay ID that makes no QR is refused when saved, said in Thai under the field; the stand-in
    // keeps the one it had.
    void promptPayIdIsCheckedWhenSaved_data()
    {
        // Counted without separators, 081-234-567 has nine digits and is refused, 081-234-5678 has
        // ten and passes, and "1 2345 67890 12 3" has 1+4+5+2+1 = 13 and passes. A blank field is
        // valid too, as a store need not take PromptPay.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("abc-xyz") << "abc-xyz" << false;
        QTest::newRow("nine digits") << "081-234-567" << false;
        QTest::newRow("mobile with dashes") << "081-234-5678" << true;
        QTest::newRow("13 digits with spaces") << "1 2345 67890 12 3" << true;
        QTest::newRow("blank: not used") << "" << true;
    }

    void promptPayIdIsCheckedWhenSaved()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        // Read before the edit, so that a refused save can be shown to have left the server's
        // number as it was.
        const Json before =
            testing::await(sendInventoryRequest("GET", app::ApiService::settings(), ownerToken())).body["brand"]["promptpay_number"];
        app::store::StoreSettingsScreen screen(kStore, 0);
        QTRY_VERIFY(screen.isOwner());
        screen.findChild<QLineEdit *>(QStringLiteral("StorePromptPay"))->setText(typed);
        QCOMPARE(testing::await(screen._saveSettings()), saved);
        auto *error = screen.findChild<QLabel *>(QStringLiteral("StorePromptPayError"));
        QCOMPARE(!error->isHidden(), !saved);
        QCOMPARE(error->text(), saved ? QString() : app::promptPayIdProblem());
        // An ID that fails the check must be stopped on the device: no request goes out, not even
        // one the server would refuse.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(), saved ? 1 : 0);
        const Json after =
            testing::await(sendInventoryRequest("GET", app::ApiService::settings(), ownerToken())).body["brand"]["promptpay_number"];
        // A valid ID is stored as it was typed, with its dashes or spaces; the check does not
        // rewrite it.
        QCOMPARE(after, saved ? Json(typed.toStdString()) : before);
    }

    // Numbers typed on a Thai keyboard layout get past each field and are sent in ASCII digits, once.
    void thaiDigitsAreTypedIntoStoreSettings_data()
    {
        // For a row such as the branch, the field shows "๐๐๐๑๒" and the request carries "00012":
        // five digits in both, leading zeros included. The values are texts, as a number would
        // lose those zeros.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sent");
        QTest::newRow("tax id") << "StoreTaxId" << QStringLiteral("๐๑๐๕๕๕๙๐๐๐๐๐๐") << "tax_id" << "0105559000000";
        QTest::newRow("branch") << "StoreBranchNumber" << QStringLiteral("๐๐๐๑๒") << "branch_number" << "00012";
        QTest::newRow("PromptPay") << "StorePromptPay" << QStringLiteral("๐๘๑-๒๓๔-๕๖๗๘") << "promptpay_number" << "081-234-5678";
        QTest::newRow("phone") << "StorePhone" << QStringLiteral("๐๒-๑๒๓-๔๕๖๗") << "phone" << "02-123-4567";
    }
    void thaiDigitsAreTypedIntoStoreSettings()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, sent);
        app::store::StoreSettingsScreen screen(kStore, 0);
        QTRY_VERIFY(screen.isOwner());
        // The branch number field belongs to the branch choice, so that choice is made before
        // typing.
        if (field == QLatin1String("StoreBranchNumber"))
            screen.findChild<QPushButton *>(QStringLiteral("StoreBranch"))->click();
        auto *edit = screen.findChild<QLineEdit *>(field);
        edit->clear();
        // Typed as key events, because setText() would put the text in even where the field's
        // validator refuses such keys.
        testing::typeKeys(edit, typed);
        // The field keeps the Thai digits on screen; the change to ASCII belongs to the request
        // alone.
        QCOMPARE(edit->text(), typed);
        QVERIFY(testing::await(screen._saveSettings()));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(), 1);
        QCOMPARE(lastBody("POST", "/settings")[key.toStdString()], Json(sent.toStdString()));
        // The form must compare as saved although its text differs from what was sent. Otherwise
        // leaving the page would ask about changes that are already stored.
        QVERIFY(!screen._hasUnsavedChanges());
    }

    void staffInvitationGoesToTheAccountShown()
    {
        // Written straight into the server's data, which gives the search an account that is not
        // yet on the store's staff. Its own role, "chef", differs on purpose from the role the
        // invitation asks for.
        _server->store()["accounts"].push_back(Json{{"id", "chef-1"}, {"email", "chef@plattera.test"},
                                                    {"full_name", "มานะ ทำอร่อย"}, {"role", "chef"}});
        app::store::StaffManagementScreen screen(_window.get());
        QTRY_VERIFY(!screen.isLoading());
        QCOMPARE(screen.members().size(), size_t(1)); // the demo cashier

        app::store::StaffInviteDialog dialog(_window.get());
        auto *email = dialog.findChild<QLineEdit *>(QStringLiteral("StaffInviteEmail"));
        email->setText(QStringLiteral("  CHEF@plattera.test "));
        testing::await(dialog.search());
        QCOMPARE(dialog.found()["full_name"], Json("มานะ ทำอร่อย"));
        // Edited after the search: the invitation still goes to the account on the card.
        email->setText(QStringLiteral("someone-else@plattera.test"));
        // The address comes from the account that search() found, not from the field, so the owner
        // invites the person whose card is on view. The role sent is the dialog's "staff", not the
        // account's own.
        testing::await(dialog.invite());
        const Json invite = lastBody("POST", "/staff");
        QCOMPARE(invite["action"], Json("invite"));
        QCOMPARE(invite["email"], Json("chef@plattera.test"));
        QCOMPARE(invite["role"], Json("staff"));
        // The dialog was made apart from the screen, so the list is reloaded by hand: the demo
        // cashier plus the invited account make two.
        testing::await(screen._load());
        QCOMPARE(screen.members().size(), size_t(2));

        // A search that finds nobody keeps the account found before and says why.
        email->setText(QStringLiteral("nobody@plattera.test"));
        testing::await(dialog.search());
        QCOMPARE(dialog.found()["email"], Json("chef@plattera.test"));
        QCOMPARE(lastToast(), QStringLiteral("ไม่พบบัญชีผู้ใช้นี้"));
    }

    void checkoutOptionsStoreSendAndKeep()
    {
        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        // Waits until the first read has ended, so that its reply cannot overwrite the options
        // changed below.
        QTRY_VERIFY(screen.isFetched());
        // Hiding the pictures brings the names back, on the device and at the back end.
        app::PreferencesStore::instance().setBool(app::store::PosOptionKeys::showProductNames(kStore), false);
        // The names were switched off on the line above, so finding them on again afterwards can
        // come from this call alone. A till with neither pictures nor names would show products
        // nobody can tell apart.
        testing::await(screen._setShowProductImages(false));
        QCOMPARE(app::PreferencesStore::instance().getBool(app::store::PosOptionKeys::showProductNames(kStore)), true);
        const Json body = lastBody("POST", "/settings");
        QCOMPARE(body["pos_show_product_images"], Json(false));
        QCOMPARE(body["pos_show_product_names"], Json(true));
        // The whole set of twelve values goes out at each change, not just the changed ones. A new
        // option that is synced must raise this number.
        QCOMPARE(body.size(), size_t(12));
        // Names cannot be hidden while pictures are: nothing is sent.
        const auto posts = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size();
        testing::await(screen._setShowProductNames(false));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(), posts);

        // A refused sync says so in Thai, without the reply, and keeps the new value.
        _server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(500, "x"));
        // The value is kept on the device even though the server refused it. The toast names the
        // status code but not the reply's text, here "x".
        testing::await(screen._setTableQrMode(QStringLiteral("static")));
        QCOMPARE(lastToast(), QStringLiteral("ซิงค์ข้อมูลไม่สำเร็จ: เซิร์ฟเวอร์ไม่รับการตั้งค่า (รหัส 500) กรุณาลองใหม่อีกครั้ง"));
        QCOMPARE(screen.options().tableQrMode, QStringLiteral("static"));
        // Waits for the loading overlay to close, so that the next step starts from a free window
        // and not from the previous sync.
        QTRY_VERIFY(!_window->findChild<QWidget *>(QStringLiteral("SyncLoading")));

        // Signed out: nothing can be sent, and that is said, not passed over as done.
        testing::await(app::StorageService::clearAll());
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size();
        testing::await(screen._setTableQrMode(QStringLiteral("rotating")));
        // With no session the request is not even tried, so the count stays the same; the toast
        // gives a different reason from the refused sync above.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(), sent);
        QCOMPARE(lastToast(), QStringLiteral("ซิงค์ข้อมูลไม่สำเร็จ: ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
        QTRY_VERIFY(!_window->findChild<QWidget *>(QStringLiteral("SyncLoading")));
    }

    // The checkout options send the whole set at each change. After a read that got no store's settings
    // they say so in Thai with a retry, their switches are off limits and nothing is sent, so the back
    // end's VAT stays; the retry that reads them lets a change through, with the back end's values in it.
    void checkoutOptionsSendOnlyWhatTheyRead_data()
    {
        // The rows range from replies with no brand, an empty brand, an error or an expired
        // session to a brand with a name alone or with an empty config. That last pair marks the
        // limit: a name is not enough to count as the store's record, while name and phone
        // together are accepted in the next test.
        QTest::addColumn<QByteArray>("body");
        for (const char *body :
             {R"({"success":true})", R"({"success":true,"isOwner":true})", R"({"success":true,"isOwner":false})",
              R"({"success":false,"message":"x","code":"E"})", R"({"error":"ไม่พบร้านค้า"})",
              R"({"success":true,"brand":{}})", R"({"name":"TokenExpiredError","message":"jwt expired"})",
              R"({"name":"X"})", R"({"success":true,"brand":{"name":"X"}})",
              R"({"success":true,"brand":{"name":"X","config":{}}})"})
            QTest::addRow("%s", body) << QByteArray(body);
        QTest::newRow("no JSON") << QByteArray("<html>busy</html>");
    }
    void checkoutOptionsSendOnlyWhatTheyRead()
    {
        QFETCH(QByteArray, body);
        const auto posts = [this] { return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(); };
        const auto backEndConfig = [this] {
            return testing::await(sendInventoryRequest("GET", app::ApiService::settings(), ownerToken())).body["brand"]["config"];
        };
        // Run without a kept copy of these values, so a screen that sent after a failed read would
        // have nothing but its defaults and would overwrite the server's 10 percent.
        storeSellsAtTenPercentExcluded(false);
        auto &prefs = app::PreferencesStore::instance();
        const std::optional<QString> kept = prefs.getString(app::BrandSettings::cacheKey(kStore));
        // Taken after the helper's own POST, so the comparison further down counts what the screen
        // sends.
        const qsizetype before = posts();

        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"), Reply::text(body));
        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        // A read that has ended is not the same as one that succeeded: isFetched() turns true
        // here, while isSettingsRead() must stay false.
        QTRY_VERIFY(screen.isFetched());
        QVERIFY(!screen.isSettingsRead());
        auto *failure = screen.findChild<QWidget *>(QStringLiteral("PosOptionsReadFailed"));
        QVERIFY(failure && !failure->isHidden());
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("MessageCardText"))->text(),
                 app::store::PosOptionsSettingsScreen::kNotRead);
        // A snapshot of the values on show. The calls below have to leave both these and the
        // device's stored options untouched, not just send nothing.
        const Json shown = screen.options().syncBody();
        auto *images = screen.findChild<QCheckBox *>(QStringLiteral("OptionShowImages"));
        QVERIFY(!images->isEnabled());
        QVERIFY(!screen.findChild<QCheckBox *>(QStringLiteral("OptionVat"))->isEnabled());
        // Clicking a disabled box does nothing, so the methods behind the switches are called
        // directly as well. They need their own guard, because a switch's state does not protect a
        // call from elsewhere.
        images->click();
        testing::await(screen._setShowProductImages(false));
        testing::await(screen._saveVatSettings(QStringLiteral("included"), 7.0));
        testing::await(screen._setTableQrMode(QStringLiteral("static")));
        testing::await(screen._syncAllSettingsToCloud());
        QCOMPARE(posts(), before);
        QCOMPARE(screen.options().syncBody(), shown);
        QVERIFY(!prefs.getString(app::store::PosOptionKeys::vatMode(kStore)));
        QVERIFY(!prefs.getString(app::store::PosOptionKeys::tableQrMode(kStore)));
        // A reply that is not the store's record must not replace the copy kept from an earlier
        // good read.
        QCOMPARE(prefs.getString(app::BrandSettings::cacheKey(kStore)), kept);
        QCOMPARE(backEndConfig()["vat"], Json(10.0));
        QCOMPARE(backEndConfig()["vat_mode"], Json("excluded"));

        // The scripted reply has been used up, so the retry gets the server's real settings.
        screen.findChild<QPushButton *>(QStringLiteral("PosOptionsRetry"))->click();
        QTRY_VERIFY(screen.isSettingsRead());
        QVERIFY(failure->isHidden());
        QCOMPARE(screen.options().vatRate, 10.0);
        QCOMPARE(screen.options().vatMode, QStringLiteral("excluded"));
        // Looked up again, because the cards may have been drawn anew after the read and the
        // earlier pointer could belong to a deleted box.
        images = screen.findChild<QCheckBox *>(QStringLiteral("OptionShowImages"));
        QVERIFY(images->isEnabled());
        const bool imagesShown = images->isChecked();
        images->click();
        // One click makes one request. It carries the new picture choice together with the 10
        // percent, "excluded" and "static" that the retry just read.
        QTRY_COMPARE(posts(), before + 1);
        const Json sent = lastBody("POST", "/settings");
        QCOMPARE(sent["pos_show_product_images"], Json(!imagesShown));
        QCOMPARE(sent["vat"], Json(10.0));
        QCOMPARE(sent["vat_mode"], Json("excluded"));
        QCOMPARE(sent["table_qr_mode"], Json("static"));
        QTRY_VERIFY(!_window->findChild<QWidget *>(QStringLiteral("SyncLoading")));
    }

    // A read of the store's settings that leaves the VAT and the table QR mode out is read, and one change
    // sends the till's (the store's 10% excluded and "static", from the kept copy on a device whose
    // options never held them), never the defaults' 7% included and "rotating". The control: a reply that
    // changes them to 7% included and "rotating" is sent as it came.
    void checkoutOptionsSendTheHeldVatAReplyLeavesOut_data()
    {
        QTest::addColumn<Json>("brand");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("qrMode");
        // Follow the rate: the first reply names none, so the kept 10 stands and is sent again;
        // the second says 7, and 7 replaces the kept 10. Both replies count as read, which is why
        // the screen allows a change after either.
        QTest::newRow("leaves them out") << Json{{"name", "บ้านสวนคาเฟ่"}, {"phone", "02-000-0000"}} << 10.0 << "excluded"
                                         << "static";
        QTest::newRow("changes them") << Json{{"name", "บ้านสวนคาเฟ่"},
                                              {"table_qr_mode", "rotating"},
                                              {"config", {{"vat", 7}, {"vat_mode", "included"}}}}
                                      << 7.0 << "included"
                                      << "rotating";
    }
    void checkoutOptionsSendTheHeldVatAReplyLeavesOut()
    {
        QFETCH(Json, brand);
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(QString, qrMode);
        // This time the kept copy is filled from the server first. It is the one place on the
        // device that holds 10, "excluded" and "static" when the reply is silent about them.
        storeSellsAtTenPercentExcluded(true);
        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"),
                        Reply::json(Json{{"success", true}, {"isOwner", true}, {"brand", brand}}));

        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        QTRY_VERIFY(screen.isSettingsRead());
        QCOMPARE(screen.options().vatRate, rate);
        QCOMPARE(screen.options().vatMode, mode);
        auto *images = screen.findChild<QCheckBox *>(QStringLiteral("OptionShowImages"));
        QVERIFY(images->isEnabled());
        images->click();
        // Two requests: the helper's own and the one from this click.
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(), 2);
        const Json sent = lastBody("POST", "/settings");
        QCOMPARE(sent["vat"], Json(rate));
        QCOMPARE(sent["vat_mode"], Json(mode.toStdString()));
        QCOMPARE(sent["table_qr_mode"], Json(qrMode.toStdString()));
        // The till prices with the same.
        const Json kept = app::BrandSettings::cachedCopyOrEmpty(kStore);
        // The till takes its VAT from the kept copy, so that copy must agree with what was sent,
        // or the receipts and the server's settings would drift apart.
        QCOMPARE(app::pos::vatRate(kept, QString()), rate);
        QCOMPARE(app::pos::vatMode(kept), mode);
        QTRY_VERIFY(!_window->findChild<QWidget *>(QStringLiteral("SyncLoading")));
    }

    // The store settings screen takes only the store's record: after any other reply it says in Thai that
    // the settings could not be read, with a retry, its form is not the store's, and its save says the
    // same and sends nothing (an empty form over the store's name, PromptPay number and tax id); the kept
    // copy stays. The retry that reads the record fills the form. The control, a record without the VAT,
    // is read and leaves the kept VAT as it was.
    void storeSettingsReadOnlyTheStoresRecord_data()
    {
        // Some rows carry a brand with both name and phone and are still refused, because the
        // reply around it says "error" or success false. A reply has to be good as a whole before
        // its brand is taken.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        for (const char *body :
             {R"({"success":true,"isOwner":true})", R"({"success":true,"isOwner":true,"brand":{}})",
              R"({"success":true,"isOwner":true,"brand":{"id":"x","isOwner":true}})",
              R"({"name":"TokenExpiredError","message":"jwt expired"})", R"({"success":true,"name":"X"})",
              R"({"success":true,"isOwner":true,"brand":{"name":"X"}})",
              R"({"success":true,"isOwner":true,"brand":{"name":"X","config":{}}})",
              R"({"success":true,"isOwner":true,"error":"jwt expired","brand":{"name":"X","phone":"02"}})",
              R"({"success":false,"brand":{"name":"X","phone":"02"}})"})
            QTest::addRow("%s", body) << QByteArray(body) << false;
        QTest::newRow("no JSON") << QByteArray("<html>busy</html>") << false;
        // The control row has a name and a phone and no sign of failure, which is enough for a
        // record. It shows that a missing VAT alone does not make a reply unreadable.
        QTest::newRow("a record without the VAT")
            << QByteArray(R"({"success":true,"isOwner":true,"brand":{"name":"ร้านใหม่","phone":"02"}})") << true;
    }
    void storeSettingsReadOnlyTheStoresRecord()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        storeSellsAtTenPercentExcluded(true);
        auto &prefs = app::PreferencesStore::instance();
        const std::optional<QString> kept = prefs.getString(app::BrandSettings::cacheKey(kStore));
        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"), Reply::text(body));

        app::store::StoreSettingsScreen screen(kStore, 0);
        auto *failure = screen.findChild<QWidget *>(QStringLiteral("StoreSettingsReadFailed"));
        auto *name = screen.findChild<QLineEdit *>(QStringLiteral("StoreName"));
        QVERIFY(failure && name);
        if (read) {
            QTRY_VERIFY(screen.isSettingsRead());
            QCOMPARE(name->text(), QStringLiteral("ร้านใหม่"));
            const Json copy = app::BrandSettings::cachedCopyOrEmpty(kStore);
            QCOMPARE(app::BrandSettings::storeName(copy), QStringLiteral("ร้านใหม่"));
            // The new name came from the reply, while 10, "excluded" and "static" were not in it.
            // They survive because the reply is laid over the kept copy and does not replace it
            // whole.
            QCOMPARE(app::pos::vatRate(copy, QString()), 10.0);
            QCOMPARE(app::pos::vatMode(copy), QStringLiteral("excluded"));
            QCOMPARE(app::BrandSettings::tableQrMode(copy), std::optional<QString>(QStringLiteral("static")));
            // The rest of the test is about a failed read, so the control ends here.
            return;
        }
        // The screen itself is not shown in this test, so isVisible() would be false for its
        // children. isVisibleTo() asks whether the card would be seen if the screen were.
        QTRY_VERIFY(failure->isVisibleTo(&screen));
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("MessageCardText"))->text(),
                 app::store::StoreSettingsScreen::kNotRead);
        QVERIFY(!screen.isSettingsRead());
        QVERIFY(!testing::await(screen._saveSettings()));
        QCOMPARE(lastToast(), app::store::StoreSettingsScreen::kNotRead);
        // The single request is the helper's own; the refused save added none.
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size() == 1);
        QCOMPARE(prefs.getString(app::BrandSettings::cacheKey(kStore)), kept);

        // The retry reaches the server's own handler, whose record still has the first name. That
        // also shows the blocked save did not write an empty form over it.
        screen.findChild<QPushButton *>(QStringLiteral("StoreSettingsRetry"))->click();
        QTRY_VERIFY(screen.isSettingsRead());
        QVERIFY(!failure->isVisibleTo(&screen));
        QCOMPARE(name->text(), QStringLiteral("บ้านสวนคาเฟ่"));
        QVERIFY(screen.isOwner());
    }

    void clearingAnUploadedSoundClearsTheDeviceSound()
    {
        auto &prefs = app::PreferencesStore::instance();
        // A path like this marks an uploaded sound, in contrast to the bare file name of a
        // built-in one used further down. It is put under all three keys because each of them
        // could bring the sound back if it were left.
        const QString upload = QStringLiteral("/docs/notification_sounds/order_b1.wav");
        for (const QString &key : {app::store::PosOptionKeys::soundPath(kStore), app::store::PosOptionKeys::globalSoundPath,
                                   app::store::PosOptionKeys::lastSelectedSound})
            prefs.setString(key, upload);
        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        // Checked before the read has been awaited, so this name comes from the device's own
        // preferences.
        QCOMPARE(soundName(&screen), QStringLiteral("เสียงอัปโหลด"));
        QTRY_VERIFY(screen.isSettingsRead());
        testing::await(screen._clearNotificationSound());
        QVERIFY(!screen.options().sound);
        for (const QString &key : {app::store::PosOptionKeys::soundPath(kStore), app::store::PosOptionKeys::globalSoundPath,
                                   app::store::PosOptionKeys::lastSelectedSound})
            QVERIFY2(!prefs.getString(key), qPrintable(key));
        // With the three keys gone the card falls back to the name of the default sound.
        QCOMPARE(soundName(&screen), QStringLiteral("Level Up"));

        // A built-in choice stays device-wide; clearing nothing uploaded leaves it.
        testing::await(screen._selectBuiltinSound(QStringLiteral("velmora42-notification-457196.mp3")));
        QCOMPARE(lastBody("POST", "/settings")["notification_sound"], Json("velmora.caf"));
        // Without the store's key, only the device-wide choice is left. Since that is not an
        // upload, the second clear must not remove it.
        prefs.remove(app::store::PosOptionKeys::soundPath(kStore));
        testing::await(screen._clearNotificationSound());
        QCOMPARE(prefs.getString(app::store::PosOptionKeys::globalSoundPath),
                 QStringLiteral("velmora42-notification-457196.mp3"));
    }

    // The uploaded sound's clear, double-clicked in the sound list: the built-in row that moves up under
    // the pointer takes nothing of it, neither chosen nor played.
    void aDoubleClickedSoundClearTakesOnlyTheUpload()
    {
        app::PreferencesStore::instance().setString(app::store::PosOptionKeys::soundPath(kStore),
                                                    QStringLiteral("/docs/notification_sounds/order_b1.wav"));
        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        // The click goes to a point on the screen, so the page gets a real size and is shown.
        screen.resize(_window->size());
        screen.show();
        QTRY_VERIFY(screen.isSettingsRead()); // else no built-in sound could be chosen at all
        app::AppToast::hide();
        // This task ends when the dialog closes. It is kept here and awaited at the end, after the
        // dialog has been popped.
        QCoro::Task<> selector = screen._showSoundSelectorDialog();
        QPushButton *clear = nullptr;
        QTRY_VERIFY((clear = _window->findChild<QPushButton *>(QStringLiteral("SoundClearUpload"))) && clear->isVisible());
        // Worked out once, before the first click. The clear button disappears with its row, and
        // the second click has to land on the same spot, not on the same widget.
        const QPoint at = clear->mapToGlobal(clear->rect().center());
        // Climbs from the widget under the point to the row that holds it. A row without a clear
        // button is a built-in one; a point outside a row gives false, so the wait below goes on
        // until the list has moved up.
        const auto builtInRowAt = [at] {
            for (QWidget *widget = QApplication::widgetAt(at); widget; widget = widget->parentWidget())
                if (widget->objectName() == QStringLiteral("SoundRow"))
                    return widget->findChild<QPushButton *>(QStringLiteral("SoundClearUpload")) == nullptr;
            return false;
        };

        testing::PlatformMouse mouse;
        mouse.click(at);
        QVERIFY(testing::waitUntil(builtInRowAt, "the list laid out again, a built-in sound under the pointer"));
        // The second press comes after the list has been laid out again, which is the moment when
        // the built-in row lies under the pointer and could take it for a choice.
        mouse.clickSoonAfter(at);
        QCoreApplication::processEvents();
        QVERIFY(!screen.options().sound);
        // A sound tried here has no output to play on, and says so.
        QVERIFY(!screen.previewingSound());
        QCOMPARE(lastToast(), QString());
        // Closing the dialog lets the waiting task finish; awaiting it before this would never
        // end.
        app::ResponsiveModal::pop(_window->findChild<QWidget *>(QStringLiteral("SoundSelector")));
        testing::await(std::move(selector));
    }

    void pushOnADeviceWithoutItSaysSo()
    {
        app::store::PosOptionsSettingsScreen screen(kStore, _window.get());
        testing::await(screen._enableDeviceNotifications());
        // The user is told where to allow notifications instead of seeing the button do nothing.
        QCOMPARE(lastToast(), QStringLiteral("ยังเปิดแจ้งเตือนไม่ได้ กรุณาอนุญาต Notification ในการตั้งค่า"));
    }
    void bannerFormWaitsForItsPicture()
    {
        std::vector<Json> saved;
        const QString token = ownerToken();
        // The list is declared before the form whose callback writes to it, so it outlives the
        // form.
        app::store::AddBannerModal form(kStore, token, std::nullopt, [&saved](Json body) { saved.push_back(body); }, {},
                                        _window.get());
        auto *saveButton = form.findChild<QPushButton *>(QStringLiteral("BannerFormSave"));
        // A refused upload: the picked picture is dropped, so nothing (and no old name) is saved.
        _server->script(QStringLiteral("POST"), QStringLiteral("/upload"), Reply::json(Json{{"success", false}}, 413));
        testing::await(form._uploadBanner(QByteArray("jpeg"), QStringLiteral("b.jpg")));
        QCOMPARE(lastToast(), QStringLiteral("เกิดข้อผิดพลาด: เซิร์ฟเวอร์ตอบกลับด้วยรหัส 413"));
        // The refused upload left no image name, so save() returns false, and its own toast
        // replaces the one about the 413.
        QVERIFY(!form.save());
        QCOMPARE(lastToast(), QStringLiteral("กรุณาเลือกรูปภาพแบนเนอร์ก่อนบันทึกครับนาย!"));
        QVERIFY(saved.empty());

        // While the upload runs, saving waits.
        _server->clearScripts();
        // Held without awaiting, so the lines below look at the form while the upload is still
        // running. Both the button and save() itself must refuse then, as the image name is not
        // known yet.
        auto upload = form._uploadBanner(QByteArray("jpeg"), QStringLiteral("b.jpg"));
        QVERIFY(form.isUploading());
        QVERIFY(!saveButton->isEnabled());
        QVERIFY(!form.save());
        testing::await(std::move(upload));
        QVERIFY(saveButton->isEnabled());
        QVERIFY(form.save());
        QCOMPARE(saved.size(), size_t(1));
        // What is saved is the name the server gave the upload, not the local "b.jpg".
        QVERIFY(QString::fromStdString(saved[0]["image_name"].get<std::string>()).contains(QStringLiteral("/uploads/")));
        QCOMPARE(saved[0]["title"], Json("โปรโมชันหน้าร้าน"));
        QCOMPARE(saved[0]["is_active"], Json(true));
        // The form was opened without a banner, and a body without an id is what marks it as a new
        // one.
        QVERIFY(!saved[0].contains("id"));

        // The back action on a changed form asks before dropping it.
        app::store::AddBannerModal edited(kStore, token, Json{{"id", 7}, {"image_name", "promo.jpg"}}, {}, {}, _window.get());
        // Nothing has been changed yet, so Escape raises no question.
        QTest::keyClick(&edited, Qt::Key_Escape);
        QVERIFY(!_window->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")));
        // The banner passed in says nothing about being active and starts out visible, so clearing
        // the box is a real change and the next Escape has to ask.
        edited.findChild<QCheckBox *>(QStringLiteral("BannerVisible"))->setChecked(false);
        QTest::keyClick(&edited, Qt::Key_Escape);
        QTRY_VERIFY(_window->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")));
        app::ResponsiveModal::pop(_window->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")));
        QTRY_VERIFY(!_window->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")));
    }

    void bannersSaveAndRefusedDeletesAreSaid()
    {
        app::store::BannerManagementScreen screen(_window.get());
        QTRY_VERIFY(!screen.isLoading());
        const size_t before = screen.banners().size();
        testing::await(screen._saveBannerToDatabase(Json{{"image_name", "promo.jpg"}, {"title", "t"}, {"link_url", ""},
                                                         {"sort_order", 0}, {"is_active", false}}));
        QCOMPARE(screen.banners().size(), before + 1);
        // The banner just saved is expected at the end of the list. Its id is read as text because
        // the delete call takes a string.
        const QString id = app::jsonText(screen.banners().back(), "id");
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/banners"), Reply::error(500, "ลบไม่ได้"));
        // The result is false and the banner stays listed. Unlike the checkout options' sync, the
        // toast here passes on the server's own message.
        QVERIFY(!testing::await(screen._deleteBanner(id)));
        QCOMPARE(lastToast(), QStringLiteral("ลบแบนเนอร์ไม่สำเร็จ: ลบไม่ได้"));
        QCOMPARE(screen.banners().size(), before + 1);
        _server->clearScripts();
        QVERIFY(testing::await(screen._deleteBanner(id)));
        QCOMPARE(screen.banners().size(), before);
    }
    void tableQrDialogGeneratesAndPrints()
    {
        const Json table = posInit()["tables"][0];
        const QString tableId = app::jsonText(table, "id");
        app::store::TableQrRequest request;
        request.tableLabel = QStringLiteral("T-1");
        request.brandId = kStore;
        request.tableId = tableId;
        // The result below is A and a: the second A is a duplicate, " a " is trimmed and kept
        // because case counts, and "null" and the empty string are dropped as no tokens.
        request.tokens = {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral(" a "), QStringLiteral("null"), QString()};
        request.authToken = ownerToken();
        request.storeName = QStringLiteral("บ้านสวน");
        QStringList failures;
        // Printing reports its failure through this callback. The list it fills is captured by
        // reference and outlives both dialogs.
        request.onPrintFailure = [&failures](QString title, app::PrintJob, std::optional<app::PrintResult>) -> QCoro::Task<> {
            failures << title;
            co_return;
        };
        app::store::TableQrModal dialog(request, _window.get());
        QCOMPARE(dialog.activeTokens(), (QStringList{QStringLiteral("A"), QStringLiteral("a")}));
        // The token follows the table id with nothing between them, so the link ends in the id and
        // then "A".
        QVERIFY(dialog._orderUrl().endsWith(QStringLiteral("/shop/") + kStore + QStringLiteral("/table/") + tableId + QStringLiteral("A")));

        auto *count = dialog.findChild<QLineEdit *>(QStringLiteral("TableQrCountField"));
        // Typed key by key on a Thai keyboard layout, the field takes the digits and counts them.
        count->clear();
        testing::typeKeys(count, QStringLiteral("๑๒"));
        QCOMPARE(count->text(), QStringLiteral("๑๒"));
        QCOMPARE(dialog.generateCount(), 12);
        // The count is held between 1 and 50: "0" becomes 1, "75" becomes 50, and an empty field
        // counts as 50. The row with 3 comes last on purpose, as the field's text is what the next
        // step sends.
        for (const auto &[typed, expected] : {std::pair{"0", 1}, {"75", 50}, {"", 50}, {"3", 3}}) {
            count->setText(QString::fromLatin1(typed));
            QCOMPARE(dialog.generateCount(), expected);
        }
        testing::await(dialog._generateTokens());
        const Json sent = lastBody("POST", "/tables");
        QCOMPARE(sent["action"], Json("generate_tokens"));
        QCOMPARE(sent["count"], Json(3));
        // The two tokens from the start and the three generated ones make five.
        QCOMPARE(dialog.activeTokens().size(), 5);
        QCOMPARE(dialog._previewToken(), QStringLiteral("A")); // the oldest stays on the main view

        _server->script(QStringLiteral("POST"), QStringLiteral("/tables"), Reply::error(500, "ปิดปรับปรุง"));
        testing::await(dialog._generateTokens());
        QCOMPARE(lastToast(), QStringLiteral("สร้าง QR ไม่สำเร็จ: ปิดปรับปรุง"));
        QCOMPARE(dialog.activeTokens().size(), 5);

        // No printer is set up here: the failure goes to the caller with its title.
        testing::await(dialog._printTokens({QStringLiteral("A")}));
        QCOMPARE(failures, QStringList{QStringLiteral("พิมพ์ QR โต๊ะไม่สำเร็จ")});

        // The first dialog goes on with the request it was given; the change is for the second
        // one. In static mode the link ends in the table id even when a token is passed, as the
        // printed code has to stay valid, and there is no set of codes for the multi view to show.
        request.qrMode = QStringLiteral("static");
        app::store::TableQrModal still(request, _window.get());
        QVERIFY(still._orderUrl(QStringLiteral("A")).endsWith(QStringLiteral("/table/") + tableId));
        still.setMultiView(true);
        QVERIFY(!still.isMultiView());
    }

    void nfcFollowsTheBackEndsQrModeAndTheWriter()
    {
        // The device and the server disagree on purpose here: "static" is stored, "rotating" is
        // replied. The screen must end on the server's value and hide the NFC button.
        app::PreferencesStore::instance().setString(app::store::PosOptionKeys::tableQrMode(kStore), QStringLiteral("static"));
        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"),
                        Reply::json(Json{{"success", true}, {"brand", {{"table_qr_mode", "rotating"}}}}));
        {
            app::store::TableManagementScreen screen(_window.get());
            QTRY_COMPARE(screen.tableQrMode(), QStringLiteral("rotating"));
            QVERIFY(screen.findChild<QWidget *>(QStringLiteral("TableNfcMode"))->isHidden());
        }
        _server->clearScripts();
        // Set again, because the first screen may have stored the server's "rotating" under this
        // key.
        app::PreferencesStore::instance().setString(app::store::PosOptionKeys::tableQrMode(kStore), QStringLiteral("static"));
        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"),
                        Reply::json(Json{{"success", true}, {"brand", {{"table_qr_mode", "static"}}}}));
        app::store::TableManagementScreen screen(_window.get());
        QTRY_VERIFY(!screen.tables().empty());
        QCOMPARE(screen.tableQrMode(), QStringLiteral("static"));
        // No NFC writer on this host: the button says so and write mode stays off.
        testing::await(screen._toggleNfcMode());
        QVERIFY(!screen.isNfcMode());
        QCOMPARE(lastToast(), QStringLiteral("อุปกรณ์นี้ยังไม่ได้เปิดใช้งาน NFC หรือเครื่องไม่รองรับ NFC ครับ"));

        QStringList written;
        // Answers on the NFC channel in place of a device. It says true to whatever method is
        // called, so the check before switching on passes as well, and it records the payload of
        // writes alone.
        const engine::MethodChannel nfc(QString::fromLatin1(plugins::channels::kNfcWriter));
        nfc.setMethodCallHandler([&written](const engine::MethodCall &call) -> QCoro::Task<Json> {
            if (call.method == QLatin1String("writeNfcTag"))
                written << QString::fromStdString(call.arguments.value("payload", std::string()));
            co_return true;
        });
        testing::await(screen._toggleNfcMode());
        QVERIFY(screen.isNfcMode());
        const Json table = screen.tables().front();
        testing::await(screen._writeTableToNfc(table));
        // Removed before the test ends, because the handler holds a reference to the local list.
        nfc.setMethodCallHandler({});
        QCOMPARE(written, QStringList{app::store::tableNfcPayload(table, kStore, app::store::TableQrModal::webShopBase())});
        QVERIFY(lastToast().startsWith(QStringLiteral("เขียน NFC โต๊ะ ")));
    }
    // Store settings, reached from the drawer, opens the drawer from its header tile; each page it opens
    // shows a back arrow there and goes back with Escape, Alt+Left and the mouse's back button; Escape on
    // the settings page leads back to the till.
    void settingsPagesHaveAWayBack()
    {
        QStringList drawers;
        app::setDrawerOpener([&drawers](QWidget *, const QString &key) { drawers << key; });
        app::Navigator navigator(
            [](const app::RouteSettings &settings) -> QWidget * {
                // The till's route gets an empty widget, which keeps the real till and its
                // requests out of this test; the other routes build their real pages.
                return settings.name == QLatin1String("/") ? new QWidget : app::RouteTable::generate(settings);
            },
            _window.get());
        navigator.resize(_window->size());
        navigator.show();
        app::Navigator::setRoot(&navigator);
        navigator.pushNamed(QStringLiteral("/"));
        // Keeps the bottom page and puts the settings on top, so the depth is 2 from here on.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/settings"),
                                          [&navigator](const app::RouteSettings &) { return navigator.depth() <= 1; });
        app::store::StoreSettingsScreen *settings = nullptr;
        QTRY_VERIFY((settings = navigator.currentPage()->findChild<app::store::StoreSettingsScreen *>()));
        QTRY_VERIFY(settings->isOwner());
        // Pages come with one of two header kinds, each with its own tile name. The second is
        // tried when the first is not there.
        const auto leadTile = [&navigator] {
            return navigator.currentPage()->findChild<app::IconTileButton *>(QStringLiteral("KelvaroPageHeaderIcon"))
                       ?: navigator.currentPage()->findChild<app::IconTileButton *>(QStringLiteral("ResponsivePageShellIcon"));
        };
        QCOMPARE(leadTile()->glyph(), app::theme::MaterialIcons::menu);
        QTest::mouseClick(leadTile(), Qt::LeftButton);
        QCOMPARE(drawers, QStringList{QStringLiteral("settings")});

        // Looks for the page by its class name as text, which lets one table describe pages of
        // different types. The current page comes first in the list, since it may be the wanted
        // widget itself and findChildren() leaves it out.
        const auto findPage = [&navigator](const char *className) -> QWidget * {
            QList<QWidget *> candidates = navigator.currentPage()->findChildren<QWidget *>();
            candidates.prepend(navigator.currentPage());
            for (QWidget *candidate : candidates)
                if (QLatin1String(candidate->metaObject()->className()) == QLatin1String(className))
                    return candidate;
            return nullptr;
        };
        struct Way {
            const char *button;
            const char *page;
            std::function<void(QWidget *)> back;
        };
        // Each page is left in a different way (Escape, Alt+Left, the mouse's back button), so the
        // three ways are covered along with the three pages.
        const std::vector<Way> ways{
            {"StoreQuickStaff", "app::store::StaffManagementScreen",
             [](QWidget *page) { QTest::keyClick(page, Qt::Key_Escape); }},
            {"StoreQuickCheckout", "app::store::PosOptionsSettingsScreen",
             [](QWidget *page) { QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier); }},
            {"StoreQuickReceipt", "app::ReceiptSettingsScreen",
             [](QWidget *page) { QTest::mousePress(page, Qt::BackButton, {}, QPoint(40, 300)); }},
        };
        for (const Way &way : ways) {
            settings->findChild<QPushButton *>(QLatin1String(way.button))->click();
            // Three pages deep: the till, the settings and the page just opened. Going back must
            // bring it to exactly 2, as closing two pages at once would land on the till.
            QTRY_COMPARE(navigator.depth(), 3);
            QWidget *page = nullptr;
            QTRY_VERIFY((page = findPage(way.page)));
            QCOMPARE(leadTile()->glyph(), app::theme::MaterialIcons::arrowBack);
            way.back(page);
            QTRY_COMPARE(navigator.depth(), 2);
            QVERIFY(settings->isVisible());
        }
        // Still the one opening from the settings page's own tile; the trips to the other pages
        // and back added none.
        QCOMPARE(drawers.size(), 1);

        QTest::keyClick(settings, Qt::Key_Escape);
        QTRY_COMPARE(navigator.depth(), 1);
    }

    void leavingStoreSettingsAsksAndClosesOnlyAfterASave()
    {
        app::Navigator navigator([](const app::RouteSettings &) { return new QWidget; }, _window.get());
        navigator.resize(_window->size());
        navigator.show();
        app::Navigator::setRoot(&navigator);
        navigator.pushNamed(QStringLiteral("/"));
        // The navigator takes the page over and may delete it when it is popped; a QPointer turns
        // null then, where a plain pointer would dangle.
        QPointer<app::store::StoreSettingsScreen> screen = new app::store::StoreSettingsScreen(kStore, 0);
        navigator.push(screen);
        QTRY_VERIFY(screen->isOwner());
        screen->findChild<QLineEdit *>(QStringLiteral("StoreName"))->setText(QStringLiteral("บ้านสวน 3"));
        // Looked up at each call, because every Escape on the page brings a new question dialog.
        const auto question = [this] { return _window->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")); };

        // Escape on the question itself stays, edits and all.
        QTest::keyClick(screen.data(), Qt::Key_Escape);
        QTRY_VERIFY(question());
        // Sent to the question, not to the page: it closes the question alone and must not count
        // as leaving without saving.
        QTest::keyClick(question(), Qt::Key_Escape);
        QTRY_VERIFY(!question());
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(screen->_hasUnsavedChanges());

        // "บันทึก" with a refused save keeps the screen and the edits.
        _server->script(QStringLiteral("POST"), QStringLiteral("/settings"), Reply::error(500, "x"));
        QTest::keyClick(screen.data(), Qt::Key_Escape);
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>(QStringLiteral("ConfirmYes"))->click();
        // The request is awaited first, so the depth and the edits are checked after the save was
        // really tried and not while the question is still closing.
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).isEmpty());
        QTRY_VERIFY(!question());
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(screen->_hasUnsavedChanges());

        _server->clearScripts();
        QTest::keyClick(screen.data(), Qt::Key_Escape);
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>(QStringLiteral("ConfirmYes"))->click();
        // The page closes by itself once the save has been accepted; no second answer is needed.
        QTRY_COMPARE(navigator.depth(), 1);
        // The navigator is a local variable, so the global root is cleared before it goes out of
        // scope.
        app::Navigator::setRoot(nullptr);
    }
};

PLATTERA_TEST_MAIN(TestStoreAdmin)
#include "tst_store_admin.moc"
