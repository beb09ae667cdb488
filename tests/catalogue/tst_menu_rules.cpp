/*
 * Checks the catalogue's display, form and upload rules by calling plain functions and value types
 * with JSON literals and comparing results exactly, down to key order and Thai wording. Data
 * enters as loosely typed JSON, where an id may be a number or text and a flag may be the text
 * "true", and the tests fix how each form is read, shown and written back. Form tests open a state
 * from an item, change its fields, then ask it for validity, unsaved changes and the record to
 * send. Test slots build their own values, so they do not depend on each other's order. The
 * exceptions to pure in-memory work are one environment variable, set and cleared within the
 * upload test, and a temporary folder for the path checks.
 */
#include "app/catalogue/menu_api.h"
#include "app/catalogue/menu_rules.h"
#include "app/catalogue/option_group_rules.h"
#include "app/catalogue/product_form_rules.h"
#include "app/catalogue/product_upload.h"
#include "app/catalogue/topping_group_rules.h"
#include "tests/support/test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace app::catalogue;

namespace {

// Joins name and id so that one list comparison checks both the order and which record it is; a
// product without a name shows as "#4". The ids must be text here, since value() throws when the
// stored type cannot convert to the default's type.
QStringList names(const std::vector<Json> &products)
{
    QStringList out;
    for (const Json &product : products)
        out << QString::fromStdString(product.value("name", std::string())) + QLatin1Char('#') +
                   QString::fromStdString(product.value("id", std::string()));
    return out;
}

// One id is a number and the other is text, so lookups against this list exercise both forms.
const Json kCategories = Json::array({Json{{"id", 5}, {"name", "กาแฟ"}}, Json{{"id", "c2"}, {"name", "ขนม"}}});

// Returns a new object on each call, so a test may change its copy freely. The repeated "g1" and
// the null special price are deliberate inputs for the opening rules.
Json editedItem()
{
    return Json{{"id", "p1"},
                {"name", "ลาเต้"},
                {"category_id", 5},
                {"price", 50},
                {"price_special", nullptr},
                {"price_jumbo", 70},
                {"topping_group_ids", Json::array({"g1", "g2", "g1"})},
                {"options", Json::array({Json{{"name", "หวาน"}, {"type", "single"}, {"required", true},
                                               {"choices", Json::array({Json{{"name", "น้อย"}, {"price", 0}}})}}})},
                {"image_name", "menu/latte.jpg"}};
}

} // namespace

class TestMenuRules : public QObject {
    Q_OBJECT

private slots:
    // Mocha leads because its flag is a real boolean; Cocoa carries the text "true" and gets no
    // such lift. The nameless item sorts as an empty name, ahead of Cocoa. Latte#1 precedes
    // latte#3 although the input has them the other way round, so names equal but for case are not
    // left in input order.
    void visibleItemsAreFilteredAndSorted()
    {
        const Json products = Json::array({
            Json{{"id", "3"}, {"name", "latte"}, {"category_id", 5}},
            Json{{"id", "1"}, {"name", "Latte"}, {"category_id", "5"}},
            Json{{"id", "2"}, {"name", "Mocha"}, {"category_id", 5}, {"is_recommended", true}},
            Json{{"id", "4"}, {"category_id", "c2"}},
            Json{{"id", "5"}, {"name", "Cocoa"}, {"category_id", 5}, {"is_recommended", "true"}},
        });
        QCOMPARE(names(visibleProducts(products, QString(), QStringLiteral("ALL"))),
                 QStringList({"Mocha#2", "#4", "Cocoa#5", "Latte#1", "latte#3"}));
        // Numeric and text category ids compare as text; the search ignores case and only reads names.
        QCOMPARE(names(visibleProducts(products, QStringLiteral("LAT"), QStringLiteral("5"))),
                 QStringList({"Latte#1", "latte#3"}));
        // "5" is both a product id and a category id in this data, yet it finds nothing because no
        // name contains it.
        QVERIFY(visibleProducts(products, QStringLiteral("5"), QStringLiteral("ALL")).empty());
        // A null catalogue gives an empty list and does not throw.
        QVERIFY(visibleProducts(Json(), QString(), QStringLiteral("ALL")).empty());

        // One category yields two choices, the category itself coming second. Its numeric id turns
        // into the text "7", and its missing name is replaced by a placeholder.
        const std::vector<CategoryChoice> choices = categoryChoices(Json::array({Json{{"id", 7}}}));
        QCOMPARE(choices.size(), size_t(2));
        QCOMPARE(choices[1].id, QStringLiteral("7"));
        QCOMPARE(choices[1].name, QStringLiteral("ไม่มีชื่อ"));
        // The two lookups fall back differently: an unknown filter id reads as "all", while an
        // unknown id on a product reads as the general menu.
        QCOMPARE(chosenCategoryName(choices, QStringLiteral("gone")), QStringLiteral("ทั้งหมด"));
        QCOMPARE(categoryNameOf(kCategories, Json("c2")), QStringLiteral("ขนม"));
        QCOMPARE(categoryNameOf(kCategories, Json("x")), QStringLiteral("เมนูทั่วไป"));
    }

    // Widths 768 and 767 sit on either side of the breakpoint. The column names must match the
    // strings given to QFETCH and QTEST, which look them up at run time.
    void cardWidthFollowsSizeAndWindow_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("spacing");
        QTest::newRow("large wide") << "large" << 768 << 155 << 12;
        QTest::newRow("large narrow") << "large" << 767 << 125 << 8;
        QTest::newRow("small wide") << "small" << 1280 << 100 << 12;
        QTest::newRow("small narrow") << "small" << 500 << 78 << 8;
        QTest::newRow("normal") << "normal" << 1280 << 125 << 12;
        QTest::newRow("unknown is normal") << "huge" << 700 << 95 << 8;
    }
    void cardWidthFollowsSizeAndWindow()
    {
        QFETCH(QString, size);
        QFETCH(int, window);
        const CardLayout layout = cardLayout(size, window);
        QTEST(layout.maxWidth, "maxWidth");
        QTEST(layout.spacing, "spacing");
        // The aspect depends on the size alone: "large" keeps 0.7 in both windows, and the unknown
        // "huge" gets 0.73 like the normal size.
        QCOMPARE(layout.aspect, size == QLatin1String("large") ? 0.7 : 0.73);
    }

    // A slash in the name decides the base: "a.jpg" goes to the older store, "brand/a.jpg" to the
    // image server. A complete address is kept, minus its surrounding blanks.
    void pictureAddresses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare name: older store") << "a.jpg" << "https://old/images/a.jpg";
        QTest::newRow("path: image server") << "brand/a.jpg" << "https://img/brand/a.jpg";
        QTest::newRow("address kept, trimmed") << "  https://cdn/x.png " << "https://cdn/x.png";
        QTest::newRow("blank") << "   " << "";
    }
    void pictureAddresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        const std::optional<QString> got =
            menuImageUrl(Json(name.toStdString()), QStringLiteral("https://img/"), QStringLiteral("https://old/images/"));
        // value_or lets the blank row be written as an empty string in the table; the null case
        // below checks for the absence of a value directly.
        QCOMPARE(got.value_or(QString()), url);
        QVERIFY(!menuImageUrl(Json(), QStringLiteral("b/"), QStringLiteral("c/")));
    }

    void pricesOfCardsAndRows()
    {
        QCOMPARE(gridPriceText(Json("abc")), QStringLiteral("฿0"));
        QCOMPARE(gridPriceText(Json()), QStringLiteral("฿0"));
        // Text and number forms of the same price must give the same label, whereas unreadable
        // text and null both show as zero.
        QCOMPARE(gridPriceText(Json("45")), gridPriceText(Json(45)));
        QVERIFY(!showsListPrice(Json()));
        QVERIFY(!showsListPrice(Json("")));
        QVERIFY(!showsListPrice(Json("null")));
        // Zero is a real price and is shown. Null, empty text and the word "null" count as no
        // price.
        QVERIFY(showsListPrice(Json(0)));
    }

    void multiSelect()
    {
        const QStringList visible{"a", "b", "c"};
        MenuSelection selection;
        selection.longPress(QStringLiteral("a"));
        selection.longPress(QStringLiteral("a")); // a long press never removes
        QVERIFY(selection.active() && selection.contains(QStringLiteral("a")));
        selection.toggle(QStringLiteral("b"));
        QCOMPARE(selection.selectAllLabel(visible), QStringLiteral("เลือกทั้งหมด"));
        // With a and b chosen out of three, this adds c. Called again when everything visible is
        // chosen, it clears the selection and so ends the mode; the label follows the same test.
        selection.selectAllOrClear(visible);
        QCOMPARE(selection.ids().size(), 3);
        QCOMPARE(selection.selectAllLabel(visible), QStringLiteral("ล้างทั้งหมด"));
        selection.selectAllOrClear(visible);
        QVERIFY(!selection.active() && selection.ids().isEmpty());
        selection.longPress(QStringLiteral("c"));
        selection.toggle(QStringLiteral("c")); // the last one out ends the mode
        QVERIFY(!selection.active());
        QCOMPARE(bulkDeleteSummary(2, 4), QStringLiteral("ลบเมนูสำเร็จ 2/4 รายการ"));
    }

    void recordBuiltByTheForm()
    {
        // A null item opens a blank form with the first category preselected, its numeric id 5
        // held as text.
        ProductFormState state = ProductFormState::open(Json(), kCategories);
        QCOMPARE(state.categoryId.value_or(QString()), QStringLiteral("5"));
        state.name = QStringLiteral("  ข้าวกะเพรา ");
        state.price = QStringLiteral("45 ");
        // Empty and "0" must stay distinct: empty is sent as null, meaning no such price, while
        // "0" is sent as 0.0.
        state.priceSpecial = QString();
        state.priceJumbo = QStringLiteral("0");
        state.selectTopping(QStringLiteral("g9"));
        state.selectTopping(QStringLiteral("temp_1700000000000"));
        QVERIFY(state.valid());
        const Json record = state.buildProductData();
        QStringList keys;
        for (auto it = record.begin(); it != record.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Expects the keys in the order they were added, so this relies on Json keeping insertion
        // order and not sorting its keys.
        QCOMPARE(keys, QStringList({"name", "category_id", "price", "price_special", "price_jumbo", "is_recommended",
                                    "is_available", "topping_group_ids", "options", "image_name"}));
        QCOMPARE(record["name"], Json("ข้าวกะเพรา"));
        QCOMPARE(record["category_id"], Json("5"));
        // The type is checked separately because Json compares 45 and 45.0 as equal.
        QVERIFY(record["price"].is_number_float() && record["price"] == Json(45.0));
        QVERIFY(record["price_special"].is_null());
        QCOMPARE(record["price_jumbo"], Json(0.0));
        // A group the back end has not stored has no id to name.
        QCOMPARE(record["topping_group_ids"], Json::array({"g9"}));
        QCOMPARE(record["options"], Json::array());
        QVERIFY(record["image_name"].is_null());

        // Everything else in the state is still valid from above, so the price alone causes each
        // refusal. Separators and inner blanks are refused, while the trailing blank in "45 " was
        // accepted.
        for (const char *bad : {"1,000", "", "abc", "4 5"}) {
            state.price = QString::fromUtf8(bad);
            QVERIFY2(!state.valid(), bad);
        }
        // Exponent notation counts as a number. The price stays valid after this, so the next
        // refusal is due to the blank name.
        state.price = QStringLiteral("1e2");
        QVERIFY(state.valid());
        state.name = QStringLiteral("   ");
        QVERIFY(!state.valid());
    }

    void editedItemOpensAsItCame()
    {
        ProductFormState state = ProductFormState::open(editedItem(), kCategories);
        QCOMPARE(state.priceSpecial, QString());
        QCOMPARE(state.priceJumbo, QStringLiteral("70"));
        QCOMPARE(state.categoryId.value_or(QString()), QStringLiteral("5"));
        // The repeated "g1" is dropped and the first-seen order kept. Dropping it must not count
        // as an edit, or closing an untouched form would ask about changes.
        QCOMPARE(state.toppingSelection, QStringList({"g1", "g2"}));
        QCOMPARE(state.picture.value_or(QString()), QStringLiteral("menu/latte.jpg"));
        QVERIFY(!state.hasUnsavedChanges());
        QCOMPARE(state.buildProductData()["options"], editedItem()["options"]);

        // The same ids in another order are no change; another id is.
        state.toppingSelection = QStringList({"g2", "g1"});
        QVERIFY(!state.hasUnsavedChanges());
        state.unselectTopping(QStringLiteral("g2"));
        QVERIFY(state.hasUnsavedChanges());

        // An edit inside a group is a change: closing must ask.
        state = ProductFormState::open(editedItem(), kCategories);
        state.options[0]["choices"][0]["name"] = "ไม่หวาน";
        QVERIFY(state.hasUnsavedChanges());

        // No category on the item: none chosen, and that alone is no change.
        Json bare = editedItem();
        bare.erase("category_id");
        state = ProductFormState::open(bare, kCategories);
        QVERIFY(!state.categoryId);
        QVERIFY(!state.hasUnsavedChanges());
        // The form does not pick a default category for an existing item, so this one cannot be
        // saved until the user chooses.
        QVERIFY(!state.valid());

        ProductFormState fresh = ProductFormState::open(Json(), kCategories);
        QVERIFY(!fresh.hasUnsavedChanges());
        // Change detection looks at the raw text: a single space is a change even though it would
        // not do as a name.
        fresh.name = QStringLiteral(" ");
        QVERIFY(fresh.hasUnsavedChanges());
    }

    void optionsGivenAsText()
    {
        Json item = editedItem();
        const Json groups = item["options"];
        // The same groups arrive as a JSON string. They are parsed on opening, the parsing is no
        // change, and the record carries an array again.
        item["options"] = groups.dump();
        ProductFormState state = ProductFormState::open(item, kCategories);
        QCOMPARE(state.options, groups);
        QVERIFY(!state.hasUnsavedChanges());
        QCOMPARE(state.buildProductData()["options"], groups);

        // Text the form cannot read goes back as it came instead of an empty list.
        item["options"] = "{broken";
        state = ProductFormState::open(item, kCategories);
        QVERIFY(state.options.empty());
        QCOMPARE(state.buildProductData()["options"], Json("{broken"));
    }

    void optionGroupRules()
    {
        Json group = options::newGroup();
        // Comparing the dumped text fixes key order and the integer form of the price as well as
        // the values.
        QCOMPARE(group.dump(), std::string("{\"name\":\"\",\"type\":\"single\",\"required\":false,\"choices\":[{\"name\":\"\",\"price\":0}]}"));
        QVERIFY(options::inEditMode(group, false));
        group["choices"][0]["name"] = "เส้นเล็ก";
        options::deleteChoice(group, 0); // the only choice is blanked, not removed
        QCOMPARE(group["choices"], Json::array({Json{{"name", ""}, {"price", 0}}}));
        options::addChoice(group);
        group["choices"][1]["name"] = "เส้นใหญ่";
        // There are two choices now, so the blank one at index 0 is really removed and the named
        // one moves up to become the only chip.
        options::deleteChoice(group, 0);
        QCOMPARE(options::chipNames(group), QStringList({"เส้นใหญ่"}));
        group["name"] = "   ";
        // Leaving edit mode replaces a name of blanks with the default group name.
        options::closeEditing(group);
        QCOMPARE(group["name"], Json("กลุ่มตัวเลือก"));
        // The text "true" is not taken as required, so no badge appears.
        group["required"] = "true";
        group["type"] = "multiple";
        QVERIFY(!options::requiredBadge(group));
        QCOMPARE(options::typeBadge(group), QStringLiteral("เลือกได้หลายอย่าง"));
        // A "choices" value that is not an array is replaced by one holding the new choice, giving
        // a count of 1.
        Json noChoices{{"name", "x"}, {"choices", "?"}};
        options::addChoice(noChoices);
        QCOMPARE(options::choiceCount(noChoices), 1);
        QCOMPARE(options::groupDeleteLabel(Json{{"name", " ไข่ "}}), QStringLiteral("กลุ่ม \"ไข่\""));
    }

    void toppingGroupBody()
    {
        // The number becomes part of a temporary id. The body built from such a group leaves the
        // id out, while the stored id "g7" below is sent along.
        Json group = toppings::newGroup(1700000000000);
        QCOMPARE(group["id"], Json("temp_1700000000000"));
        group["name"] = "  ไข่  ";
        QCOMPARE(toppings::upsertBody(group).dump(),
                 std::string("{\"name\":\"ไข่\",\"type\":\"single\",\"required\":false,\"choices\":[{\"name\":\"ปกติ\",\"price\":0}]}"));
        group["id"] = "g7";
        group["name"] = "   ";
        group["required"] = "true";
        // The choice with a blank name is left out of the body; the named one keeps its id.
        group["choices"] = Json::array({Json{{"id", "c1"}, {"name", "ดาว"}, {"price", 10}}, Json{{"name", " "}}});
        const Json body = toppings::upsertBody(group);
        QCOMPARE(body["id"], Json("g7"));
        QCOMPARE(body["name"], Json("กลุ่มท็อปปิ้ง"));
        QCOMPARE(body["required"], Json(false));
        QCOMPARE(body["choices"], Json::array({Json{{"id", "c1"}, {"name", "ดาว"}, {"price", 10}}}));
        // A name of blanks is not empty: the card stays in view mode.
        QVERIFY(!toppings::inEditMode(group, false));
    }

    void toppingChoices()
    {
        // Without a picture the record has no picture key at all. The price keeps its decimals,
        // and rounding happens in the label: 12.75 shows as 13.
        const Json choice = toppings::choiceRecord(QStringLiteral(" ไข่ดาว "), QStringLiteral("12.75"), std::nullopt);
        QCOMPARE(choice.dump(), std::string("{\"name\":\"ไข่ดาว\",\"price\":12.75}"));
        QCOMPARE(toppings::chipText(choice), QStringLiteral("ไข่ดาว (+฿13)"));
        // A price that cannot be read becomes 0.0.
        QCOMPARE(toppings::choiceRecord(QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("u"))["price"], Json(0.0));
        QCOMPARE(toppings::chipText(Json{{"name", "ฟรี"}, {"price", 0}}), QStringLiteral("ฟรี"));
        // A choice that takes something off, typed in Thai digits: its row says what it takes.
        const Json noEgg = toppings::choiceRecord(QStringLiteral("ไม่ใส่ไข่"), QStringLiteral("-๕"), std::nullopt);
        // The Thai digit is read as 5 and the minus is kept. The badge puts the sign before the
        // currency mark, so it reads "-฿5".
        QCOMPARE(noEgg["price"], Json(-5.0));
        QCOMPARE(toppings::choicePriceBadge(noEgg), QStringLiteral("-฿5"));
        QCOMPARE(toppings::choicePriceBadge(choice), QStringLiteral("+฿13"));
        QCOMPARE(toppings::resolveImageUrl(Json("abc.jpg"), QStringLiteral("https://img/")).value_or(QString()),
                 QStringLiteral("https://img/abc.jpg"));
        QVERIFY(!toppings::resolveImageUrl(Json("null"), QStringLiteral("https://img/")));
        QVERIFY(!toppings::resolveImageUrl(Json(" "), QStringLiteral("https://img/")));
        // When both keys are present, image_url wins over image.
        QCOMPARE(toppings::choicePicture(Json{{"image_url", "u"}, {"image", "i"}}), Json("u"));
        QCOMPARE(toppings::headerBadge(1, 1), QStringLiteral("1/1"));
        // A first number of zero is not written as "0/3"; just the second is shown, in brackets.
        QCOMPARE(toppings::headerBadge(0, 3), QStringLiteral("(3)"));
    }

    void uploadReplies()
    {
        // uploadedPictureUrl takes no base address as an argument, so the test supplies it through
        // the environment. The base has no trailing slash, and the expected results show one being
        // added.
        qputenv("PLATTERA_IMAGE_BASE_URL", "https://img.example/p");
        QCOMPARE(uploadedPictureUrl(200, "{\"image_name\":\"a.jpg\"}"), QStringLiteral("https://img.example/p/a.jpg"));
        // fileName takes precedence over image_name, and a full address in it is returned without
        // the base.
        QCOMPARE(uploadedPictureUrl(200, "{\"fileName\":\"b.jpg\",\"image_name\":\"a.jpg\"}"),
                 QStringLiteral("https://img.example/p/b.jpg"));
        QCOMPARE(uploadedPictureUrl(200, "{\"fileName\":\"https://cdn/x.jpg\"}"), QStringLiteral("https://cdn/x.jpg"));
        try {
            uploadedPictureUrl(413, "{}");
            QFAIL("a refusal must throw");
        } catch (const CatalogueError &error) {
            QCOMPARE(error.message(), QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการอัปโหลด (Status: 413)"));
        }
        // A success status with a body that is not JSON must surface as CatalogueError, so callers
        // need not handle the parser's own exceptions.
        QVERIFY_THROWS_EXCEPTION(CatalogueError, uploadedPictureUrl(200, "<html>"));
        // The variable belongs to the whole process and would otherwise stay set for the slots
        // that run after this one.
        qunsetenv("PLATTERA_IMAGE_BASE_URL");
    }

    // A reply that names no file is a failed upload, never the picture server's bare address.
    void anUploadReplyWithoutAFileNameFails_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("blank names") << QByteArray(R"({"fileName": "  ", "image_name": ""})");
        QTest::newRow("null names") << QByteArray(R"({"fileName": null, "image_name": null})");
        QTest::newRow("other keys only") << QByteArray(R"({"success": true, "url": ""})");
    }
    void anUploadReplyWithoutAFileNameFails()
    {
        QFETCH(QByteArray, reply);
        try {
            // The result is kept so that, if no exception comes, the failure message shows which
            // address would have been stored.
            const QString url = uploadedPictureUrl(200, reply);
            QFAIL(qPrintable(QStringLiteral("stored as ") + url));
        } catch (const CatalogueError &error) {
            QCOMPARE(error.message(), QStringLiteral("เซิร์ฟเวอร์ไม่ได้ส่งชื่อไฟล์รูปกลับมา กรุณาลองใหม่อีกครั้ง"));
        }
    }

    void picturesAreDeletedOnlyInsideTheStoreFolder()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("pos_images/brand"));
        const QString folder = root.filePath(QStringLiteral("pos_images/brand"));
        // Creates an empty file and reports whether that worked; the QFile destructor closes it.
        const auto touch = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(folder + QStringLiteral("/p.png")));
        // This file has to exist: missing paths are refused too, so without it the checks below
        // would pass for the wrong reason.
        QVERIFY(touch(root.filePath(QStringLiteral("secret.db"))));
        // The link's own path lies in the folder but its target does not, so it is refused by
        // where it leads.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("secret.db")), folder + QStringLiteral("/link.png")));
        QVERIFY(isInsideFolder(folder + QStringLiteral("/p.png"), folder));
        // From pos_images/brand, two steps up reach the root, where secret.db really exists. The
        // path starts with the folder's text, so a plain prefix comparison would accept it.
        QVERIFY(!isInsideFolder(folder + QStringLiteral("/../../secret.db"), folder));
        QVERIFY(!isInsideFolder(folder + QStringLiteral("/link.png"), folder));
        // The folder does not count as inside itself, so it can never be the picture to delete.
        QVERIFY(!isInsideFolder(folder, folder));
        QVERIFY(!isInsideFolder(folder + QStringLiteral("/missing.png"), folder));
        QVERIFY(!isInsideFolder(root.filePath(QStringLiteral("pos_images/brand2/p.png")), folder));
    }
};

// The .moc include below must come after the class: a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled where the full definition is visible.
PLATTERA_TEST_GUILESS_MAIN(TestMenuRules)
#include "tst_menu_rules.moc"
