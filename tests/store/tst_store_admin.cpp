#include "app/core/json_lookup.h"
#include "app/core/preferences_store.h"
#include "app/inventory/inventory_http.h"
#include "app/pos/pos_pricing.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/store/brand_settings.h"
#include "app/store/discount_rules.h"
#include "app/store/discount_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_rules.h"
#include "devserver/routes_auth.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using app::InventoryReply;
using app::sendInventoryRequest;
using devserver::Reply;

namespace {
const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
const char *const kAmericano = "d677b3a2-de46-5516-ae55-5e1d9844a3fc";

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

    QString ownerToken() { return testing::await(app::StorageService::getToken()).value_or(QString()); }
    Json posInit()
    {
        return testing::await(sendInventoryRequest("GET", app::ApiService::initPos(), ownerToken())).body;
    }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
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
        QCOMPARE(newPrice, 22.5);
        QTRY_COMPARE(screen.discounts().size(), after["discounts"].size());
    }

    void refusedDiscountsAreSaidAndKept()
    {
        app::store::DiscountScreen screen;
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/discounts")).isEmpty());
        // The back end also refuses a rule that would raise prices.
        Json body = app::store::DiscountDraft{}.createBody();
        body["name"] = "แพงขึ้น";
        body["value"] = -20.0;
        body["type"] = "fixed";
        QVERIFY(!testing::await(screen._createNewDiscount(body)));
        // A refused delete leaves the list as it was.
        const size_t count = posInit()["discounts"].size();
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/discounts"), Reply::error(500, "x"));
        testing::await(sendInventoryRequest("DELETE", app::ApiService::baseUrl() + QStringLiteral("/discounts?id=none"),
                                            ownerToken()));
        QCOMPARE(posInit()["discounts"].size(), count);
    }

    void newTableShowsInTheSelector()
    {
        app::store::TableManagementScreen screen;
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/tables")).isEmpty());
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
        for (const Json &table : screen.tables())
            if (table["label"] == "T-9")
                created = table;
        testing::await(screen._saveTableData(app::store::tableSaveBody(QStringLiteral("T-10"), created)));
        QCOMPARE(Json::parse(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/tables")).last().body.toStdString())["access_token"],
                 created["access_token"]);
        testing::await(screen._deleteTable(QStringLiteral("a&id=b")));
        QCOMPARE(_server->requestsTo(QStringLiteral("DELETE"), QStringLiteral("/tables")).last().query.queryItemValue(
                     QStringLiteral("id"), QUrl::FullyDecoded),
                 QStringLiteral("a&id=b"));
    }

    void cashierCannotManageTheStore()
    {
        const QString cashier = testing::await(signIn(_server->baseUrl(), QStringLiteral("cashier@plattera.test")));
        const Json body{{"name", "ร้านของแคชเชียร์"}};
        for (const auto &[method, path] : {std::pair{"POST", "/settings"}, {"POST", "/discounts"}, {"GET", "/staff"},
                                           {"POST", "/tables"}, {"POST", "/banners"}, {"DELETE", "/tables?id=x"}}) {
            const InventoryReply reply = testing::await(sendInventoryRequest(
                method, app::ApiService::baseUrl() + QString::fromLatin1(path), cashier,
                QByteArray(method) == "GET" || QByteArray(method) == "DELETE" ? std::nullopt : std::optional<Json>(body)));
            QVERIFY2(reply.status == 403, path);
        }
        const InventoryReply settings = testing::await(sendInventoryRequest("GET", app::ApiService::settings(), cashier));
        QCOMPARE(settings.body["brand"]["name"], Json("บ้านสวนคาเฟ่"));
        QCOMPARE(settings.body["isOwner"], Json(false));
    }

    void ownerSavesStoreSettings()
    {
        app::store::StoreSettingsScreen screen(kStore, 0);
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
        QCOMPARE(app::BrandSettings::storeName(*app::BrandSettings::readCachedCopy(kStore)), QStringLiteral("บ้านสวน 2"));
        // The logo file name never leaves the logo folder.
        QVERIFY(!app::store::StoreSettingsScreen::_localLogoFile(QStringLiteral("../x")).contains(QStringLiteral("../")));
    }
};

QTEST_MAIN(TestStoreAdmin)
#include "tst_store_admin.moc"
