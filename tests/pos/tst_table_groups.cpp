/*
 * Checks how unpaid orders are gathered by table and which access tokens a table keeps once an
 * order is paid. An order's identity, its table or failing that its token, becomes the group key,
 * and orders with the same key merge into one. The merged order records its source ids and tokens,
 * and the id lookup and the token step after payment read those fields back. The tests share no
 * state: each passes Json in and compares what comes out.
 */
#include "app/pos/table_groups.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QRegularExpression>
#include <QtTest>

using namespace app::pos;

class TestTableGroups : public QObject {
    Q_OBJECT

private slots:
    // Values are trimmed and numbers become text; a blank or "null" counts as absent, so the
    // search goes on to the next key.
    void identity_data()
    {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("key");
        QTest::newRow("table_id") << Json{{"table_id", " T1 "}} << "table:T1";
        QTest::newRow("tableId alias") << Json{{"tableId", 7}} << "table:7";
        QTest::newRow("\"null\" falls through to the nested table")
            << Json{{"table_id", "null"}, {"table", {{"uuid", "U9"}}}} << "table:U9";
        QTest::newRow("token when no table") << Json{{"table_access_token", "ABC123"}} << "token:ABC123";
        QTest::newRow("table beats token") << Json{{"access_token", "X"}, {"table_uid", "T2"}} << "table:T2";
        // A nested table counts only as an object: here it is a bare string, so no identity is
        // found.
        QTest::newRow("nothing") << Json{{"table_id", "  "}, {"table", "T1"}} << "";
    }
    void identity()
    {
        QFETCH(Json, order);
        QFETCH(QString, key);
        QCOMPARE(tableIdentityForOrder(order).value_or(QString()), key);
    }

    void grouping()
    {
        // Five orders make four groups: o1 and o2 name the same table under different keys and
        // merge although their tokens differ.
        const Json orders = Json::array({
            Json{{"id", "o1"},
                 {"table_id", "T1"},
                 {"table_label", "โต๊ะ 1"},
                 {"table_access_token", "AAA111"},
                 {"order_items", {{{"id", "i1"}, {"price", 100}, {"quantity", 1}}}}},
            Json{{"id", "walk"}, {"total_price", 20}},
            Json{{"id", "o2"},
                 {"tableId", "T1"},
                 {"table_access_token", "BBB222"},
                 {"order_items",
                  {{{"id", "i2"}, {"price", 50}, {"quantity", 1}},
                   {{"id", "i3"}, {"price", 30}, {"quantity", 1}, {"status", "cancelled"}}}}},
            Json{{"id", "o3"}, {"table_access_token", "CCC333"}, {"order_items", Json::array()}, {"total_price", 40}},
            Json{{"id", ""}, {"total_price", 5}},
        });
        const Json groups = unpaidTableOrders(orders);
        QCOMPARE(int(groups.size()), 4);

        const Json &first = groups[0];
        QCOMPARE(first["id"], Json("table-group-table:T1"));
        QCOMPARE(first["_table_group_key"], Json("table:T1"));
        QCOMPARE(first["_source_order_ids"], (Json::array({"o1", "o2"})));
        QCOMPARE(first["_table_access_tokens"], (Json::array({"AAA111", "BBB222"})));
        // The cancelled item stays in the list but not in the total: 100 + 50 = 150, without its
        // 30.
        QCOMPARE(int(first["order_items"].size()), 3);
        QCOMPARE(first["total_price"], Json(150.0));
        QCOMPARE(first["_order_count"], Json(2));
        QCOMPARE(first["table_label"], Json("โต๊ะ 1")); // the first order's keys stay
        QCOMPARE(int(first["_source_orders"].size()), 2);

        QCOMPARE(groups[1]["id"], Json("walk")); // an order without a table stands alone, where it stood
        QCOMPARE(groups[1]["_source_order_ids"], Json::array({"walk"}));
        // A group of one still gets a group id when it has an identity, here from its token; with
        // no items to add up, its total is the order's own 40.
        QCOMPARE(groups[2]["id"], Json("table-group-token:CCC333"));
        QCOMPARE(groups[2]["total_price"], Json(40.0));
        // An order with an empty id keeps its place among the groups but adds no source id.
        QCOMPARE(groups[3]["_source_order_ids"], Json::array());
    }

    void sourceOrderIds()
    {
        // Blanks and "null" in any case are dropped and the rest trimmed; without such a list, the
        // order's own id is used.
        QCOMPARE(sourceOrderIdsFor(Json{{"_source_order_ids", {"a", " ", "NULL", " b "}}}),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(sourceOrderIdsFor(Json{{"id", 42}}), QStringList{QStringLiteral("42")});
        QCOMPARE(sourceOrderIdsFor(Json()), QStringList());
        QCOMPARE(sourceOrderIdsFor(Json{{"id", "null"}}), QStringList());
    }

    void tokensAfterPayment_data()
    {
        QTest::addColumn<Json>("table");
        QTest::addColumn<Json>("order");
        QTest::addColumn<QStringList>("next");
        const Json three{{"id", "T1"}, {"label", "โต๊ะ 1"}, {"access_tokens", {"AAA", "BBB", "CCC"}}};
        // Tokens the paid order used are taken from the table's list and the others keep their
        // order: AAA, BBB, CCC without BBB leaves AAA, CCC.
        QTest::newRow("second of three used") << three << Json{{"table_id", "T1"}, {"_table_access_tokens", {"BBB"}}}
                                              << QStringList{QStringLiteral("AAA"), QStringLiteral("CCC")};
        QTest::newRow("matched by label, token of a source order")
            << three
            << Json{{"table_label", "โต๊ะ 1"}, {"_source_orders", {{{"tableAccessToken", "AAA"}}}}}
            << QStringList{QStringLiteral("BBB"), QStringLiteral("CCC")};
        // The group's AAA and BBB and the order's own CCC together use up the list, so the
        // generator supplies one token and the table is not left without any.
        QTest::newRow("all used gives one new token")
            << three << Json{{"table_id", "T1"}, {"_table_access_tokens", {"AAA", "BBB"}}, {"access_token", "CCC"}}
            << QStringList{QStringLiteral("NEW123")};
        // The order names no token, so nothing is used up and the table's single token survives.
        QTest::newRow("single access_token when the list is empty")
            << Json{{"id", "T2"}, {"access_tokens", Json::array()}, {"access_token", "ZZZ"}}
            << Json{{"table_id", "T2"}} << QStringList{QStringLiteral("ZZZ")};
        QTest::newRow("no matching table") << three << Json{{"table_id", "T9"}, {"table_label", "โต๊ะ 9"}}
                                           << QStringList{QStringLiteral("NEW123")};
    }
    void tokensAfterPayment()
    {
        QFETCH(Json, table);
        QFETCH(Json, order);
        QFETCH(QStringList, next);
        // The first table is a decoy that also holds AAA: picking a table by position or by token
        // instead of by id or label would give a wrong list.
        const Json tables = Json::array({Json{{"id", "other"}, {"access_tokens", {"AAA"}}}, table});
        // The generator is passed in, so a new token is a fixed text that can be compared.
        QCOMPARE(nextTableTokensAfterPayment(order, tables, [] { return QStringLiteral("NEW123"); }), next);
    }

    void tokenListsAreCleaned()
    {
        // First appearances keep their order and case matters: " a " and "a" are one entry, "A" is
        // another.
        QCOMPARE(uniqueTextList(Json::array({" a ", "A", "a", nullptr, "null", "", 7})),
                 (QStringList{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("7")}));
        // A list with nothing usable in it counts as empty, so the single token is used.
        QCOMPARE(tableTokens(Json{{"access_tokens", {" ", "NULL"}}, {"access_token", "K1"}}),
                 QStringList{QStringLiteral("K1")});
        QCOMPARE(tableTokens(Json::object()), QStringList());
    }

    void generatedTokensAreSixCharactersOfTheAlphabet()
    {
        static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{6}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = generateTableToken();
            QVERIFY2(shape.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
        }
        // Up to nine repeats in 200 draws would pass; with 36 to the sixth power, about 2.2
        // billion, possible tokens, even one is very unlikely.
        QVERIFY(seen.size() > 190); // random, not a fixed sequence
    }
};

// No test here creates a widget, so the main without a GUI is enough.
PLATTERA_TEST_GUILESS_MAIN(TestTableGroups)
#include "tst_table_groups.moc"
