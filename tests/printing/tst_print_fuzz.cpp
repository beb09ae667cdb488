// A seeded run of hostile receipts through the whole print job (lines, limits, picture, bytes): any field
// of the document, present or one a reader looks for, gets a value of any JSON type (texts of up to ten
// million characters, lists of thousands, maps, numbers at their extremes, deep nesting). No case may
// throw anything but the print limit's refusal, whose reason is Thai. The figures (cases, crashes, cases
// over 2 s) are printed; PLATTERA_PRINT_FUZZ_CASES and PLATTERA_PRINT_FUZZ_SEED make longer or other runs.
#include "app/printing/printer_service.h"
#include "tests/printing/print_test_env.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QtTest>

#include <limits>
#include <random>

using app::PrinterService;

namespace {

// One random generator makes each choice, so a run depends on the seed and on the exact order of
// the draws. Adding, removing or reordering a call to below() changes the later cases for a given
// seed. The standard does not fix the distribution's algorithm, so another standard library may
// give other cases for the same seed.
class HostileReceipts {
public:
    explicit HostileReceipts(unsigned seed) : _random(seed) {}

    // Gives 0 to n - 1, both included. n must be at least 1, since a range from 0 to -1 is not
    // allowed.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }

    // Works on a copy of the seed and applies one to three changes. Each one sees the result of
    // those before it, so a value put in by the first can itself be changed by the second.
    Json next(const Json &seed)
    {
        Json doc = seed;
        changes.clear();
        for (int i = 1 + below(3); i > 0; --i)
            change(doc);
        return doc;
    }

    // What the last document changed, to name a failing case: "/items/1/notes = array of 1000".
    QStringList changes;

private:
    // Appends whole pieces until the size is reached, so a character of several bytes is not cut.
    // The three bytes of "ก" with a size of 10 give four pieces, 12 bytes. The piece must not be
    // empty, or the loop would not end.
    std::string repeated(const std::string &piece, size_t bytes)
    {
        std::string text;
        text.reserve(bytes + piece.size());
        while (text.size() < bytes)
            text += piece;
        return text;
    }

    std::string anyText()
    {
        // The pieces include a Thai tone mark with no letter under it, several marks stacked on
        // one letter, a zero-width space, right-to-left text, and text that looks like markup or
        // JSON. Each is complete UTF-8, so repeating it stays valid.
        static const char *const pieces[] = {"9", "x", "ก", "เผ็ดน้อย ", "\n", "\t", "👍", "\u0e49", "ก\u0e49\u0e49\u0e49",
                                             "\u200b", "مرحبا", "[a|b:c]", "{\"k\":1}", " "};
        const std::string piece = pieces[below(int(std::size(pieces)))];
        switch (below(5)) {
        case 0: return repeated(piece, size_t(1000000 + below(9000001))); // 10^6 to 10^7 bytes
        case 1: return repeated(piece, size_t(10000 + below(60000)));     // around the one-text limit
        case 2: return repeated(piece, size_t(1 + below(3000)));
        // The length is 0 to 63, so this case also supplies the empty text.
        case 3: return std::string(size_t(below(64)), char(below(32))); // control characters, NUL included
        default: return piece + std::to_string(below(1000));
        }
    }

    Json anyScalar()
    {
        switch (below(10)) {
        case 0: return std::numeric_limits<double>::max() * (below(2) ? 1 : -1);
        case 1: return std::numeric_limits<std::int64_t>::min();
        case 2: return std::numeric_limits<std::uint64_t>::max();
        case 3: return 1e-300;
        case 4: return below(2) == 0;
        case 5: return nullptr;
        case 6: return -std::int64_t(below(1000000));
        // Up to 400 nines. Beyond about 308 digits such a text no longer fits a double, which
        // tries a reader that turns text into numbers.
        case 7: return std::string(size_t(1 + below(400)), '9');
        default: return anyText();
        }
    }

    // An entry of a list or a map: small, so a long list stays cheap to make; now and then a list or map.
    Json anyEntry(int depth)
    {
        // At depth 0 only the first six cases can be drawn, and that ends the recursion. Starting
        // from depth 2, a list can hold a list that holds another, and the innermost has plain
        // entries only.
        switch (below(depth > 0 ? 8 : 6)) {
        case 0: return "เผ็ดน้อย " + std::to_string(below(1000));
        case 1: return std::string(size_t(below(300)), 'x');
        case 2: return nullptr;
        case 3: return below(2) == 0;
        case 4: return std::numeric_limits<double>::max();
        case 5: return below(100000);
        case 6: return anyList(depth - 1, false);
        default: return anyMap(depth - 1, false);
        }
    }

    Json anyList(int depth, bool mayBeLong = true)
    {
        Json list = Json::array();
        // One list in four has 1000 to 5999 entries, the others 0 to 39, so an empty list occurs
        // too. Nested lists pass false for mayBeLong, because long lists inside long lists would
        // multiply.
        const int count = mayBeLong && below(4) == 0 ? 1000 + below(5000) : below(40);
        for (int i = 0; i < count; ++i)
            list.push_back(anyEntry(depth));
        return list;
    }

    Json anyMap(int depth, bool mayBeLong = true)
    {
        const auto &keys = PrinterService::_scalarReceiptKeys();
        Json map = Json::object();
        const int count = mayBeLong && below(4) == 0 ? 1000 + below(5000) : below(12);
        for (int i = 0; i < count; ++i) {
            // About half the keys are ones the printing code reads, the rest are unknown to it. A
            // key drawn twice overwrites its earlier entry, so the map can end up smaller than
            // count.
            const std::string key = below(2) ? keys[below(int(keys.size()))] : "k" + std::to_string(i);
            map[key] = anyEntry(depth);
        }
        return map;
    }

    Json deepNesting()
    {
        static const int depths[] = {30, 33, 200};
        Json deep = "ก";
        // Builds from the inside out, each turn wrapping the value in a list or in a map under
        // "notes". Json::array and Json::object are spelled out because plain braces around one
        // value could be taken as a copy instead of a list.
        for (int i = depths[below(3)]; i > 0; --i)
            deep = below(2) ? Json::array({deep}) : Json::object({{"notes", deep}});
        return deep;
    }

    // A list of items, all well formed, sometimes more than a receipt holds.
    Json anyItems()
    {
        Json items = Json::array();
        // One time in four 900 to 4899 items, otherwise 0 to 199.
        const int count = below(4) == 0 ? 900 + below(4000) : below(200);
        // Each item carries one topping. The extra pair of braces keeps that topping a map inside
        // the list.
        for (int i = 0; i < count; ++i)
            items.push_back({{"product_name", "เมนู " + std::to_string(i)},
                             {"qty", 1 + below(5)},
                             {"price", below(500)},
                             {"toppings_snapshot", Json::array({{{"name", "ไข่"}, {"qty", 1}, {"price", 10}}})}});
        return items;
    }

    Json anyValue(int depth = 2)
    {
        // Cases 6 to 8 share the default, so a third of the values are scalars.
        switch (below(9)) {
        case 0: return anyText();
        case 1: return anyList(depth);
        case 2: return anyMap(depth);
        case 3: return deepNesting();
        case 4: return anyItems();
        case 5: return anyList(depth).dump(); // JSON text where a reader decodes text (toppings, promotion)
        default: return anyScalar();
        }
    }

    // Every place of the document, and the places a reader looks for that it lacks: the receipt's keys,
    // an item's, a topping's, the promotion's and the cashier's.
    std::vector<Json::json_pointer> places(const Json &doc)
    {
        std::vector<Json::json_pointer> found;
        // An explicit stack in place of recursion, so deep nesting from an earlier change costs no
        // call depth. It holds pointers into doc, which must not change until this returns.
        std::vector<std::pair<Json::json_pointer, const Json *>> pending{{Json::json_pointer(), &doc}};
        while (!pending.empty()) {
            // Copied out before the pop, because the pushes below may move the stack's storage.
            auto [at, value] = pending.back();
            pending.pop_back();
            if (value->is_object()) {
                for (const auto &[key, child] : value->items())
                    pending.push_back({at / key, &child});
            } else if (value->is_array() && value->size() <= 50) {
                for (size_t i = 0; i < value->size(); ++i)
                    pending.push_back({at / i, &(*value)[i]});
            }
            // The root is left out, so a change replaces something inside the document and not the
            // document itself. A list of more than 50 entries is still a place, but its entries
            // are not.
            if (!at.empty())
                found.push_back(at);
        }
        return found;
    }

    Json::json_pointer readerPlace(const Json &doc)
    {
        const auto &keys = PrinterService::_scalarReceiptKeys();
        static const char *const structured[] = {"items", "order_items", "cashier", "toppings_snapshot", "toppings",
                                                 "promotion_snapshot"};
        // One key in four names a list or map, so a whole items list or promotion can be replaced
        // by a value of the wrong type.
        const std::string key = below(4) == 0 ? structured[below(int(std::size(structured)))]
                                              : keys[below(int(keys.size()))];
        // Each list that is present and not empty is entered half the time, and one of its first
        // 50 items is picked. If neither is entered, the place is at the top level, or under the
        // cashier one time in five.
        for (const char *list : {"items", "order_items"}) {
            const Json::json_pointer items = Json::json_pointer() / list;
            if (below(2) && doc.contains(items) && doc.at(items).is_array() && !doc.at(items).empty()) {
                const Json::json_pointer item = items / size_t(below(int(std::min<size_t>(doc.at(items).size(), 50))));
                switch (below(4)) {
                case 0: return item / "toppings_snapshot" / 0 / key;
                case 1: return item / "promotion_snapshot" / key;
                default: return item / key;
                }
            }
        }
        return below(5) == 0 ? Json::json_pointer("/cashier") / key : Json::json_pointer() / key;
    }

    void change(Json &doc)
    {
        const std::vector<Json::json_pointer> present = places(doc);
        // One change in three goes to a place the reader looks for, whether or not it exists, the
        // others to a place already there. A document with no places left can only take the first
        // route.
        const Json::json_pointer at =
            present.empty() || below(3) == 0 ? readerPlace(doc) : present[size_t(below(int(present.size())))];
        try {
            Json value = anyValue();
            // Texts are described by their bytes, lists and maps by their entries, and other
            // values by type only. This has to be read before value is moved into the document.
            const QString size = value.is_string()       ? QStringLiteral(" of %1 bytes").arg(value.get_ref<const std::string &>().size())
                                 : value.is_structured() ? QStringLiteral(" of %1").arg(value.size())
                                                         : QString();
            changes << QString::fromStdString(at.to_string() + " = " + value.type_name()) + size;
            // Writing through a pointer creates the missing parts of the path, since a null on the
            // way becomes a map or a list. A number or text on the way throws instead.
            doc[at] = std::move(value);
        } catch (const Json::exception &) {
            // the way there is no map or list any more (an earlier change made it a number): leave it
        }
    }

    std::mt19937 _random;
};

// A single character in the Thai block, U+0E00 to U+0E7F, is enough, so a reason that mixes Thai
// with digits or Latin letters passes. An empty text does not.
bool isThai(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0xE00 && c.unicode() <= 0xE7F)
            return true;
    return false;
}

// A variable that is unset, not a number, zero or negative gives the fallback, so a run cannot be
// set to no cases.
int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

class TestPrintFuzz : public QObject {
    Q_OBJECT

    printing_test::Environment env;

private slots:
    void hostileReceiptsNeverCrashOrHang()
    {
        const unsigned seed = unsigned(setting("PLATTERA_PRINT_FUZZ_SEED", 20241214));
        const int cases = setting("PLATTERA_PRINT_FUZZ_CASES", 40);
        const std::vector<Json> seeds{printing_test::fixture("receipt_cash.json"),
                                      printing_test::fixture("kitchen_ticket.json"),
                                      printing_test::fixture("payment_request.json")};
        HostileReceipts hostile(seed);
        int crashes = 0, refused = 0, slow = 0;
        qint64 slowest = 0;
        QStringList failures;
        for (int i = 0; i < cases; ++i) {
            // The starting receipt is drawn from the same generator as the changes, so the seed
            // settles both.
            const Json receipt = hostile.next(seeds[size_t(hostile.below(int(seeds.size())))]);
            const bool kitchen = PrinterService::_isKitchenTicket(receipt);
            QElapsedTimer clock;
            // Started after the receipt is built, so the time to make a text of ten million bytes
            // is not charged to the print job.
            clock.start();
            try {
                const QByteArray job = testing::await(
                    PrinterService::generateOrderReceipt(receipt, QString(), 1 + hostile.below(2), 2, kitchen));
                // A job without bytes is turned into an exception, so that the handler below
                // counts it and names it like any other failure.
                if (job.isEmpty())
                    throw std::runtime_error("empty job");
            } catch (const PrinterService::PrintLimitError &error) {
                // A refusal by the limits is an accepted outcome and counts as a crash only when
                // its reason has no Thai text.
                ++refused;
                if (!isThai(QString::fromUtf8(error.what()))) {
                    ++crashes;
                    failures << QStringLiteral("case %1 (%2): refused without a Thai reason: %3")
                                    .arg(i)
                                    .arg(hostile.changes.join(QStringLiteral(", ")), QString::fromUtf8(error.what()));
                }
            } catch (const std::exception &error) {
                ++crashes;
                failures << QStringLiteral("case %1 (%2): %3")
                                .arg(i)
                                .arg(hostile.changes.join(QStringLiteral(", ")), QString::fromUtf8(error.what()));
            }
            slowest = qMax(slowest, clock.elapsed());
            // A slow case is reported but does not fail the test.
            if (clock.elapsed() > 2000) {
                ++slow;
                qInfo("case %d took %lld ms: %s", i, clock.elapsed(), qPrintable(hostile.changes.join(QStringLiteral(", "))));
            }
        }
        // The seed is printed so that a run can be repeated. To reach case number i again, use the
        // same seed and more than i cases, as each case depends on the draws before it.
        qInfo("print fuzz: seed %u, %d cases, %d refused by the limits, %d crashes, %d over 2 s (slowest %lld ms)",
              seed, cases, refused, crashes, slow, slowest);
        // The failures gathered over the whole run are shown together, one on each line, so one
        // bad case does not hide the later ones.
        QVERIFY2(crashes == 0, qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

PLATTERA_TEST_MAIN(TestPrintFuzz)
#include "tst_print_fuzz.moc"
