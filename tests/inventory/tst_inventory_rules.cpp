/*
 * Checks the calculation and formatting rules behind the ingredient and stock screens, without a
 * server or a session. Small JSON records are built in place, passed to the functions, and the
 * resulting numbers, labels, ids or request bodies are compared with fixed values. The tests share
 * no data, but the date checks depend on the time zone set once at the start. Many cases feed in
 * null, text or unreadable values, because the records may hold them where a number is expected.
 */
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_draft_store.h"
#include "app/inventory/stock_rules.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

#include <ctime>

using namespace app::ingredients;
namespace stock = app::stock;

namespace {

// Builds a measurement unit record. The factor is a Json value so that a test can pass nullptr for
// a unit that has no conversion to a canonical one.
Json unit(const char *id, const char *dimension, Json factor, const char *name = "", const char *symbol = "")
{
    return Json{{"id", id}, {"name", name}, {"symbol", symbol}, {"dimension", dimension}, {"factor_to_canonical", factor}};
}

// Keeps the order of the options, so comparing the result checks their sequence as well as their
// presence. The ids must be strings.
QStringList ids(const std::vector<Json> &options)
{
    QStringList list;
    for (const Json &option : options)
        list << QString::fromStdString(option["id"].get<std::string>());
    return list;
}

} // namespace

class TestInventoryRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The dates below are read as a terminal in Thailand reads them.
        qputenv("TZ", "Asia/Bangkok");
        // The C library may hold on to a zone it has already read; tzset() makes it read TZ again
        // before any date is converted.
        tzset();
    }

    // Qt Test finds this table by its _data suffix and runs the test of the same name once per
    // row. The whole text has to be a number: "1,000" gives 0, not 1. A bool is not taken for 1,
    // and Thai digits count like Latin ones.
    void numberReadsTextFormOrZero_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("null") << Json() << 0.0;
        QTest::newRow("empty") << Json("") << 0.0;
        QTest::newRow("word") << Json("abc") << 0.0;
        QTest::newRow("thousands") << Json("1,000") << 0.0;
        QTest::newRow("text 2.50") << Json("2.50") << 2.5;
        QTest::newRow("typed ๒.๕ in Thai digits") << Json("๒.๕") << 2.5;
        QTest::newRow("number") << Json(7) << 7.0;
        QTest::newRow("bool") << Json(true) << 0.0;
    }
    void numberReadsTextFormOrZero()
    {
        QFETCH(Json, value);
        QFETCH(double, expected);
        QCOMPARE(_number(value), expected);
    }

    // Amounts are rounded to six decimals and then lose their trailing zeros. So 1.9999999 becomes
    // "2", and -0.0000001 rounds to zero and must not keep its minus sign.
    void amountText()
    {
        QCOMPARE(_amount(12.0), QStringLiteral("12"));
        QCOMPARE(_amount(-3.0), QStringLiteral("-3"));
        QCOMPARE(_amount(2.5), QStringLiteral("2.5"));
        QCOMPARE(_amount(1.0 / 3.0), QStringLiteral("0.333333"));
        QCOMPARE(_amount(-1.5), QStringLiteral("-1.5"));
        QCOMPARE(_amount(1.9999999), QStringLiteral("2"));
        QCOMPARE(_amount(-0.0000001), QStringLiteral("0"));
    }

    // The base unit leads the list, followed by units computed from the catalogue, then the
    // ingredient's own units. An id that exists only locally carries a prefix, such as base:42, so
    // it can be told from a catalogue id.
    void unitOptions()
    {
        // Bare ingredient: one local base option.
        const std::vector<Json> bare = _unitOptions(Json{{"id", 42}}, {});
        QCOMPARE(ids(bare), QStringList{QStringLiteral("base:42")});
        QCOMPARE(bare[0]["name"], Json("หน่วย"));
        QCOMPARE(bare[0]["symbol"], Json(""));
        QCOMPARE(bare[0]["conversion_to_base"], Json(1));

        // Base of factor 1000: same-dimension units with a computed conversion, other dimensions absent.
        const Json kgBase{{"id", "i1"},
                          {"base_unit_id", "kg"},
                          {"base_unit", "กก."},
                          {"measurement_units", Json::array({unit("kg", "mass", 1000, "กิโลกรัม", "กก.")})}};
        const std::vector<Json> units{unit("g", "mass", 1, "กรัม", "g"), unit("l", "volume", 1000),
                                      unit("kg", "mass", 1000, "กิโลกรัม", "กก.")};
        // The base comes first although the catalogue lists grams before it, and its own catalogue
        // entry is not repeated. A gram is 1 / 1000 = 0.001 of the base. Litres share the factor
        // 1000 but are a volume, so they are left out.
        std::vector<Json> options = _unitOptions(kgBase, units);
        QCOMPARE(ids(options), (QStringList{QStringLiteral("kg"), QStringLiteral("g")}));
        QCOMPARE(_number(options[1]["conversion_to_base"]), 0.001);
        QCOMPARE(_number(options[0]["conversion_to_base"]), 1.0);

        // Own units: a linked unit replaces the computed one in place; one without unit_id gets a local id.
        Json withOwn = kgBase;
        withOwn["ingredient_units"] = Json::array(
            {Json{{"id", "iu1"}, {"unit_id", "g"}, {"conversion_to_base", 0.002}, {"measurement_units", {{"name", "กรัมพิเศษ"}}}},
             Json{{"id", "iu2"}, {"unit_id", nullptr}, {"unit_name", "ลัง"}, {"conversion_to_base", "24"}},
             "not an object"});
        // The linked gram keeps its second place but takes 0.002 and its special name from the
        // ingredient. The unit with a null unit_id is added at the end, with its unit_name also
        // serving as symbol and "24" read as a number. The entry that is not an object is skipped.
        options = _unitOptions(withOwn, units);
        QCOMPARE(ids(options), (QStringList{QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("ingredient-unit:iu2")}));
        QCOMPARE(options[1]["conversion_to_base"], Json(0.002));
        QCOMPARE(options[1]["name"], Json("กรัมพิเศษ"));
        QCOMPARE(options[2]["symbol"], Json("ลัง"));
        QCOMPARE(_number(options[2]["conversion_to_base"]), 24.0);
    }

    // The minimum itself counts as low: 5 on hand against 5 is low, 5.5 is not.
    void lowStockAtOrBelowMinimum()
    {
        auto ingredient = [](Json onHand, Json minimum) {
            return Json{{"minimum_stock", minimum}, {"ingredient_stock_balances", Json::array({{{"quantity_on_hand", onHand}}})}};
        };
        QVERIFY(isLowStock(ingredient(5, 5)));
        QVERIFY(!isLowStock(ingredient(5.5, 5)));
        QVERIFY(isLowStock(Json::object())); // no balance, no minimum: 0 of 0
    }

    void presetChipsIgnoreCaseButOpeningChoiceDoesNot()
    {
        const std::vector<Json> units{Json{{"id", "a"}, {"code", "piece"}, {"name", "ชิ้น"}},
                                      Json{{"id", "b"}, {"code", "KG"}, {"name", "Kilo"}}};
        // Presets are picked by position, 0 for kilograms and 4 for bottles, so reordering them
        // changes what this test checks.
        const UnitPreset &kg = unitPresets()[0];
        QCOMPARE(presetUnit(kg, units)->at("id"), Json("b"));
        QVERIFY(!presetUnit(unitPresets()[4], units)); // no bottle
        QCOMPARE(initialBaseUnit(units)->at("id"), Json("a")); // "KG" is not "kg"
        // Grams win here although they come second in the list, so the opening choice does not
        // simply take the first unit.
        const std::vector<Json> withGrams{units[0], Json{{"id", "g"}, {"code", "g"}}};
        QCOMPARE(initialBaseUnit(withGrams)->at("id"), Json("g"));
    }

    // The result is the second unit's factor divided by the first's: 1000 / 1 = 1000 base units
    // per purchase unit, or 1 / 1000 = 0.001 the other way round. Without factors, or across
    // dimensions, no ratio can be worked out and 1 is suggested.
    void suggestedConversion()
    {
        QCOMPARE(_suggestedConversion(unit("g", "mass", 1), unit("kg", "mass", 1000)), 1000.0);
        QCOMPARE(_suggestedConversion(unit("kg", "mass", 1000), unit("g", "mass", 1)), 0.001);
        QCOMPARE(_suggestedConversion(unit("a", "custom", nullptr), unit("b", "custom", nullptr)), 1.0);
        QCOMPARE(_suggestedConversion(unit("g", "mass", 1), unit("l", "volume", 1000)), 1.0);
        QCOMPARE(_suggestedConversion(unit("g", "mass", 1), unit("g", "mass", 1)), 1.0);
    }

    void typeLabelAndCleanNote()
    {
        QCOMPARE(_typeLabel(QStringLiteral("WASTE")), QStringLiteral("ของเสีย"));
        QCOMPARE(_typeLabel(QStringLiteral("SALE_REVERSAL")), QStringLiteral("คืนยอดจากการขาย"));
        // A type without a label is shown by its raw code instead of an empty text.
        QCOMPARE(_typeLabel(QStringLiteral("TRANSFER")), QStringLiteral("TRANSFER"));
        // Mixes upper and lower case, so the id must be recognised in either.
        const QString uuid = QStringLiteral("3F1C2A9E-1b2c-4d5e-8f90-123456789abc");
        QCOMPARE(_cleanNote(std::nullopt), QString());
        QCOMPARE(_cleanNote(QStringLiteral("   ")), QString());
        // The automatic phrase is matched without regard to case and replaced by its Thai label,
        // and the id after it is dropped. The longer recipe phrase has to win over the shorter one
        // it begins with, or the rest of it would be left in the note.
        QCOMPARE(_cleanNote(QStringLiteral("Auto DEDUCT From Recipe ") + uuid), QStringLiteral("ตัดสต็อกตามสูตร"));
        QCOMPARE(_cleanNote(QStringLiteral("Auto deduct - ") + uuid), QStringLiteral("อัตโนมัติ ตัดสต็อก"));
        QCOMPARE(_cleanNote(uuid), QString());
        // Separators and blanks are stripped from both ends, so a note made of nothing else ends
        // up empty, while the words between them stay.
        QCOMPARE(_cleanNote(QStringLiteral(" · : - ")), QString());
        QCOMPARE(_cleanNote(QStringLiteral(" - ไข่แตก · ")), QStringLiteral("ไข่แตก"));
    }

    // Lines merge when both ingredient and unit match. Quantities are added and the base quantity
    // follows: 2 + 1 = 3 cases, and 3 x 24 = 72 bottles.
    void receivingMergesSameIngredientAndUnit()
    {
        const Json ingredient{{"id", 7}, {"name", "น้ำดื่ม"}, {"base_unit", "ขวด"}};
        const Json caseUnit{{"id", "ingredient-unit:9"}, {"name", "ลัง"}, {"symbol", "ลัง"}, {"conversion_to_base", 24}};
        std::vector<Json> lines;
        mergeReceiveLine(lines, receiveLine(ingredient, caseUnit, 2, 120.0));
        mergeReceiveLine(lines, receiveLine(ingredient, caseUnit, 1, std::nullopt));
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(_number(lines[0]["purchase_quantity"]), 3.0);
        QCOMPARE(_number(lines[0]["quantity_base"]), 72.0);
        QCOMPARE(lines[0]["unit_cost"], Json(120.0)); // an empty cost keeps the earlier one
        // Without a unit the line counts in the base unit with a conversion of 1. It is a
        // different unit from the case, so it stays a line of its own.
        mergeReceiveLine(lines, receiveLine(ingredient, std::nullopt, 5, std::nullopt));
        QCOMPARE(lines.size(), std::size_t(2));
        // Local ids are for matching only; the request sends them as null.
        const Json items = receiveItems(lines);
        QCOMPARE(items[0]["unit_id"], Json());
        QCOMPARE(items[0]["ingredient_id"], Json(7));
        QCOMPARE(items[1]["conversion_to_base"], Json(1.0));
    }

    // The quantity is multiplied by the unit's conversion: 2 x 1000 = 2000.
    void adjustmentDeltaInBaseUnits() { QCOMPARE(adjustmentDelta(2, 1000), 2000.0); }

    // Of 8 products, 1 is low and 3 are out, which leaves 4 healthy: 50, 12.5 and 37.5 percent.
    // Bar weights cut the fraction off (12 and 37) while the legend rounds it (13 and 38), so
    // neither set has to add up to 100.
    void overviewHealth()
    {
        const Json stats{{"totalSKUs", 8}, {"lowStockCount", 1}, {"outOfStockCount", 3}};
        const stock::HealthShares shares = stock::healthShares(stats);
        QCOMPARE(QList<int>({stock::segmentWeight(shares.healthy), stock::segmentWeight(shares.low),
                             stock::segmentWeight(shares.out)}),
                 QList<int>({50, 12, 37}));
        QCOMPARE(QList<int>({stock::legendPercent(shares.healthy), stock::legendPercent(shares.low),
                             stock::legendPercent(shares.out)}),
                 QList<int>({50, 13, 38}));
        // A total of zero must not lead to a division by zero; one low product then makes a share
        // of 100.
        const stock::HealthShares none = stock::healthShares(Json{{"totalSKUs", 0}, {"lowStockCount", 1}});
        QCOMPARE(none.low, 100.0);
        // A share below one percent is cut to weight 0, not rounded up to 1.
        QCOMPARE(stock::segmentWeight(0.6), 0);
        QCOMPARE(stock::wholeBaht(Json(1234.6)), QStringLiteral("฿1,235"));
        QCOMPARE(stock::wholeBaht(Json()), QStringLiteral("฿0"));
    }

    void balanceStatesAndValue()
    {
        // The price is null unless given, which stands for a product without one.
        auto item = [](Json quantity, Json price = nullptr) { return Json{{"quantity", quantity}, {"price", price}}; };
        // The limits are exact: 0 is out of stock, 5 still counts as nearly out, and 6 is normal.
        QCOMPARE(stock::stockStateLabel(stock::stockState(stock::itemQuantity(item(0)))), QStringLiteral("หมดสต็อก"));
        QCOMPARE(stock::stockStateLabel(stock::stockState(stock::itemQuantity(item(5)))), QStringLiteral("ใกล้หมด"));
        QCOMPARE(stock::stockStateLabel(stock::stockState(stock::itemQuantity(item(6)))), QStringLiteral("ปกติ"));
        // A fractional quantity is not cut to 2 but read as 0, while whole numbers in text form
        // are accepted.
        QCOMPARE(stock::itemQuantity(item(2.5)), 0);
        QCOMPARE(stock::itemQuantity(item("7")), 7);
        // Only the first item adds value, 4 x 12.5 = 50, since the second has no price. The
        // negative stock is not subtracted: it would take 30 from the value and 3 from the 4 + 1 =
        // 5 pieces. It still counts as one of the 3 products.
        const stock::BalanceTotals totals = stock::balanceTotals({item(4, "12.5"), item(1), item(-3, 10)});
        QCOMPARE(totals.value, 50.0);
        QCOMPARE(totals.readyPieces, 5);
        QCOMPARE(totals.skus, 3);
        QCOMPARE(stock::groupedInteger(12345), QStringLiteral("12,345"));
        const std::vector<Json> items{Json{{"name", "xxabcxx"}}, Json{{"name", "n"}, {"barcode", "zAbCz"}},
                                      Json{{"name", "n"}, {"sku", "abc"}}};
        // Case is ignored in the name and the barcode. The third item has the text only in its
        // sku, which is not searched, so two remain.
        QCOMPARE(stock::filterItems(items, QStringLiteral("ABC")).size(), std::size_t(2));
    }

    // Changes are summed with their signs, 10 - 3 = 7, and a null log list sums to 0. Fractions
    // are cut toward zero, so -2.9 gives -2 and not -3.
    void historyNetAndDates()
    {
        QCOMPARE(stock::historyNet(Json{{"stock_logs", {{{"change_amount", 10}}, {{"change_amount", -3}}}}}), 7);
        QCOMPARE(stock::truncatedAmount(Json(2.9)), 2);
        QCOMPARE(stock::truncatedAmount(Json(-2.9)), -2);
        QCOMPARE(stock::historyNet(Json{{"stock_logs", nullptr}}), 0);
        // Bangkok is seven hours ahead of UTC, so 17:30 on the 9th becomes 00:30 on the 10th. The
        // time is chosen to cross midnight, which shows that the day is also taken from local
        // time.
        const QDateTime march = stock::parseLocal(QStringLiteral("2025-03-09T17:30:00Z"));
        QCOMPARE(stock::historyDay(march), QStringLiteral("10"));
        QCOMPARE(stock::historyTime(march), QStringLiteral("00:30"));
        // The expected month name is asked of QLocale instead of being written out, because its
        // spelling depends on the locale data Qt uses.
        QCOMPARE(stock::historyMonth(march), QLocale(QLocale::Thai).monthName(3, QLocale::ShortFormat).toUpper());
        // Day and month have no leading zero, but the hour does: 02:03 UTC is shown as 09:03. A
        // time that cannot be read becomes a dash.
        QCOMPARE(stock::balanceTime(Json("2025-01-05T02:03:00Z")), QStringLiteral("5/1/2025 09:03"));
        QCOMPARE(stock::balanceTime(Json("garbage")), QStringLiteral("-"));
        QCOMPARE(stock::overviewTime(QStringLiteral("2024-01-05T07:30:00Z")),
                 QStringLiteral("5 ") + QLocale(QLocale::Thai).monthName(1, QLocale::ShortFormat) + QStringLiteral(" 14:30"));
    }

    // The folder is put before the path once: a path that already begins with b1/ does not get it
    // twice, and a leading slash does not double the separator. With an empty folder the path
    // follows the base directly, and a full address is returned unchanged.
    void pictureAddresses()
    {
        const QString base = QStringLiteral("https://img.test");
        QCOMPARE(stock::productImageUrl(base, QStringLiteral("b1"), QStringLiteral("/abc.jpg"), true),
                 QStringLiteral("https://img.test/b1/abc.jpg"));
        QCOMPARE(stock::productImageUrl(base, QStringLiteral("b1"), QStringLiteral("b1/abc.jpg"), true),
                 QStringLiteral("https://img.test/b1/abc.jpg"));
        QCOMPARE(stock::productImageUrl(base, QString(), QStringLiteral("/abc.jpg"), true), QStringLiteral("https://img.test/abc.jpg"));
        QCOMPARE(stock::productImageUrl(base, QStringLiteral("b1"), QStringLiteral("https://x/y.png"), true),
                 QStringLiteral("https://x/y.png"));
    }

    void adjustmentReferenceIsUniqueAndKeepsItsForm()
    {
        // The last six digits are 000123 both now and 1000000 milliseconds later, so a reference
        // built from those digits alone would repeat.
        const qint64 now = 1734000000123;
        const QString first = stock::generatedAdjustmentReference(now);
        // The same time is passed twice, so the reference needs something besides the clock to
        // differ.
        const QString sameMillisecond = stock::generatedAdjustmentReference(now);
        // Seventeen minutes later the old six-digit slice came round again; the whole time does not.
        const QString later = stock::generatedAdjustmentReference(now + 1000000);
        QVERIFY(first.startsWith(QStringLiteral("ADJ-")));
        QCOMPARE(QSet<QString>({first, sameMillisecond, later}).size(), 3);
        // A reference typed by the user is trimmed and used in place of a generated one.
        const Json body = app::StockApi::adjustBody(QStringLiteral("b1"), QStringLiteral("  PO-9 "), {}, now);
        QCOMPARE(body["refNo"], Json("PO-9"));
    }

    // Each %, _ and backslash in the typed text gets a backslash before it, so LIKE matches it
    // literally. Only the last % is added bare, as the wildcard that makes it a prefix search.
    // Where the characters are replaced in turn, the backslash must go first, or the added ones
    // would be doubled.
    void likePrefixEscapesWildcards()
    {
        QCOMPARE(app::StockDraftStore::likePrefix(QStringLiteral("50%_off\\")), QStringLiteral("50\\%\\_off\\\\%"));
    }
};

// No test here creates a widget or a window, so the main function without a GUI is enough.
PLATTERA_TEST_GUILESS_MAIN(TestInventoryRules)
#include "tst_inventory_rules.moc"
