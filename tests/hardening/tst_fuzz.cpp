// Seeded mutation fuzzing of what comes from outside: "/pos/init" replies, realtime frames, push data and
// receipt maps against the decoders, their readers and the print layout, and malformed requests against
// the devserver. A few thousand cases by default; PLATTERA_FUZZ_CASES sets the total for longer runs and
// PLATTERA_FUZZ_SEED another seed.
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/data/pos_realtime_service.h"
#include "app/pos/product_options.h"
#include "app/pos/server_order.h"
#include "app/pos/table_groups.h"
#include "app/printing/printer_service.h"
#include "app/session/http_request.h"
#include "engine/json_decode.h"
#include "tests/printing/print_test_env.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <limits>
#include <random>

using app::PrinterService;

namespace {

// A small "/pos/init" reply, used when the devserver gives none.
const char *const kPosInitSample = R"({"success":true,"brand":{"id":"b1","name":"ร้าน"},
 "categories":[{"id":"c1","name":"กาแฟ"}],
 "products":[{"id":"p1","name":"ลาเต้","price":50,"price_special":"60","category_id":"c1",
   "options":"[{\"name\":\"ความหวาน\",\"choices\":[\"หวานน้อย\"],\"required\":true}]"}],
 "topping_options":[{"id":"t1","name":"ไข่มุก","price":10,"group_name":"ท็อปปิ้ง"}],
 "tables":[{"id":"tb1","label":"A1","access_tokens":["tok"]}],
 "discounts":[{"id":"d1","type":"percent","value":10,"is_active":true}],
 "unpaid_orders":[{"id":"o1","brand_id":"b1","table_id":"tb1","table_label":"A1","status":"pending",
   "access_token":"tok","created_at":"2024-05-01T10:00:00Z",
   "order_items":[{"id":"i1","order_id":"o1","product_id":"p1","product_name":"ลาเต้","quantity":2,"price":50,
     "toppings_snapshot":"[{\"name\":\"ไข่มุก\",\"price\":10}]","note":"[หวานน้อย] ไม่ใส่น้ำแข็ง","status":"active"}]}]})";

// Member names used when a mutation adds a field. Taking them from the messages themselves makes
// it likely that a random value lands where a reader looks, often on top of a good one.
const char *const kInterestingKeys[] = {"id",           "order_id", "brand_id",  "items",        "order_items",
                                        "qty",          "quantity", "price",     "total_amount", "toppings_snapshot",
                                        "options",      "status",   "type",      "event",        "payload",
                                        "record",       "data",     "table",     "note",         "vat_rate",
                                        "created_at",   "email",    "password",  "refreshToken", "newOrderData",
                                        "paiOrderData", "brandId",  "order_data"};

// The count of one test's run. Each test fills its own and hands it to report, which adds it to
// the totals of the whole run.
struct Figures {
    int cases = 0;
    int crashes = 0; // an exception out of code that must not throw
    int hangs = 0;   // a request without an answer in time, a job that never finished
    QStringList firstFailures;

    void crash(const QString &where, const std::exception &error)
    {
        // Every failure is counted but only the first five are described, so one fault that hits
        // hundreds of cases keeps the failure message short.
        ++crashes;
        if (firstFailures.size() < 5)
            firstFailures << where + QStringLiteral(": ") + QString::fromUtf8(error.what());
    }
};

// Makes broken variants of a good message. Every choice is drawn from the one generator, so the
// same seed and the same seed documents give the same cases again; adding, removing or reordering
// a draw changes all cases after it. Each test has its own instance with its own offset to the
// seed, so a change in one test leaves the cases of the others as they were.
class Mutator {
public:
    explicit Mutator(unsigned seed) : _random(seed) {}

    // Gives 0 to n - 1, so below(4) is 0, 1, 2 or 3. n must be at least 1, since the distribution
    // is undefined for an empty range; callers check for empty containers and text first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }

    // One to three changes to the tree, then sometimes to its text.
    std::string mutate(const Json &seed)
    {
        Json doc = seed;
        for (int i = 1 + below(3); i > 0; --i)
            mutateTree(doc);
        // With the replace handler, invalid UTF-8 in a string is written as a replacement
        // character; the default handler would throw here, in the test's own code.
        std::string text = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
        // About half of the cases keep their text as dumped. These are still valid JSON, so they
        // get past the parser and try the readers with wrong types and missing members.
        if (below(2) == 0)
            for (int i = 1 + below(3); i > 0; --i)
                mutateText(text);
        return text;
    }

    // For input that reaches the app as a value and not as text: the same changes to the tree,
    // with no text step that could make it unreadable.
    Json mutateValue(const Json &seed)
    {
        Json doc = seed;
        for (int i = 1 + below(3); i > 0; --i)
            mutateTree(doc);
        return doc;
    }

    // Draws one value, from plain ones to nested ones. `room` is how many more levels of lists and
    // maps may follow: each level passes room - 1, and at 0 the draw is from the first ten cases
    // only, which are all plain values. This ends the recursion.
    Json randomValue(int room = 3)
    {
        switch (below(room > 0 ? 14 : 10)) {
        case 0:
            return nullptr;
        case 1:
            return below(2) == 0;
        case 2:
            return below(2000) - 1000;
        case 3:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(_random);
        case 4:
            // The two ends of the 64-bit range. The unsigned maximum does not fit a signed 64-bit
            // integer, so it tries readers that convert numbers.
            return below(2) ? Json(std::numeric_limits<std::int64_t>::min())
                            : Json(std::numeric_limits<std::uint64_t>::max());
        case 5:
            // The largest finite double, which overflows as soon as it is doubled, and a zero with
            // a minus sign.
            return below(2) ? 1.7976931348623157e308 : -0.0;
        case 6:
            return "";
        case 7:
            return "ชาไทย🍵 " + std::to_string(below(100));
        case 8:
            // One character repeated 1 to 3000 times: a word without a break for the layout, or
            // brackets, quotes and backslashes that look like JSON inside a string.
            return std::string(size_t(1 + below(3000)), "x[{\"\\"[below(5)]);
        case 9:
            // Amounts also come as text, as price_special does in the sample above; one of these
            // reads as a number and the other is the text for no number.
            return below(2) ? "12.5" : "NaN";
        case 10: {
            Json list = Json::array();
            for (int i = below(4); i > 0; --i)
                list.push_back(randomValue(room - 1));
            return list;
        }
        case 11: {
            Json map = Json::object();
            for (int i = below(4); i > 0; --i)
                map[kInterestingKeys[below(int(std::size(kInterestingKeys)))]] = randomValue(room - 1);
            return map;
        }
        case 12: { // as deep as the decoder allows
            Json value = 1;
            // Wraps the number 1 in 0 to 249 lists; a draw of 2 gives [[1]].
            for (int i = below(250); i > 0; --i)
                value = Json::array({std::move(value)});
            return value;
        }
        default:
            return Json(std::string(R"({"id":"x","items":[{"qty":"2"}]})")); // JSON inside text
        }
    }

private:
    // A node chosen by walking down from the root at random.
    Json *pick(Json &doc)
    {
        // Takes up to five steps down and stops early at a plain value or an empty container. With
        // a draw of 0 the node is the root itself, so the whole document may be replaced. The
        // pointer is good only until the tree changes, which is why each mutation picks anew.
        Json *node = &doc;
        for (int steps = below(6); steps > 0 && (node->is_object() || node->is_array()) && !node->empty(); --steps) {
            auto it = node->begin();
            std::advance(it, below(int(node->size())));
            node = &*it;
        }
        return node;
    }

    // Makes one change at a random node. A change that does not suit the node, such as removing a
    // member from a number, does nothing, so a document can come through a round as it was.
    void mutateTree(Json &doc)
    {
        Json *node = pick(doc);
        switch (below(5)) {
        case 0:
            *node = randomValue();
            break;
        // The number 50 becomes the text "50", an object becomes a list that holds it, and a list,
        // boolean or null becomes an empty object. A string becomes a one-item list or the number
        // 1, because size() of a JSON string is 1 whatever its length.
        case 1: // another type of the same value
            if (node->is_number())
                *node = node->dump();
            else if (node->is_string())
                *node = below(2) ? Json(node->size()) : Json::array({*node});
            else if (node->is_object())
                *node = Json::array({*node});
            else
                *node = Json::object();
            break;
        // Drops one member, as if the sender had left it out.
        case 2:
            if (node->is_object() && !node->empty()) {
                auto it = node->begin();
                std::advance(it, below(int(node->size())));
                node->erase(it.key());
            }
            break;
        // On an object the assignment overwrites a member that has the drawn key, or adds it if
        // there is none. On a list the new value goes to the end.
        case 3:
            if (node->is_object())
                (*node)[kInterestingKeys[below(int(std::size(kInterestingKeys)))]] = randomValue();
            else if (node->is_array())
                node->push_back(randomValue());
            break;
        // Repeats the first item at the end of its list, which gives two entries with the same id.
        default:
            if (node->is_array() && !node->empty())
                node->push_back(node->front());
            break;
        }
    }

    // Makes one change to the raw text, with no regard for JSON or UTF-8.
    void mutateText(std::string &text)
    {
        // An earlier round may have cut the text to nothing. Position 0 is still valid for the
        // insert, erase and resize below; only the overwrite of a byte needs its own check.
        const size_t at = text.empty() ? 0 : size_t(below(int(text.size())));
        switch (below(7)) {
        case 0:
            if (!text.empty())
                text[at] = char(below(256));
            break;
        case 1:
            text.insert(at, 1, "[]{}\",:\\0e-.\xff\xc3 "[below(17)]);
            // Removes up to 19 bytes; erase stops at the end of the text by itself.
            break;
        case 2:
            text.erase(at, size_t(below(20)));
            break;
        // Doubles a piece of up to 63 bytes, which can repeat members or leave half of one behind.
        case 3:
            text.insert(at, text.substr(at, size_t(below(64))));
            break;
        // Cuts the text off as a broken transfer would; position 0 leaves it empty.
        case 4:
            text.resize(at);
            break;
        case 5: { // deep nesting, often past the limit
            static const int depths[] = {10, 255, 257, 5000, 100000};
            const int depth = depths[below(5)];
            // The inserted piece is balanced in itself: a depth of 10 gives ten opening brackets,
            // a 1 and ten closing ones. What is tried is therefore the depth; a parser that
            // recursed without a bound could run out of stack at 100000.
            text.insert(at, std::string(size_t(depth), '[') + "1" + std::string(size_t(depth), ']'));
            break;
        }
        default:
            // Both are valid JSON numbers that are too big: the first overflows a double to
            // infinity, the second is 2 to the power of 64, one more than an unsigned 64-bit
            // integer holds.
            text.insert(at, below(2) ? "1e999" : "18446744073709551616");
            break;
        }
    }

    std::mt19937 _random;
};

// An unset or unreadable variable reads as 0, so it gives the default, as zero and negative values
// do.
int totalCases()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("PLATTERA_FUZZ_CASES");
    return fromEnvironment > 0 ? fromEnvironment : 3000;
}

// Asks whether the variable is set instead of testing its value, so that 0 can be used as a seed
// too. A set value that is not a number also gives 0.
unsigned seed()
{
    return qEnvironmentVariableIsSet("PLATTERA_FUZZ_SEED")
               ? unsigned(qEnvironmentVariableIntValue("PLATTERA_FUZZ_SEED"))
               : 21u;
}

// Every message is dropped while it lives: thousands of cases would otherwise flood the output.
class QuietLog {
public:
    // The message handler is global to the process, so this silences all Qt logging until the
    // object goes. The destructor puts the earlier handler back, also when a test returns early or
    // throws.
    QuietLog() : _previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {})) {}
    ~QuietLog() { qInstallMessageHandler(_previous); }

private:
    QtMessageHandler _previous;
};

// What a ticket or receipt goes through before the raster: the line list; every `rasterEvery`-th map
// also through the picture and the ESC/POS job.
void print(const Json &map, bool kitchen, bool raster)
{
    QByteArray job;
    try {
        // The result is dropped, since the test asks only whether the layout throws. Errors other
        // than the print limit go on to the caller, which counts them as crashes.
        PrinterService::_buildOrderLines(map, QStringLiteral("b1"), 1, std::nullopt, 2, false, kitchen, false);
        if (!raster)
            return;
        job = testing::await(PrinterService::generateOrderReceipt(map, QStringLiteral("b1"), 1, 0, kitchen));
    } catch (const PrinterService::PrintLimitError &) {
        return; // a document over the print limits is refused, as it must be
    }
    // A job that came back without bytes would otherwise pass unnoticed; thrown here, it is
    // counted like any other failure of the caller's case.
    if (job.isEmpty())
        throw std::runtime_error("empty print job");
}

} // namespace

// Holds one test per kind of input. initTestCase sets up the printing environment, the server and
// the share of cases that all tests use. Each test then mutates good samples in a loop, catches
// what is thrown so that the loop goes on, and ends in report.
class TestFuzz : public QObject {
    Q_OBJECT

    std::unique_ptr<printing_test::Environment> _print;
    std::unique_ptr<devserver::DevServer> _server;
    Figures _all;
    int _share = 0;

    // Adds one test's figures to the totals before it checks them, so a failed test is in the
    // totals too. The check returns from this function only, not from the test, so the call has to
    // be a test's last step.
    void report(const char *target, const Figures &figures)
    {
        qInfo("fuzz %s: seed %u, %d cases, %d crashes, %d hangs", target, seed(), figures.cases, figures.crashes,
              figures.hangs);
        _all.cases += figures.cases;
        _all.crashes += figures.crashes;
        _all.hangs += figures.hangs;
        QVERIFY2(figures.crashes == 0 && figures.hangs == 0, qPrintable(figures.firstFailures.join(QLatin1Char('\n'))));
    }

    // Signs in, then asks for the reply with the access token from the login answer. Starting from
    // the server's real reply gives the mutations a larger tree than the small sample.
    Json posInitSample()
    {
        app::HttpRequest login;
        login.method = "POST";
        login.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/login"));
        login.headers = {{"Content-Type", "application/json"}};
        login.body = R"({"email":"owner@plattera.test","password":"plattera1234"})";
        const std::optional<Json> session = testing::await(app::sendHttpRequest(std::move(login))).json();
        app::HttpRequest init;
        init.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/pos/init"));
        init.headers = {
            {"Authorization",
             "Bearer " + QByteArray::fromStdString(
                             app::jsonText(
                                 app::jsonMember(app::jsonMember(session.value_or(Json()), "session"), "access_token"))
                                 .toStdString())}};
        const app::HttpResponse reply = testing::await(app::sendHttpRequest(std::move(init)));
        const std::optional<Json> body = reply.json();
        // Any other status, an unreadable body or one that is not an object falls back to the
        // built-in sample, so the caller starts from an object either way.
        return reply.statusCode == 200 && body && body->is_object() ? *body : Json::parse(kPosInitSample);
    }

private slots:
    void initTestCase()
    {
        _print = std::make_unique<printing_test::Environment>();
        _server = testing::startDevServer();
        // A fifth of the total for each test, and at least 50. The default of 3000 gives 600; a
        // total of 100 would give 20 and is raised to 50.
        _share = std::max(50, totalCases() / 5);
    }

    void cleanupTestCase()
    {
        qInfo("fuzz total: seed %u, %d cases, %d crashes, %d hangs", seed(), _all.cases, _all.crashes, _all.hangs);
    }

    // Replies of "/pos/init" through the decoder and the sales screen's readers, and the kitchen tickets
    // of their open orders through the print layout.
    void posInitReplies()
    {
        const Json sample = posInitSample();
        Mutator mutator(seed());
        Figures figures;
        QuietLog quiet;
        // The count moves on in the loop header, so a case that leaves early through continue is
        // still counted.
        for (; figures.cases < _share; ++figures.cases) {
            const std::string text = mutator.mutate(sample);
            try {
                // Most of the text damage ends here: a text that does not decode to an object has
                // nothing for the readers, and passes if nothing was thrown.
                const Json reply = jsondecode::decodeOrDiscarded(text);
                if (!reply.is_object())
                    continue;
                const Json orders = app::pos::openOrdersFromReply(app::jsonMember(reply, "unpaid_orders"),
                                                                  app::jsonMember(reply, "products"));
                app::pos::unpaidTableOrders(orders);
                const Json &products = app::jsonMember(reply, "products");
                if (products.is_array())
                    for (const Json &product : products)
                        app::pos::productOptionGroups(product);
                app::pos::standaloneToppingProducts(app::jsonMember(reply, "topping_options"));
                // Only the first open order becomes a ticket. The picture is made for case 0, 100,
                // 200 and so on, so a share of 600 has at most six.
                if (orders.is_array() && !orders.empty()) {
                    const Json &order = orders.front();
                    const Json ticket =
                        app::pos::kitchenTicketForOrder(order, app::jsonText(app::jsonMember(order, "id")),
                                                        app::jsonMember(order, "order_items"), QStringLiteral("ร้าน"));
                    print(ticket, true, figures.cases % 100 == 0);
                }
            } catch (const std::exception &error) {
                // The case number together with the seed is enough to find the input again.
                figures.crash(QStringLiteral("/pos/init case %1").arg(figures.cases), error);
            }
        }
        report("/pos/init replies", figures);
    }

    // Frames through the realtime channel; the orders it announces become tickets, as the screen makes them.
    void realtimeFrames()
    {
        const std::string topic = "realtime:brand-b1";
        const Json order{{"id", "o1"},
                         {"brand_id", "b1"},
                         {"table_label", "A1"},
                         {"items", Json::array({Json{{"product_name", "ลาเต้"}, {"qty", 1}, {"price", 50}}})}};
        // One good frame of each kind: an order announced by broadcast, a row inserted in the
        // orders table, and a plain status reply that carries no order.
        const std::vector<Json> seeds{
            Json{{"topic", topic},
                 {"event", "broadcast"},
                 {"payload", Json{{"type", "broadcast"}, {"event", "NEW_ORDER"}, {"payload", order}}},
                 {"ref", nullptr}},
            Json{{"topic", "realtime:public:orders"},
                 {"event", "postgres_changes"},
                 {"payload", Json{{"data", Json{{"table", "orders"}, {"type", "INSERT"}, {"record", order}}}}},
                 {"ref", nullptr}},
            Json{{"topic", "phoenix"}, {"event", "phx_reply"}, {"payload", Json{{"status", "ok"}}}, {"ref", "1"}}};
        Mutator mutator(seed() + 1);
        Figures figures;
        qputenv("PLATTERA_REALTIME_HOST", "");
        app::PosRealtimeService &service = app::PosRealtimeService::instance();
        // The callback is told nothing about the case number, so the loop sets this flag before
        // each frame and the callback reads it by reference.
        bool rasterNext = false;
        service.start(
            QStringLiteral("b1"), [] {},
            [&](const Json &event) {
                // Caught inside the callback, so a failure of the ticket code is recorded under
                // its own name and does not travel up through the service.
                try {
                    if (const std::optional<Json> ticket =
                            app::pos::receiptDataFromMessageOrderData(event, QStringLiteral("ร้าน")))
                        print(*ticket, true, rasterNext);
                } catch (const std::exception &error) {
                    figures.crash(QStringLiteral("announced order"), error);
                }
            });
        QuietLog quiet;
        for (; figures.cases < _share; ++figures.cases) {
            rasterNext = figures.cases % 100 == 0;
            try {
                // The draw picks one of the three seeds above, so the 3 has to follow when a seed
                // is added or removed.
                service._handleRawMessage(QString::fromStdString(mutator.mutate(seeds[size_t(mutator.below(3))])));
            } catch (const std::exception &error) {
                figures.crash(QStringLiteral("frame %1").arg(figures.cases), error);
            }
        }
        // The service is a shared instance that outlives this test, while its callback refers to
        // locals here, so it is stopped before they go.
        service.stop();
        report("realtime frames", figures);
    }

    // Push data as the messaging plug-in hands it over: the order it carries (a map or its JSON text)
    // becomes a kitchen ticket.
    void pushData()
    {
        // The order travels as JSON text inside the message, with quantity and price as strings,
        // so the readers have to decode a second time.
        const Json seedMessage{
            {"data",
             Json{{"type", "NEW_ORDER"},
                  {"title", "ออเดอร์ใหม่"},
                  {"body", "โต๊ะ A1"},
                  {"order_id", "o1"},
                  {"brand_id", "b1"},
                  {"order_data",
                   R"({"id":"o1","table_label":"A1","items":[{"product_name":"ชา","qty":"2","price":"45.50"}]})"}}},
            {"notification", Json{{"title", "ออเดอร์ใหม่"}, {"body", "โต๊ะ A1"}}}};
        Mutator mutator(seed() + 2);
        Figures figures;
        QuietLog quiet;
        for (; figures.cases < _share; ++figures.cases) {
            try {
                // Changed as a tree only, because push data arrives as a value; damage to the text
                // inside order_data comes from replacing the whole string.
                const Json message = mutator.mutateValue(seedMessage);
                const Json &data = app::jsonMember(message, "data");
                app::jsonText(app::jsonMember(app::jsonMember(message, "notification"), "title"));
                app::pos::messageOrderId(data);
                app::pos::messageOrderData(data);
                if (const std::optional<Json> ticket =
                        app::pos::receiptDataFromMessageOrderData(data, QStringLiteral("ร้าน")))
                    print(*ticket, true, figures.cases % 100 == 0);
            } catch (const std::exception &error) {
                figures.crash(QStringLiteral("push %1").arg(figures.cases), error);
            }
        }
        report("push data", figures);
    }

    // Receipt, kitchen-ticket and payment-request maps through the print layout, some through the job.
    void receiptMaps()
    {
        // The printing tests' own receipts, ticket and payment request.
        const QDir fixtures(QDir::cleanPath(testing::fixturesDirectory() + QStringLiteral("/../../printing/fixtures")));
        std::vector<Json> seeds;
        for (const QString &name : fixtures.entryList({QStringLiteral("*.json")})) {
            QFile file(fixtures.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            seeds.push_back(jsondecode::decode(file.readAll().toStdString()));
        }
        // With no seeds the draw below would ask for a number from an empty range.
        QVERIFY(!seeds.empty());
        Mutator mutator(seed() + 3);
        Figures figures;
        QuietLog quiet;
        for (; figures.cases < _share; ++figures.cases) {
            try {
                const Json map =
                    jsondecode::decodeOrDiscarded(mutator.mutate(seeds[size_t(mutator.below(int(seeds.size())))]));
                // Each map is printed as a kitchen ticket or as a receipt with even chance,
                // whatever its file was meant for. Every 40th case may go on to the picture, at
                // most 15 of 600.
                if (map.is_object())
                    print(map, mutator.below(2) == 0, figures.cases % 40 == 0);
            } catch (const std::exception &error) {
                figures.crash(QStringLiteral("receipt %1").arg(figures.cases), error);
            }
        }
        report("receipt maps", figures);
    }

    // Malformed requests against the devserver in-process: every one is answered, none with a failure
    // of the server itself, and the server is still there at the end.
    void devserverRequests()
    {
        struct Call {
            const char *path;
            Json body;
        };
        // The parts of the sale name the same order and brand, so a body with one part damaged
        // still agrees in the rest.
        const Json sale = Json::parse(
            R"({"newOrderData":{"id":"o1","brand_id":"051f56b0-cb81-5a02-97dc-544917d7faca","status":"paid"},
            "itemsToSave":[{"id":"i1","order_id":"o1","qty":1}],"paiOrderData":{"order_id":"o1","brand_id":"051f56b0-cb81-5a02-97dc-544917d7faca"},
            "syncPayload":{"brandId":"051f56b0-cb81-5a02-97dc-544917d7faca","cartItems":[]}})");
        const std::vector<Call> calls{
            {"/login", Json{{"email", "owner@plattera.test"}, {"password", "plattera1234"}}},
            {"/auth/refresh", Json{{"refreshToken", "abc"}}},
            {"/pos/sync", sale},
            {"/pos/sync",
             Json{{"action", "cancel_order"}, {"orderId", "o1"}, {"brandId", "051f56b0-cb81-5a02-97dc-544917d7faca"}}},
            {"/dev/app-version", Json{{"maintenance_mode", false}}},
            {"/update-fcm", Json{{"fcm_token", "t"}, {"platform", "windows"}}},
            {"/register", Json{{"email", "new@plattera.test"}, {"password", "secret123"}}},
            {"/setup/profile", Json{{"userId", "u"}, {"full_name", "ก"}}},
            {"/setup/brand", Json{{"userId", "u"}, {"name", "ร้าน"}}}};
        Mutator mutator(seed() + 4);
        Figures figures;
        QByteArray token;
        // Half the share, since each case is a full HTTP exchange, and at least 40: a share of 600
        // gives 300 requests, a share of 50 gives 40.
        const int requests = std::max(40, _share / 2);
        QuietLog quiet;
        for (; figures.cases < requests; ++figures.cases) {
            if (figures.cases % 50 == 0) { // a fresh token now and then: some bodies sign the owner out
                // Also undoes what earlier bodies stored. Case 0 comes through here as well, so
                // the token is set before the first request uses it.
                _server->resetStore();
                const std::optional<Json> session = [&] {
                    app::HttpRequest login;
                    login.method = "POST";
                    login.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/login"));
                    login.headers = {{"Content-Type", "application/json"}};
                    login.body = R"({"email":"owner@plattera.test","password":"plattera1234"})";
                    return testing::await(app::sendHttpRequest(std::move(login))).json();
                }();
                token =
                    app::jsonText(app::jsonMember(app::jsonMember(session.value_or(Json()), "session"), "access_token"))
                        .toUtf8();
            }
            const Call &call = calls[size_t(mutator.below(int(calls.size())))];
            app::HttpRequest request;
            request.method = "POST";
            request.url = QUrl(_server->baseUrl().toString() + QString::fromLatin1(call.path));
            request.headers = {{"Content-Type", "application/json"}};
            // About one request in four goes without the token, so that the refusal of a stranger
            // gets malformed bodies too.
            if (mutator.below(4) != 0)
                request.headers.append({"Authorization", "Bearer " + token});
            request.body = QByteArray::fromStdString(mutator.mutate(call.body));
            request.timeout = std::chrono::seconds(5);
            try {
                const app::HttpResponse response = testing::await(app::sendHttpRequest(std::move(request)));
                const std::optional<Json> reply = response.json();
                // A refusal with a 4xx status is a good answer as long as its body is a JSON
                // object. A 5xx status or any other body is thrown as an error and counted as a
                // crash by the last handler, with the first 120 bytes of the body in the message.
                if (response.statusCode >= 500 || !reply || !reply->is_object())
                    throw std::runtime_error(std::string(call.path) + " answered " +
                                             std::to_string(response.statusCode) + " " +
                                             response.body.left(120).toStdString());
            } catch (const app::HttpException &error) {
                // A request that ends in an HttpException got no usable answer, so it counts as a
                // hang; its description shares the limit of five with the crashes.
                ++figures.hangs;
                if (figures.firstFailures.size() < 5)
                    figures.firstFailures
                        << QString::fromLatin1(call.path) + QStringLiteral(": ") + QString::fromUtf8(error.what());
            } catch (const std::exception &error) {
                figures.crash(QStringLiteral("request %1").arg(figures.cases), error);
            }
        }
        report("devserver requests", figures);
    }
};

PLATTERA_TEST_MAIN(TestFuzz)
#include "tst_fuzz.moc"
