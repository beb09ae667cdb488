/*
 * Checks the plain functions behind the recipe editor, with no server or window. A reply is read
 * into a book of sizes, yields and lines, and a save body is built back from that book. Other
 * tests follow a line from the typed text to its place in the list. The tests do not depend on
 * each other and share only the constant ingredient list.
 */
#include "app/catalogue/recipe_rules.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::catalogue;

// Milk comes first in _ingredients, and the tests count on it: dialogLine takes front(), and a
// choice made without a line is expected to be i-milk.
class TestRecipeRules : public QObject {
    Q_OBJECT

    const std::vector<Json> _ingredients{Json{{"id", "i-milk"}, {"name", "นมสด"}, {"base_unit", "ml"}},
                                         Json{{"id", "i-sugar"}, {"name", "น้ำตาล"}, {"base_unit", "g"}}};

private slots:
    // The save body is compared as text, so the order of its keys and the .0 of whole numbers
    // count as well.
    void loadTakesSizesYieldsAndNames()
    {
        RecipeBook book;
        QCOMPARE(book.yields["jumbo"], 1.0);
        // Four objects: the one without variant_key counts as normal, and its numbers come as
        // text; giant is not a known size and is left out; special comes twice, first with a yield
        // that does not read.
        const Json reply{
            {"success", true},
            {"recipes",
             {Json{{"yield_quantity", "2.5"},
                   {"product_recipe_items", {Json{{"ingredient_id", "i-milk"}, {"quantity_base", "150"}}}}},
              Json{{"variant_key", "giant"}, {"product_recipe_items", {Json{{"ingredient_id", "i-milk"}}}}},
              Json{{"variant_key", "special"}, {"yield_quantity", "x"},
                   {"product_recipe_items", {Json{{"ingredient_id", "i-gone"}, {"quantity_base", 3}}}}},
              Json{{"variant_key", "special"}, {"yield_quantity", 2},
                   {"product_recipe_items", {Json{{"ingredient_id", "i-far"}, {"quantity_base", 4}}}}}}}};
        readRecipes(book, reply, _ingredients);
        QCOMPARE(book.saved, (QSet<QString>{"normal", "special"}));
        QCOMPARE(book.yields["normal"], 2.5);
        QCOMPARE(book.yields["special"], 2.0); // the later object of a size wins
        QCOMPARE(book.lines["normal"].front()["ingredient_name"], Json("นมสด"));
        QCOMPARE(book.lines["normal"].front()["quantity_base"], Json(150.0));
        // i-far is not in _ingredients, so its line is kept with a general name and an empty unit.
        QCOMPARE(book.lines["special"].front()["ingredient_name"], Json("วัตถุดิบ"));
        QCOMPARE(book.lines["special"].front()["base_unit"], Json(""));
        QVERIFY(book.lines["jumbo"].empty());

        // A yield of 2.5 goes back unchanged; a size never loaded is saved with 1.0.
        QCOMPARE(QString::fromStdString(recipeBody("p1", "normal", book.yields["normal"], book.lines["normal"]).dump()),
                 QStringLiteral("{\"product_id\":\"p1\",\"variant_key\":\"normal\",\"yield_quantity\":2.5,"
                                "\"items\":[{\"ingredient_id\":\"i-milk\",\"quantity_base\":150.0,\"waste_percent\":0.0}]}"));
        QVERIFY(QString::fromStdString(recipeBody("p1", "jumbo", book.yields["jumbo"], {}).dump())
                    .contains(QStringLiteral("\"yield_quantity\":1.0")));
    }

    void numbersKeepOneDecimalWhenWhole()
    {
        QCOMPARE(recipeNumber(2000), QStringLiteral("2000.0"));
        QCOMPARE(recipeNumber(2), QStringLiteral("2.0"));
        QCOMPARE(recipeNumber(0.25), QStringLiteral("0.25"));
        // 0.1 + 0.2 is not exactly 0.3 in a double; the text has as many digits as it takes to
        // read back the same value.
        QCOMPARE(recipeNumber(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    }

    void dialogLine_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("waste");
        QTest::addColumn<QString>("conversion");
        // A bad typed number gives neither a line nor an error text, while a unit that cannot be
        // converted gives the text. That is why accepted and saysWhy are separate columns.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("saysWhy");
        QTest::newRow("2 of a 1000 unit") << "2" << "" << "1000" << true << false;
        QTest::newRow("waste 100") << "1" << "100" << "1" << true << false;
        QTest::newRow("zero") << "0" << "0" << "1" << false << false;
        QTest::newRow("negative") << "-1" << "0" << "1" << false << false;
        QTest::newRow("not a number") << "abc" << "0" << "1" << false << false;
        QTest::newRow("waste over 100") << "1" << "101" << "1" << false << false;
        QTest::newRow("waste below 0") << "1" << "-1" << "1" << false << false;
        QTest::newRow("unreadable conversion") << "2" << "0" << "" << false << true;
        QTest::newRow("zero conversion") << "2" << "0" << "0" << false << true;
    }
    void dialogLine()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, waste);
        QFETCH(QString, conversion);
        QFETCH(bool, accepted);
        QFETCH(bool, saysWhy);
        const Json option{{"id", "u-l"},
                          {"symbol", "L"},
                          {"conversion_to_base", conversion.isEmpty() ? Json() : Json(conversion.toStdString())}};
        const RecipeLineResult result = recipeLineFromDialog(_ingredients.front(), option, quantity, waste);
        QCOMPARE(bool(result.line), accepted);
        QCOMPARE(!result.error.isEmpty(), saysWhy);
        // Of the rows with quantity 2 only the first is accepted, so the line is there to read: 2
        // times 1000 gives 2000 base units, while entered_quantity stays 2 in the unit chosen. The
        // empty waste is stored as 0.
        if (quantity == "2" && accepted) {
            QCOMPARE((*result.line)["quantity_base"], Json(2000.0));
            QCOMPARE(recipeNumber((*result.line)["entered_quantity"].get<double>()), QStringLiteral("2.0"));
            QCOMPARE((*result.line)["entered_unit_id"], Json("u-l"));
            QCOMPARE((*result.line)["waste_percent"], Json(0.0));
        }
    }

    void addingReplacesEditingDoesNot()
    {
        std::vector<Json> lines{Json{{"ingredient_id", "i-milk"}, {"quantity_base", 100.0}},
                                Json{{"ingredient_id", "i-sugar"}, {"quantity_base", 5.0}}};
        // Without an index the line with the same ingredient is replaced where it stands: milk
        // goes from 100 to 30 and the size stays 2.
        putRecipeLine(lines, Json{{"ingredient_id", "i-milk"}, {"quantity_base", 30.0}}, std::nullopt);
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0]["quantity_base"], Json(30.0));
        // With an index that position is overwritten, whatever it holds: sugar becomes milk, and
        // milk is now in the list twice.
        putRecipeLine(lines, Json{{"ingredient_id", "i-milk"}, {"quantity_base", 7.0}}, 1);
        QCOMPARE(lines[1]["ingredient_id"], Json("i-milk"));
        putRecipeLine(lines, Json{{"ingredient_id", "i-egg"}}, std::nullopt);
        QCOMPARE(lines.size(), size_t(3));
    }

    void anIngredientBeyondTheListIsKept()
    {
        const Json line{{"ingredient_id", "i-far"}, {"ingredient_name", "วัตถุดิบ"}, {"base_unit", ""}};
        const std::optional<Json> chosen = ingredientForLine(_ingredients, line);
        QCOMPARE((*chosen)["id"], Json("i-far"));
        QCOMPARE((*ingredientForLine(_ingredients, std::nullopt))["id"], Json("i-milk"));
        QVERIFY(!ingredientForLine({}, std::nullopt));
        const Json found{{"id", "i-far"}, {"name", "ผงโกโก้"}};
        // Milk, sugar, the found i-far, sugar again and the chosen i-far make five, but each id is
        // offered once, so three remain. For i-far the name from the search wins over the one from
        // the line.
        const std::vector<Json> offered = offeredIngredients(_ingredients, {found, _ingredients[1]}, chosen);
        QCOMPARE(offered.size(), size_t(3));
        QCOMPARE(offered.back()["name"], Json("ผงโกโก้"));
        QCOMPARE(offeredIngredients(_ingredients, {}, chosen).back()["id"], Json("i-far"));
    }

    void pictureAddress()
    {
        // A full address is kept, without the blanks around it; a bare name is put behind the base
        // with a slash.
        QCOMPARE(*recipeImageUrl(QStringLiteral(" https://x/a.jpg "), QStringLiteral("https://img")),
                 QStringLiteral("https://x/a.jpg"));
        QCOMPARE(*recipeImageUrl(QStringLiteral("a.jpg"), QStringLiteral("https://img")),
                 QStringLiteral("https://img/a.jpg"));
        QVERIFY(!recipeImageUrl(QStringLiteral("  "), QStringLiteral("https://img")));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestRecipeRules)
#include "tst_recipe_rules.moc"
