/*
 * Checks how the dev server chooses a route for a request and how extra load-test products fit
 * into the catalogue reply. The routing tests register small handlers that answer with their own
 * name and the id they read, then compare that text for a few paths. The catalogue test sets an
 * environment variable before it builds a server and compares replies with and without the extras.
 * The variable belongs to the whole process, so cleanup removes it after each test function.
 */
#include "app/session/http_request.h"
#include "devserver/dev_server.h"
#include "tests/devserver/devserver_world.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QtTest>

#include <stdexcept>

namespace {

// The route's name and the ":id" it read, as the test routes answer.
QString answerTo(const QUrl &base, const QString &path)
{
    app::HttpRequest request;
    request.method = "GET";
    request.url = QUrl(base.toString() + path);
    request.timeout = std::chrono::seconds(10);
    const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
    // An error comes back as its number in text, so a test can expect "404" in the same way as a
    // handler's answer.
    if (response.statusCode != 200)
        return QString::number(response.statusCode);
    return QString::fromUtf8(response.body);
}

// The handler keeps the pointer and not a copy of the text, so the name must outlive it; the
// callers pass string literals. The space is added even when the pattern has no id, which is why
// an answer can read "literal " with nothing after it.
devserver::Handler answering(const char *name)
{
    return [name](devserver::Request &request) {
        return devserver::Reply::text(QByteArray(name) + ' ' + request.params.value(QStringLiteral("id")).toUtf8());
    };
}

} // namespace

class TestDevServerRoutes : public QObject {
    Q_OBJECT

private slots:
    // Route files register in link order, which a batched build may change: overlapping patterns must
    // answer the same either way, a literal segment before a parameter.
    void overlappingRoutesAnswerAlikeInEitherOrder_data()
    {
        QTest::addColumn<bool>("literalFirst");
        QTest::newRow("literal registered first") << true;
        QTest::newRow("parameter registered first") << false;
    }
    void overlappingRoutesAnswerAlikeInEitherOrder()
    {
        QFETCH(bool, literalFirst);
        devserver::DevServer server;
        QVERIFY(server.listen());
        const QList<std::pair<QString, const char *>> routes{{QStringLiteral("/t/new/x"), "literal"},
                                                             {QStringLiteral("/t/:id/x"), "param"},
                                                             {QStringLiteral("/t/new/:id"), "tail"}};
        for (qsizetype i = 0; i < routes.size(); ++i) {
            // Walks the list forwards or backwards. With literalFirst false and three routes, i =
            // 0 takes index 2, so the pattern ending in a parameter is registered first.
            const auto &[path, name] = routes[literalFirst ? i : routes.size() - 1 - i];
            server.route(QStringLiteral("GET"), path, answering(name));
        }
        // This path fits all three patterns, and the one made of literals must win. The next path
        // fits just the tail pattern, /t/42/x just the param one, and /t/42/y none, hence the 404.
        QCOMPARE(answerTo(server.baseUrl(), QStringLiteral("/t/new/x")), QStringLiteral("literal "));
        QCOMPARE(answerTo(server.baseUrl(), QStringLiteral("/t/new/y")), QStringLiteral("tail y"));
        QCOMPARE(answerTo(server.baseUrl(), QStringLiteral("/t/42/x")), QStringLiteral("param 42"));
        QCOMPARE(answerTo(server.baseUrl(), QStringLiteral("/t/42/y")), QStringLiteral("404"));
    }

    // Qt Test calls this also after a test that failed and returned early, which a last line
    // inside the test would miss.
    void cleanup() { qunsetenv("PLATTERA_DEMO_EXTRA_PRODUCTS"); }

    // Load-test products are written out once and joined to the café's own in every reply: the reply
    // stays one JSON document, the café's products first, and an unchanged one is still "not modified".
    void loadTestProductsJoinTheDemoCatalogue()
    {
        using namespace testing::devserverworld;
        // The variable is set before the server is built, and the server lives for one call, so
        // the two replies compared below come from separate, fresh servers.
        const auto productsOf = [](int extra) {
            qputenv("PLATTERA_DEMO_EXTRA_PRODUCTS", QByteArray::number(extra));
            devserver::DevServer server;
            if (!server.listen())
                return Json();
            const std::string token = sessionOf(server.baseUrl(), "owner@plattera.test").value("access_token", "");
            return call(server.baseUrl(), QStringLiteral("GET"), QStringLiteral("/pos/init"), token).body;
        };
        const Json plain = productsOf(0);
        const Json loaded = productsOf(3);
        QVERIFY(plain["products"].is_array() && !plain["products"].empty());
        QCOMPARE(loaded["products"].size(), plain["products"].size() + 3);
        // Comparing position by position fails if an extra product lands among the café's own or
        // changes one of them; a check of the size alone would miss both.
        for (std::size_t i = 0; i < plain["products"].size(); ++i)
            QCOMPARE(loaded["products"][i], plain["products"][i]);
        QCOMPARE(loaded["products"].back()["name"], Json("สินค้าทดสอบ 3"));
        for (const char *part : {"categories", "topping_options", "tables", "discounts", "unpaid_orders"})
            QCOMPARE(loaded[part], plain[part]);

        qputenv("PLATTERA_DEMO_EXTRA_PRODUCTS", "3");
        devserver::DevServer server;
        QVERIFY(server.listen());
        const std::string token = sessionOf(server.baseUrl(), "owner@plattera.test").value("access_token", "");
        app::HttpRequest request;
        request.url = QUrl(server.baseUrl().toString() + QStringLiteral("/pos/init"));
        request.timeout = std::chrono::seconds(10);
        request.headers = {{"Authorization", "Bearer " + QByteArray::fromStdString(token)}};
        const app::HttpResponse first = testing::await(app::sendHttpRequest(request));
        // Repeats the same request to the same server with the first reply's tag. Nothing changed
        // in between, so the answer has to be 304.
        request.headers.append({"If-None-Match", first.header("etag")});
        QCOMPARE(testing::await(app::sendHttpRequest(request)).statusCode, 304);
    }

    // A second route for the same requests would answer by accident of order: refused at once, the
    // route files' own registrations included.
    void aRouteForTheSameRequestsIsRefused()
    {
        devserver::DevServer server;
        server.route(QStringLiteral("GET"), QStringLiteral("/t/:id"), answering("first"));
        // The method differs in case and the parameter in name, yet both patterns match the same
        // requests, so this has to throw.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 server.route(QStringLiteral("get"), QStringLiteral("/t/:other"), answering("second")));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 server.route(QStringLiteral("GET"), QStringLiteral("/health"), answering("again")));
        // Another method or shape is another route.
        server.route(QStringLiteral("POST"), QStringLiteral("/t/:id"), answering("post"));
        server.route(QStringLiteral("GET"), QStringLiteral("/t/:id/more"), answering("longer"));
        QVERIFY(server.listen());
        // Asked after the refusals, this shows that the first handler is still in place and that a
        // refused one did not replace it.
        QCOMPARE(answerTo(server.baseUrl(), QStringLiteral("/t/7")), QStringLiteral("first 7"));
    }
};

PLATTERA_TEST_MAIN(TestDevServerRoutes)
#include "tst_dev_server_routes.moc"
