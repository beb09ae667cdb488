/*
 * Runs the ingredient service against a DevServer and checks both ends: the request the server
 * recorded, and the value or exception text the caller got back. One server serves the whole run,
 * while the session, the request log and the scripted replies are reset before each test. A test
 * that needs a particular reply scripts it before making the call. Calls without a script get the
 * server's own answers, which the stock test uses to follow one ingredient from creation to waste.
 */
#include "app/core/preferences_store.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/inventory_error.h"
#include "app/session/storage_service.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::IngredientApiService;
using devserver::Reply;

namespace {

using testing::kDemoStore;

// Turns a failed call into the text of its exception, so a test can compare messages. The task is
// awaited here and its result dropped; an empty string means nothing was thrown. Only exceptions
// derived from std::exception are caught, others reach the test runner.
template <typename T>
QString failureOf(QCoro::Task<T> &&task)
{
    try {
        testing::await(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class TestIngredientApi : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Shared by the tests, so whatever one of them leaves in it must be cleared by init() before
    // the next.
    std::unique_ptr<devserver::DevServer> _server;

    // Kept outside the private slots so that Qt Test does not run it as a test. At least one
    // matching request must have been recorded, since last() needs a list that is not empty.
    Json lastBody(const QString &method = QStringLiteral("POST"))
    {
        return Json::parse(_server->requestsTo(method, QStringLiteral("/ingredients")).last().body.toStdString());
    }

private slots:
    // Qt Test runs this once, before the first test. Preferences go to a temporary directory, so
    // the run does not write to the user's own file. The base URL comes from the server object, so
    // it is exported after the start.
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    // Qt Test runs this before each test, which therefore begins signed in as the demo owner.
    void init()
    {
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        // Signing in is given the same server, so the log is cleared after it; tests that read
        // gets[0] or last() count on seeing just their own requests.
        _server->clearRequests();
        _server->clearScripts();
    }

    void withoutSessionNothingIsSent()
    {
        // Undoes the sign-in made by init(). The call must then fail before it reaches the
        // network, which the empty GET log shows.
        testing::await(app::StorageService::clearAll());
        _server->clearRequests();
        QCOMPARE(failureOf(IngredientApiService::list()), IngredientApiService::kSessionExpired);
        QVERIFY(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/ingredients")).isEmpty());
    }

    void searchIsTrimmedAndEncoded()
    {
        testing::await(IngredientApiService::list(QStringLiteral("   ")));
        testing::await(IngredientApiService::list(QStringLiteral("  หมู&limit=1 ")));
        const auto gets = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/ingredients"));
        // A search of blanks is left out altogether: the single query item is the limit of 100.
        QCOMPARE(gets[0].query.queryItems().size(), 1);
        QCOMPARE(gets[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
        // The & and = typed in the search must stay part of its text. Unencoded, they would add a
        // second limit with the value 1.
        QCOMPARE(gets[1].query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), QStringLiteral("หมู&limit=1"));
        QCOMPARE(gets[1].query.allQueryItemValues(QStringLiteral("limit")), QStringList{QStringLiteral("100")});
    }

    void repliesDecideSuccessAndMessage()
    {
        // A successful reply without a list counts as an empty list, whereas a list without the
        // success flag is a failure.
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"), Reply::json(Json{{"success", true}}));
        QVERIFY(testing::await(IngredientApiService::list()).empty());
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"), Reply::json(Json{{"ingredients", Json::array()}}));
        QCOMPARE(failureOf(IngredientApiService::list()), QStringLiteral("โหลดวัตถุดิบไม่สำเร็จ"));
        // An error message sent by the server is passed on as it is. The 502 below has no readable
        // JSON, so the method's own message is used.
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"), Reply::error(500, "ระบบขัดข้อง"));
        QCOMPARE(failureOf(IngredientApiService::history()), QStringLiteral("ระบบขัดข้อง"));
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"), Reply::text("<html>", 502));
        QCOMPARE(failureOf(IngredientApiService::metadata()), QStringLiteral("โหลดหมวดหมู่และหน่วยไม่สำเร็จ"));
        // The success flag is not enough: an entry that is not an object, here the number 1, fails
        // the whole list.
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"),
                        Reply::json(Json{{"success", true}, {"ingredients", Json::array({1})}}));
        QCOMPARE(failureOf(IngredientApiService::list()), QStringLiteral("โหลดวัตถุดิบไม่สำเร็จ"));
    }

    void writeBodies()
    {
        const Json unit = testing::await(IngredientApiService::createUnit(QStringLiteral("กำ"), QStringLiteral("กำ")));
        QCOMPARE(unit["dimension"], Json("custom"));
        Json body = lastBody();
        QCOMPARE(body["dimension"], Json("custom"));
        // contains() comes first because the key has to be sent with an explicit null, not left
        // out.
        QVERIFY(body.contains("factor_to_canonical") && body["factor_to_canonical"].is_null());

        // Waste is sent as a positive 250; the request does not turn it into a negative amount.
        testing::await(IngredientApiService::movement(QStringLiteral("i-pork"), QStringLiteral("WASTE"), std::nullopt, 250));
        body = lastBody();
        QVERIFY(body.contains("note") && body["note"].is_null());
        QCOMPARE(body["quantity_delta"], Json(250.0));

        // A numeric receipt id comes back as text, and a reply without one gives an empty string,
        // not an error.
        _server->script(QStringLiteral("POST"), QStringLiteral("/ingredients"), Reply::json(Json{{"success", true}, {"receipt_id", 15}}));
        QCOMPARE(testing::await(IngredientApiService::receiveBatch(std::nullopt, Json::array(), std::nullopt, std::nullopt)),
                 QStringLiteral("15"));
        body = lastBody();
        QVERIFY(body["received_at"].get<std::string>().ends_with("Z"));
        _server->script(QStringLiteral("POST"), QStringLiteral("/ingredients"), Reply::json(Json{{"success", true}}));
        QCOMPARE(testing::await(IngredientApiService::receiveBatch(std::nullopt, Json::array(), std::nullopt, std::nullopt)),
                 QString());
    }

    // The demo back end keeps what it accepts: a new ingredient, its receipt in cases and its waste.
    void devserverKeepsIngredientStock()
    {
        const app::IngredientMetadata metadata = testing::await(IngredientApiService::metadata());
        QVERIFY(!metadata.units.empty());
        Json create{{"name", "น้ำดื่มทดสอบ"}, {"sku", ""},      {"category_id", nullptr}, {"base_unit_id", "u-bottle"},
                    {"minimum_stock", 12},      {"allow_negative", true},
                    {"units", Json::array({{{"unit_id", "u-box"}, {"conversion_to_base", 24}, {"is_default_purchase_unit", true}}})}};
        testing::await(IngredientApiService::create(create));
        std::vector<Json> found = testing::await(IngredientApiService::list(QStringLiteral("น้ำดื่มทดสอบ")));
        QCOMPARE(found.size(), std::size_t(1));
        const QString id = QString::fromStdString(found[0]["id"].get<std::string>());
        // Two boxes of 24 bottles add 2 x 24 = 48 to the stock, counted in the base unit.
        Json items = Json::array({{{"ingredient_id", id.toStdString()},
                                   {"unit_id", "u-box"},
                                   {"purchase_quantity", 2},
                                   {"conversion_to_base", 24},
                                   {"unit_cost", 120}}});
        QVERIFY(!testing::await(IngredientApiService::receiveBatch(std::nullopt, items, std::nullopt, std::nullopt)).isEmpty());
        testing::await(IngredientApiService::movement(id, QStringLiteral("WASTE"), QStringLiteral("ขวดแตก"), 3));
        // The list is read again because the earlier copy predates the receipt: 48 received less 3
        // wasted leaves 45.
        found = testing::await(IngredientApiService::list(QStringLiteral("น้ำดื่มทดสอบ")));
        QCOMPARE(app::ingredients::onHandOf(found[0]), 45.0);
        // The latest movement comes first, so index 0 is the waste and not the receipt.
        const std::vector<Json> history = testing::await(IngredientApiService::history());
        QCOMPARE(history[0]["movement_type"], Json("WASTE"));
        QCOMPARE(history[0]["ingredients"]["name"], Json("น้ำดื่มทดสอบ"));
        // Zero or unreadable amounts are refused, never booked.
        QCOMPARE(failureOf(IngredientApiService::movement(id, QStringLiteral("WASTE"), std::nullopt, 0)),
                 QStringLiteral("จำนวนต้องมากกว่า 0"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
PLATTERA_TEST_MAIN(TestIngredientApi)
#include "tst_ingredient_api.moc"
