// The sales screen's 5-second refresh on a till at rest: an unchanged catalogue writes nothing (neither
// the database nor the preferences file), a changed one reaches the grid within one refresh and writes
// only its changed rows, a long catalogue write lets a sale through between its chunks, and a reply with a
// part of the wrong kind changes nothing.
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/data/database.h"
#include "app/data/database_helper.h"
#include "app/data/payment_repository.h"
#include "app/kit/app_overlay.h"
#include "app/pos/pos_catalogue_store.h"
#include "app/pos/pos_pricing.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_grid.h"
#include "app/session/api_service.h"
#include "app/store/brand_settings.h"
#include "tests/data/sale_fixture.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::pos::PosScreen;
using app::pos::ProductGridModel;
using app::pos::PosScreenState;
using namespace dbtest;
using posfixture::kAmericano;
using posfixture::kStore;

namespace {

const char *const kCatalogueTables[] = {"products", "categories", "discounts", "discount_products",
                                        "catalogue_digests"};

// Every row the catalogue's tables take from now on is logged by triggers on the database's own
// connection (temporary: they go with it).
void logCatalogueWrites()
{
    query("CREATE TEMP TABLE IF NOT EXISTS written (tbl TEXT, op TEXT)");
    query("DELETE FROM written");
    for (const char *table : kCatalogueTables)
        for (const char *op : {"INSERT", "UPDATE", "DELETE"})
            query(std::string("CREATE TEMP TRIGGER IF NOT EXISTS log_") + table + "_" + op + " AFTER " + op + " ON main." +
                  table + " BEGIN INSERT INTO written VALUES ('" + table + "', '" + op + "'); END");
}

QStringList catalogueWrites()
{
    QStringList writes;
    for (const Json &row : query("SELECT tbl, op FROM written"))
        writes << QString::fromStdString(row["tbl"].get<std::string>() + " " + row["op"].get<std::string>());
    return writes;
}

Json &serverProduct(devserver::DevServer &server, const char *id)
{
    for (Json &product : server.store()["products"])
        if (product["id"] == Json(id))
            return product;
    qFatal("no such demo product");
}

int gridRowOf(ProductGridModel &model, const char *id)
{
    for (int row = 0; row < model.count(); ++row)
        if (model.product(row)["id"] == Json(id))
            return row;
    return -1;
}

// A reply of `count` products, in the order given.
Json generatedReply(int count)
{
    Json products = Json::array();
    for (int i = 0; i < count; ++i)
        products.push_back(Json{{"id", "p-" + std::to_string(i)}, {"name", "สินค้า " + std::to_string(i)}, {"price", 10 + i % 7}});
    return Json{{"categories", Json::array()}, {"products", std::move(products)}, {"discounts", Json::array()}};
}

// The ids of a list's entries, in order.
QStringList idsOf(const Json &list)
{
    QStringList ids;
    for (const Json &entry : list)
        ids << app::jsonText(app::jsonMember(entry, "id"));
    return ids;
}

// The list parts of a "/pos/init" reply, in the order shownLists() gives them.
const QStringList kListParts{"categories", "products", "topping_options", "tables", "discounts", "unpaid_orders"};

// The ids of what the till shows of each list part.
QList<QStringList> shownLists(const PosScreenState &state)
{
    return {idsOf(state._categories), idsOf(state._products),  idsOf(state._toppingOptions),
            idsOf(state._tables),     idsOf(state._discounts), idsOf(state._unpaidOrders)};
}

// The reply with a product and a table more, "new-products" and "new-tables": a till that took the reply,
// or any part of it, shows one of them.
Json withNewProductAndTable(Json reply)
{
    for (const char *part : {"products", "tables"}) {
        Json added = reply[part][0];
        added["id"] = std::string("new-") + part;
        reply[part].push_back(added);
    }
    return reply;
}

} // namespace

class TestCatalogueRefresh : public QObject {
    Q_OBJECT

    posfixture::StateFixture _fixture;
    devserver::DevServer *_server = nullptr;

    std::unique_ptr<PosScreenState> startedState() { return _fixture.start(nullptr); }

    QList<devserver::Request> initRequests() const
    {
        return _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init"));
    }

private slots:
    void initTestCase()
    {
        _fixture.initTestCase();
        _server = _fixture.server.get();
    }
    void init() { _fixture.init(); }
    void cleanup()
    {
        app::AppOverlay::setRoot(nullptr);
        _fixture.cleanup();
    }
    void cleanupTestCase() { app::AutoPrintQueue::setCurrent(nullptr); }

    void theBackEndAnswersNotModifiedToItsOwnTag()
    {
        const app::HttpResponse first = testing::await(app::ApiService::getAuth(app::ApiService::initPos()));
        const QByteArray tag = first.header("etag");
        QVERIFY(!tag.isEmpty());
        app::HttpHeaders conditional{{"If-None-Match", tag}};
        const app::HttpResponse again = testing::await(app::ApiService::getAuth(app::ApiService::initPos(), conditional));
        QCOMPARE(again.statusCode, 304);
        QVERIFY(again.body.isEmpty());
        serverProduct(*_server, kAmericano)["price"] = 50;
        const app::HttpResponse changed = testing::await(app::ApiService::getAuth(app::ApiService::initPos(), conditional));
        QCOMPARE(changed.statusCode, 200);
        QVERIFY(changed.header("etag") != tag);
    }

    // Refreshes with nothing new for the catalogue: "not modified", a reply whose open orders alone
    // changed, and a restart on the same copy. None writes a row of the catalogue or the preferences file.
    void anUnchangedCatalogueWritesNothing()
    {
        auto state = startedState();
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        logCatalogueWrites();
        app::PreferencesStore &prefs = app::PreferencesStore::instance();
        const quint64 prefsWrites = prefs.fileWrites();
        const Json shown = state->_products;

        testing::await(state->_fetchPosData());
        QVERIFY(!initRequests().last().header("if-none-match").isEmpty());
        QCOMPARE(state->_products, shown);

        Json &orders = _server->store()["unpaid_orders"];
        Json order = orders[0];
        order["id"] = "o-new";
        orders.push_back(order);
        testing::await(state->_fetchPosData());
        QCOMPARE(int(state->_unpaidOrders.size()), 2);

        state->dispose();
        state = startedState();
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        QCOMPARE(int(state->_products.size()), int(shown.size()));

        QCOMPARE(catalogueWrites(), QStringList());
        QCOMPARE(prefs.fileWrites(), prefsWrites);
    }

    void aChangedPriceReachesTheGridInOneRefresh()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new PosScreen(kStore, PosScreen::Options{false});
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        PosScreenState *state = screen->state();
        QTRY_VERIFY_WITH_TIMEOUT(state->isInitialised(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        ProductGridModel &grid = screen->productGrid()->view()->model();
        QVERIFY(gridRowOf(grid, kAmericano) >= 0);
        QCOMPARE(grid.price(gridRowOf(grid, kAmericano)).value("final", Json()), Json(40.5)); // 45 less the 10 % discount
        logCatalogueWrites();

        serverProduct(*_server, kAmericano)["price"] = 60;
        testing::await(state->_fetchPosData());
        QCOMPARE(grid.price(gridRowOf(grid, kAmericano)).value("final", Json()), Json(54.0));
        // The copy took that one row (and the list's new digest), nothing else.
        QCOMPARE(catalogueWrites(), (QStringList{QStringLiteral("catalogue_digests DELETE"),
                                                 QStringLiteral("products UPDATE"),
                                                 QStringLiteral("catalogue_digests INSERT")}));
        QCOMPARE(query("SELECT price FROM products WHERE id = ?", {kAmericano})[0]["price"], Json(60.0));
        screen->state()->dispose();
    }

    // A reply with a part there but not of its kind (a text, a number or a map where a list goes; no map, or
    // an empty one, where the store's settings go) is a failed one: the till keeps what it showed, the
    // catalogue copy and the kept settings stay as they were. Taken as empty, it emptied the grid and the
    // copy until the next good reply. The rest of a /pos/init reply brings a new product and table, so a
    // reply taken in part shows too.
    void aPartNotOfItsKindFailsTheReply_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("part");
        QTest::addColumn<Json>("value");
        using Kinds = QList<std::pair<const char *, Json>>;
        for (const QString &part : kListParts)
            for (const auto &[name, value] :
                 Kinds{{"a text", Json("none")}, {"a number", Json(2)}, {"a map", Json::object()}})
                QTest::addRow("%s, %s", qPrintable(part), name) << QStringLiteral("/pos/init") << part << value;
        for (const auto &[name, value] :
             Kinds{{"null", Json()}, {"a text", Json("none")}, {"a list", Json::array()}, {"an empty map", Json::object()}})
            QTest::addRow("settings, %s", name) << QStringLiteral("/settings") << QStringLiteral("brand") << value;
    }

    void aPartNotOfItsKindFailsTheReply()
    {
        QFETCH(QString, path);
        QFETCH(QString, part);
        QFETCH(Json, value);
        auto state = startedState();
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        const QList<QStringList> before = shownLists(*state);
        for (const QStringList &ids : before)
            QVERIFY(!ids.isEmpty()); // every list has something to lose
        QVERIFY(before.first().size() > 1); // the categories, "ALL" besides
        const Json brand = state->_brand;
        QVERIFY(!app::jsonText(brand, "name").isEmpty());
        const QString settingsKey = app::BrandSettings::cacheKey(kStore);
        const std::optional<QString> keptSettings = app::PreferencesStore::instance().getString(settingsKey);
        QVERIFY(keptSettings);
        logCatalogueWrites();

        const app::HttpResponse good = testing::await(
            app::ApiService::getAuth(path == QLatin1String("/settings") ? app::ApiService::settings() : app::ApiService::initPos()));
        Json reply = Json::parse(good.body.toStdString());
        if (path == QLatin1String("/pos/init"))
            reply = withNewProductAndTable(std::move(reply));
        reply[part.toStdString()] = value;
        _server->script(QStringLiteral("GET"), path, devserver::Reply::json(reply));
        const qsizetype asked = _server->requestsTo(QStringLiteral("GET"), path).size();
        if (path == QLatin1String("/settings"))
            testing::await(state->_fetchBrandSettings());
        else
            testing::await(state->_fetchPosData());
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), path).size(), asked + 1); // the scripted reply taken

        QCOMPARE(shownLists(*state), before);
        QCOMPARE(state->_brand, brand);
        QCOMPARE(catalogueWrites(), QStringList());
        QCOMPARE(app::PreferencesStore::instance().getString(settingsKey), keptSettings);
    }

    // A "/settings" reply at HTTP 200 that holds no store's settings (an envelope with any reply-level key,
    // an error, a record of a name alone, a body that is no JSON) is a failed read: the till keeps its VAT
    // (the store's 10% excluded, not the defaults' 7% included) and the kept copy stays. A reply of the
    // store's that leaves the VAT out is taken, the VAT and the table QR mode kept as the till held them;
    // the control, the store's settings changed to 7% included, reach the till and the copy.
    void aSettingsReplyIsTakenOnlyWithTheStoresSettings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("fiftyBahtSells");
        QTest::addColumn<QString>("qrMode");
        for (const char *body :
             {R"({"success":true,"isOwner":true})", R"({"success":true,"isOwner":false})",
              R"({"success":false,"message":"x","code":"NO_STORE"})", R"({"error":"ไม่พบร้านค้า"})",
              R"({"success":true,"brand":{"isOwner":true}})", R"({"name":"TokenExpiredError","message":"jwt expired"})",
              R"({"name":"X"})", R"({"success":true,"brand":{"name":"X"}})",
              R"({"success":true,"brand":{"name":"X","config":{}}})"})
            QTest::addRow("%s", body) << QByteArray(body) << false << 10.0 << "excluded" << 55.0 << "static";
        QTest::newRow("no JSON") << QByteArray("<html>busy</html>") << false << 10.0 << "excluded" << 55.0 << "static";
        QTest::newRow("the store's settings without the VAT")
            << QByteArray(R"({"success":true,"isOwner":true,"brand":{"name":"ร้านใหม่","phone":"02-000-0000"}})") << true
            << 10.0 << "excluded" << 55.0 << "static";
        QTest::newRow("the store's settings, changed")
            << QByteArray(R"({"success":true,"isOwner":true,"brand":{"name":"ร้านใหม่","table_qr_mode":"rotating",)"
                          R"("config":{"vat":7,"vat_mode":"included"}}})")
            << true << 7.0 << "included" << 50.0 << "rotating";
    }

    void aSettingsReplyIsTakenOnlyWithTheStoresSettings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QFETCH(double, rate);
        QFETCH(QString, mode);
        QFETCH(double, fiftyBahtSells);
        QFETCH(QString, qrMode);
        // The store's own VAT and QR mode, unlike the defaults.
        const app::HttpResponse set = testing::await(app::ApiService::postAuth(
            app::ApiService::settings(), Json{{"vat", 10.0}, {"vat_mode", "excluded"}, {"table_qr_mode", "static"}}));
        QCOMPARE(set.statusCode, 200);
        auto state = startedState();
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        const Json brand = state->_brand;
        QCOMPARE(state->_vatRate(), 10.0);
        QCOMPARE(state->_vatMode(), QStringLiteral("excluded"));
        const QString settingsKey = app::BrandSettings::cacheKey(kStore);
        const std::optional<QString> keptSettings = app::PreferencesStore::instance().getString(settingsKey);
        QVERIFY(keptSettings);

        _server->script(QStringLiteral("GET"), QStringLiteral("/settings"), devserver::Reply::text(body));
        const qsizetype asked = _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/settings")).size();
        testing::await(state->_fetchBrandSettings());
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/settings")).size(), asked + 1);

        QCOMPARE(state->_vatRate(), rate);
        QCOMPARE(state->_vatMode(), mode);
        QCOMPARE(app::pos::cartTotals(50, state->_vatRate(), state->_vatMode(), QStringLiteral("card")).totalWithVat,
                 fiftyBahtSells);
        const Json kept = app::BrandSettings::cachedCopyOrEmpty(kStore);
        QCOMPARE(app::BrandSettings::tableQrMode(kept), std::optional<QString>(qrMode));
        if (!taken) {
            QCOMPARE(state->_brand, brand);
            QCOMPARE(app::PreferencesStore::instance().getString(settingsKey), keptSettings);
            return;
        }
        QCOMPARE(state->_brand, kept);
        QCOMPARE(app::jsonText(state->_brand, "name"), QStringLiteral("ร้านใหม่"));
        QCOMPARE(app::pos::vatRate(kept, QString()), rate);
        QCOMPARE(app::pos::vatMode(kept), mode);
    }

    // A list part sent as null is an empty list, as a missing one is: the rest of the reply is applied.
    void aNullListIsAnEmptyOne_data()
    {
        QTest::addColumn<QStringList>("nulled");
        for (const QString &part : kListParts)
            QTest::addRow("%s", qPrintable(part)) << QStringList{part};
        QTest::newRow("discounts and unpaid_orders") << QStringList{"discounts", "unpaid_orders"};
    }

    void aNullListIsAnEmptyOne()
    {
        QFETCH(QStringList, nulled);
        auto state = startedState();
        QTRY_VERIFY_WITH_TIMEOUT(!state->cachingPictures(), 15000);
        const QList<QStringList> before = shownLists(*state);
        for (const QStringList &ids : before)
            QVERIFY(!ids.isEmpty());

        const app::HttpResponse good = testing::await(app::ApiService::getAuth(app::ApiService::initPos()));
        Json reply = withNewProductAndTable(Json::parse(good.body.toStdString()));
        QList<QStringList> expected = before;
        expected[1] << QStringLiteral("new-products");
        expected[3] << QStringLiteral("new-tables");
        for (const QString &part : nulled) {
            const qsizetype index = kListParts.indexOf(part);
            reply[part.toStdString()] = nullptr;
            expected[index] = index == 0 ? QStringList{QStringLiteral("ALL")} : QStringList();
        }
        _server->script(QStringLiteral("GET"), QStringLiteral("/pos/init"), devserver::Reply::json(reply));
        const qsizetype asked = initRequests().size();
        testing::await(state->_fetchPosData());
        QCOMPARE(initRequests().size(), asked + 1);

        QCOMPARE(shownLists(*state), expected);
        QVERIFY(!state->_openOrdersUnreachable);
    }

    // The copy keeps the reply's order, drops what the reply no longer lists, and a write stopped half
    // way is never taken for a whole copy.
    void theCopyFollowsTheReplyRowByRow()
    {
        using namespace app::pos;
        const std::shared_ptr<app::Database> db = testing::await(app::DatabaseHelper::instance().database());
        testing::await(app::DatabaseHelper::instance().ensureProductOptionsColumn());
        Json reply = generatedReply(3);
        CatalogueDigests stored = replyDigests(reply);
        QVERIFY(testing::await(storeCatalogue(db, catalogueUpdate(reply, kStore, stored, {}), QString())));

        // Reordered, one gone, one new.
        Json next = reply;
        next["products"] = Json::array({reply["products"][2], Json{{"id", "p-new"}, {"price", 5}}, reply["products"][0]});
        const CatalogueDigests digests = replyDigests(next);
        QVERIFY(testing::await(storeCatalogue(db, catalogueUpdate(next, kStore, digests, stored), QString())));
        const CachedCatalogue copy = testing::await(loadCatalogue(db, kStore));
        QStringList ids;
        for (const Json &product : copy.products)
            ids << QString::fromStdString(product["id"].get<std::string>());
        QCOMPARE(ids, (QStringList{QStringLiteral("p-2"), QStringLiteral("p-new"), QStringLiteral("p-0")}));
        QVERIFY(copy.digests.sameCopyAs(digests));

        // Stopped before its last step: the product list's digest is gone, so the next reply writes again.
        const Json big = generatedReply(int(3 * kCatalogueChunkRows));
        int chunks = 0;
        const std::function<bool()> stopAfterOne = [&chunks] { return ++chunks > 1; };
        QVERIFY(!testing::await(
            storeCatalogue(db, catalogueUpdate(big, kStore, replyDigests(big), digests), QString(), stopAfterOne)));
        QVERIFY(testing::await(loadCatalogueDigests(db, kStore)).products.isEmpty());
        QVERIFY(catalogueUpdate(next, kStore, digests, testing::await(loadCatalogueDigests(db, kStore))));
    }

    // A sale asked for while a long catalogue is written is stored before the catalogue is done.
    void aSaleRunsBetweenChunksOfALongCatalogueWrite()
    {
        using namespace app::pos;
        app::DatabaseHelper &helper = app::DatabaseHelper::instance();
        const std::shared_ptr<app::Database> db = testing::await(helper.database());
        testing::await(helper.ensureProductOptionsColumn());
        const Json reply = generatedReply(int(6 * kCatalogueChunkRows));
        const auto update = catalogueUpdate(reply, kStore, replyDigests(reply), {});
        bool stored = false;
        bool sold = false;
        bool soldFirst = false;
        [](std::shared_ptr<app::Database> database, std::shared_ptr<const CatalogueUpdate> u, bool *done) -> QCoro::Task<> {
            co_await storeCatalogue(database, u, QString());
            *done = true;
        }(db, update, &stored);
        app::PaymentRepository repository(helper);
        [](app::PaymentRepository *payments, bool *done, bool *first, const bool *catalogueDone) -> QCoro::Task<> {
            Sale sale = makeSale("sale-during-refresh", 2);
            co_await payments->savePaymentToLocal(std::move(sale.items), std::move(sale.order), std::move(sale.payment),
                                                  std::move(sale.sync));
            *first = !*catalogueDone;
            *done = true;
        }(&repository, &sold, &soldFirst, &stored);
        QTRY_VERIFY_WITH_TIMEOUT(stored && sold, 30000);
        QVERIFY(soldFirst);
        QCOMPARE(count("products"), qint64(6 * kCatalogueChunkRows));
        QCOMPARE(localRowsOfOrder("sale-during-refresh"), qint64(1 + 2 + 1));
    }
};

PLATTERA_TEST_MAIN(TestCatalogueRefresh)
#include "tst_catalogue_refresh.moc"
