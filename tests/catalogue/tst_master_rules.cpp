/*
 * Checks the catalogue's rules for master products and imports on small JSON literals, with no
 * server, database or window. Each slot builds its own input, passes it to rule functions and
 * compares the returned rows, records or texts; idsOf and keysOf first turn JSON into string lists
 * that are easy to compare. The slots share no state, so their order does not matter. The two
 * table-driven slots run once per row of the _data slot that has their name.
 */
#include "app/catalogue/import_rules.h"
#include "app/catalogue/master_rules.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::catalogue;

namespace {
// The keys come in the object's own iteration order, so comparing the list pins the order in which
// a record writes its fields as well as their presence.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Text ids are taken bare and others through dump(), so a numeric 1 becomes "1"; dump() on text
// would add quotes. A row must have an id, since indexing a const object needs the key to exist.
QStringList idsOf(const std::vector<Json> &rows)
{
    QStringList ids;
    for (const Json &row : rows)
        ids << QString::fromStdString(row["id"].is_string() ? row["id"].get<std::string>() : row["id"].dump());
    return ids;
}
} // namespace

class TestMasterRules : public QObject {
    Q_OBJECT

private slots:
    void searchAndCategoryFilter()
    {
        // The third product has no barcode, SKU or category, so the filter also has to cope with
        // absent fields.
        const std::vector<Json> products{
            Json{{"id", 1}, {"name", "water"}, {"barcode", "abc885"}, {"category_id", "c1"}},
            Json{{"id", 2}, {"name", "Cola"}, {"sku", "drink-7"}, {"category_id", "c2"}},
            Json{{"id", 3}, {"name", "ไม่มีหมวด"}}};
        // Names and SKUs fold case; barcodes do not.
        QCOMPARE(idsOf(filterMasterProducts(products, QStringLiteral("WATER"), kAllCategories)), QStringList{"1"});
        // Product 1 has barcode "abc885", so a barcode match that folded case would return it
        // here.
        QCOMPARE(idsOf(filterMasterProducts(products, QStringLiteral("ABC"), kAllCategories)), QStringList{});
        QCOMPARE(idsOf(filterMasterProducts(products, QStringLiteral("DRINK"), kAllCategories)), QStringList{"2"});
        // An empty search text matches everything, which leaves the category as the one thing that
        // narrows the list.
        QCOMPARE(idsOf(filterMasterProducts(products, QString(), QStringLiteral("c2"))), QStringList{"2"});
        QCOMPARE(idsOf(filterMasterProducts(products, QString(), kAllCategories)), (QStringList{"1", "2", "3"}));
    }

    void cardsAndPrices()
    {
        // The width limit is inclusive: 1024 already gets the 155 card, while 1023 stays at 125.
        QCOMPARE(masterGridMetrics(QStringLiteral("large"), 1024).maxCardWidth, 155);
        QCOMPARE(masterGridMetrics(QStringLiteral("large"), 1023).maxCardWidth, 125);
        QCOMPARE(masterGridMetrics(QStringLiteral("small"), 1280).maxCardWidth, 100);
        QCOMPARE(masterGridMetrics(QStringLiteral("other"), 800).maxCardWidth, 95);

        // The two formats differ on purpose of the place: a card pads 45.5 to two decimals, a list
        // row does not. A missing price gives ฿0 in both, without decimals.
        const Json half{{"price", 45.5}};
        QCOMPARE(masterCardPrice(half), QStringLiteral("฿45.50"));
        QCOMPARE(masterListPrice(half), QStringLiteral("฿45.5"));
        QCOMPARE(masterCardPrice(Json::object()), QStringLiteral("฿0"));
        QCOMPARE(masterListPrice(Json::object()), QStringLiteral("฿0"));
        // A picture address of spaces alone counts as no picture, and a real one is trimmed.
        QVERIFY(!masterImageUrl(Json{{"image_url", "   "}}));
        QCOMPARE(*masterImageUrl(Json{{"image_url", " https://x/p.jpg "}}), QStringLiteral("https://x/p.jpg"));
        // Category c9 is not in the list, so the general name stands in for it.
        QCOMPARE(masterCategoryName({Json{{"id", "c1"}, {"name", "น้ำ"}}}, Json{{"category_id", "c9"}}),
                 QStringLiteral("สินค้าทั่วไป"));
        // The id is percent-encoded, so its slash and question mark cannot start a new path
        // segment or a query.
        QCOMPARE(masterProductUrl(QStringLiteral("http://h"), QStringLiteral("a/b?c")),
                 QStringLiteral("http://h/master-products/a%2Fb%3Fc"));
    }

    void formRecord()
    {
        // A new form starts on a category from the list, and the numeric id 7 becomes the text
        // "7".
        MasterFormInput input = masterFormStart({Json{{"id", 7}, {"name", "น้ำ"}}}, std::nullopt);
        QCOMPARE(*input.categoryId, QStringLiteral("7"));
        input.name = QStringLiteral("  น้ำดื่ม ");
        input.price = QStringLiteral(" 45 ");
        input.stock = QStringLiteral("5");
        const Json created = masterProductRecord(input, false);
        // Fields left empty are still written, so the back end gets the same nine keys whatever
        // was filled in.
        QCOMPARE(keysOf(created), (QStringList{"name", "barcode", "sku", "price", "cost_price", "stock", "description",
                                               "category_id", "image_url"}));
        QCOMPARE(created["name"], Json("น้ำดื่ม"));
        QCOMPARE(created["price"], Json(45.0));
        QCOMPARE(created["stock"], Json(5));
        QVERIFY(created["cost_price"].is_null());
        // Stock is read as a whole number: "5" gave 5 above, but "5.0" does not parse and falls
        // back to 0.
        input.stock = QStringLiteral("5.0");
        QCOMPARE(masterProductRecord(input, false)["stock"], Json(0));

        // The price has three outcomes: text that is not a plain number is named as such, a blank
        // one is asked for, and 0 is accepted as a price.
        input.price = QStringLiteral("1,000");
        QCOMPARE(*masterPriceError(input), QStringLiteral("ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)"));
        input.price = QStringLiteral(" ");
        QCOMPARE(*masterPriceError(input), QStringLiteral("ระบุราคา"));
        input.price = QStringLiteral("0");
        QVERIFY(!masterPriceError(input));
        input.name = QStringLiteral("  ");
        QCOMPARE(*masterNameError(input), QStringLiteral("กรุณาระบุชื่อ"));
    }

    // The form shows a stock of 5.0 as "5.0", which a new record would read as 0. An edit
    // therefore leaves stock out of the record; sending it could wipe the real count.
    void editingNeverSendsTheShownStock()
    {
        const Json product{{"id", "p1"}, {"name", "โคล่า"}, {"price", 17}, {"stock", 5.0}, {"category_id", "c1"}};
        const MasterFormInput input = masterFormStart({}, product);
        QCOMPARE(input.stock, QStringLiteral("5.0"));
        // Filling the form and comparing it back must give no difference, although the numeric
        // price 17 has become text on the way.
        QVERIFY(!masterHasUnsavedChanges(input, product));
        const Json record = masterProductRecord(input, true);
        QVERIFY(!record.contains("stock"));
        QVERIFY(!record.contains("id"));
        QCOMPARE(record["price"], Json(17.0));
    }

    // The same edit can count differently by mode: picking category c2 is no change on a new form,
    // which starts on a category anyway, but it is one on a saved product.
    void unsavedChanges_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("changed");
        QTest::newRow("new: price 0") << false << "price" << "0" << false;
        QTest::newRow("new: category only") << false << "category" << "c2" << false;
        QTest::newRow("new: name") << false << "name" << "x" << true;
        QTest::newRow("new: stock 3") << false << "stock" << "3" << true;
        QTest::newRow("edit: category") << true << "category" << "c2" << true;
        QTest::newRow("edit: same price") << true << "price" << "17" << false;
        QTest::newRow("edit: picture") << true << "image" << "https://x/new.jpg" << true;
    }
    void unsavedChanges()
    {
        QFETCH(bool, editing);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, changed);
        // The product has two uses below: it fills the form and is the baseline for the
        // comparison. No value means a new product.
        const std::optional<Json> product =
            editing ? std::optional<Json>(Json{{"id", "p1"}, {"name", "โคล่า"}, {"price", 17}, {"category_id", "c1"}})
                    : std::nullopt;
        MasterFormInput input = masterFormStart({Json{{"id", "c1"}}}, product);
        if (field == "price")
            input.price = value;
        else if (field == "category")
            input.categoryId = value;
        else if (field == "name")
            input.name = value;
        else if (field == "stock")
            input.stock = value;
        else if (field == "image")
            input.imageUrl = value;
        QCOMPARE(masterHasUnsavedChanges(input, product), changed);
    }

    // The name is trimmed, and a blank sort order becomes the number 0.
    void categoryBodyAndSummary()
    {
        const Json body = masterCategoryBody(QStringLiteral("b1"), QStringLiteral(" ของใช้ "), QString());
        QCOMPARE(keysOf(body), (QStringList{"brand_id", "name", "sort_order"}));
        QCOMPARE(body["name"], Json("ของใช้"));
        QCOMPARE(body["sort_order"], Json(0));
        QCOMPARE(masterBulkDeleteSummary(2, 4), QStringLiteral("ลบสินค้าสำเร็จ 2/4 รายการ"));
    }

    void packTest_data()
    {
        QTest::addColumn<Json>("product");
        QTest::addColumn<bool>("pack");
        // The word in the name wins over an is_pack of false.
        QTest::newRow("ลัง") << Json{{"is_pack", false}, {"name", "น้ำดื่มยกลัง"}} << true;
        QTest::newRow("PACK any case") << Json{{"name", "Water PaCk"}} << true;
        QTest::newRow("x 12") << Json{{"name", "โซดา x 12"}} << true;
        QTest::newRow("× sign") << Json{{"name", "โซดา ×6"}} << true;
        // The flag may come as a number or as text, so 1 and "true" must both count as set.
        QTest::newRow("is_pack 1") << Json{{"is_pack", 1}, {"name", "น้ำ"}} << true;
        QTest::newRow("is_pack text") << Json{{"is_pack", "true"}, {"name", "น้ำ"}} << true;
        // The name contains โหล, the word for a dozen, inside a longer word; a plain substring
        // search for it would wrongly report a pack.
        QTest::newRow("hello is no pack word") << Json{{"name", "เฮลโหลคิตตี้"}} << false;
        QTest::newRow("single") << Json{{"is_pack", 0}, {"name", "น้ำดื่ม 600 มล."}} << false;
    }
    void packTest()
    {
        QFETCH(Json, product);
        QFETCH(bool, pack);
        QCOMPARE(_isPackProduct(product), pack);
    }

    void importFilterAndSelection()
    {
        const std::vector<Json> all{Json{{"id", 1}, {"name", "น้ำ"}, {"barcode", 885}},
                                    Json{{"id", 2}, {"name", "โซดา"}, {"barcode", "abcd"}},
                                    Json{{"id", 3}, {"name", "น้ำแพ็ค"}, {"barcode", "886"}},
                                    Json{{"id", 4}, {"name", "ไม่มีบาร์โค้ด"}}};
        // The store's text barcode 885 hides the central numeric 885.
        const QSet<QString> existing = existingBarcodes({Json{{"barcode", "885"}}, Json{{"barcode", ""}}});
        // Product 1 is hidden as already present, which leaves 2, 3 and 4. The counts cover both
        // kinds whichever one is shown: 2 singles + 1 pack = 3. Product 4 has no barcode and
        // stays, although the store also has a blank one.
        ImportFilter single = filterAdminProducts(all, existing, QString(), QStringLiteral("SINGLE"));
        QCOMPARE(idsOf(single.rows), (QStringList{"2", "4"}));
        QCOMPARE(single.singleCount, 2);
        QCOMPARE(single.packCount, 1);
        QCOMPARE(single.totalCount, 3);
        // Capital letters find a lower-case barcode.
        QCOMPARE(idsOf(filterAdminProducts(all, existing, QStringLiteral(" ABC "), QStringLiteral("ALL")).rows),
                 QStringList{"2"});

        // Rows 2 and 4 are not all selected at first, so the first toggle adds them. The second
        // finds them all selected and removes just them; 3 is not among the shown rows and stays.
        QSet<QString> selected{QStringLiteral("3")};
        toggleSelectAll(selected, single.rows);
        QCOMPARE(selected, (QSet<QString>{"2", "3", "4"}));
        toggleSelectAll(selected, single.rows);
        QCOMPARE(selected, QSet<QString>{"3"});
        // Picked products follow the order of the catalogue, since a QSet has none of its own.
        QCOMPARE(idsOf(pickedProducts(all, QSet<QString>{"3", "1"})), (QStringList{"1", "3"}));
    }

    void importBodies()
    {
        // The source id is not copied, and the numeric barcode stays a number. Absent prices
        // become 0, an absent is_active becomes true, and no chosen category is written as null.
        const Json map = importMap(Json{{"id", "ap"}, {"name", "น้ำ"}, {"barcode", 885}}, std::nullopt);
        QCOMPARE(keysOf(map), (QStringList{"category_id", "barcode", "sku", "name", "description", "image_url", "price",
                                           "cost_price", "is_active", "stock"}));
        QVERIFY(map["category_id"].is_null());
        QCOMPARE(map["barcode"], Json(885));
        QCOMPARE(map["price"], Json(0));
        QCOMPARE(map["cost_price"], Json(0));
        QCOMPARE(map["is_active"], Json(true));
        QCOMPARE(importMap(Json{{"price", "12.5"}}, QStringLiteral("c1"))["category_id"], Json("c1"));
        QCOMPARE(importReport({QStringLiteral("a"), QStringLiteral("b")}).dump(),
                 std::string("{\"action\":\"increment_import\",\"product_ids\":[\"a\",\"b\"]}"));
        // No success out of 3 is a failure; 2 out of 3 still gets the success message, which
        // counts the 2.
        QVERIFY(!importOutcome(0, 3).success);
        QCOMPARE(importOutcome(2, 3).message, QStringLiteral("นำเข้าสินค้าสำเร็จ 2 รายการ!"));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestMasterRules)
#include "tst_master_rules.moc"
