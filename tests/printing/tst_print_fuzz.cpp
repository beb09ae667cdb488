// A seeded run of hostile receipts through the whole print job (lines, limits, picture, bytes): wrong
// types, huge numbers, long texts, many items and deep nesting. No case may throw anything but the print
// limit's refusal. The figures (cases, crashes, cases over 2 s) are printed; PLATTERA_PRINT_FUZZ_CASES and
// PLATTERA_PRINT_FUZZ_SEED make longer or other runs.
#include "app/printing/printer_service.h"
#include "tests/printing/print_test_env.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QtTest>

#include <random>

using app::PrinterService;

namespace {

class HostileReceipts {
public:
    explicit HostileReceipts(unsigned seed) : _random(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_random); }

    Json next(const Json &seed)
    {
        Json doc = seed;
        for (int i = 1 + below(3); i > 0; --i)
            change(doc);
        return doc;
    }

private:
    Json hostileValue()
    {
        switch (below(10)) {
        case 0: return std::string(size_t(1000 + below(200000)), "9x ก"[below(4)]);
        case 1: return std::string(size_t(1 + below(10000)), '9');
        case 2: return 1e300 * (below(2) ? 1 : -1);
        case 3: return Json::array({1, "two", nullptr, Json::object()});
        case 4: return Json::object({{"nested", Json::object({{"deep", Json::array()}})}});
        case 5: return below(2) == 0;
        case 6: return nullptr;
        case 7: {
            Json deep = Json::array();
            for (int i = 0; i < 200; ++i)
                deep = Json::array({deep});
            return deep;
        }
        case 8: return -std::int64_t(below(1000000));
        default: return std::string("เผ็ดน้อย ไม่ใส่ผัก ") + std::to_string(below(1000));
        }
    }

    void change(Json &doc)
    {
        static const char *const keys[] = {"brand_name", "vat_rate", "created_at", "total_amount", "received_amount",
                                           "change_amount", "order_id", "table_label", "payment_method",
                                           "cancel_reason", "items", "cashier", "receipt_type", "is_cancelled"};
        const char *key = keys[below(int(std::size(keys)))];
        if (std::string(key) == "items" && below(3) == 0) {
            Json items = Json::array();
            const int count = below(4) == 0 ? 1000 + below(3000) : below(300);
            for (int i = 0; i < count; ++i)
                items.push_back({{"product_name", "เมนู " + std::to_string(i)}, {"qty", 1 + below(5)}, {"price", below(500)}});
            doc["items"] = items;
            return;
        }
        if (std::string(key) == "items" && doc["items"].is_array() && !doc["items"].empty()) {
            Json &item = doc["items"][size_t(below(int(doc["items"].size())))];
            static const char *const itemKeys[] = {"product_name", "qty", "price", "notes", "discount", "variant",
                                                   "toppings"};
            if (item.is_object())
                item[itemKeys[below(int(std::size(itemKeys)))]] = hostileValue();
            return;
        }
        doc[key] = hostileValue();
    }

    std::mt19937 _random;
};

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
            const Json receipt = hostile.next(seeds[size_t(hostile.below(int(seeds.size())))]);
            const bool kitchen = PrinterService::_isKitchenTicket(receipt);
            QElapsedTimer clock;
            clock.start();
            try {
                const QByteArray job = testing::await(
                    PrinterService::generateOrderReceipt(receipt, QString(), 1 + hostile.below(2), 2, kitchen));
                if (job.isEmpty())
                    throw std::runtime_error("empty job");
            } catch (const PrinterService::PrintLimitError &) {
                ++refused;
            } catch (const std::exception &error) {
                ++crashes;
                failures << QStringLiteral("case %1: %2").arg(i).arg(QString::fromUtf8(error.what()));
            }
            slowest = qMax(slowest, clock.elapsed());
            if (clock.elapsed() > 2000)
                ++slow;
        }
        qInfo("print fuzz: seed %u, %d cases, %d refused by the limits, %d crashes, %d over 2 s (slowest %lld ms)",
              seed, cases, refused, crashes, slow, slowest);
        QVERIFY2(crashes == 0, qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

PLATTERA_TEST_MAIN(TestPrintFuzz)
#include "tst_print_fuzz.moc"
