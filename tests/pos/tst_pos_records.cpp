/*
 * Feeds small JSON values, labels and tokens to the point-of-sale record functions and compares
 * what comes back, with no screen, network or database in the cases shown. The inputs are
 * deliberately uneven: ids as numbers or text, lists as JSON or as JSON text, keys in two
 * spellings, and entries of the wrong type. The cases follow an order's data from product options
 * and toppings, through cart and table lines, to kitchen tickets and the open orders in a server
 * reply. Each case builds its own values and shares only the two constant option groups, so the
 * cases do not depend on each other's order.
 */
#include "app/pos/cart_item.h"
#include "app/core/table_label.h"
#include "app/pos/payment_records.h"
#include "app/receipts/receipt_paper_rules.h"
#include "app/pos/product_options.h"
#include "app/pos/server_order.h"
#include "tests/support/json_metatype.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::pos;

namespace {

// Builds a three-part token around the given payload. The last part is the plain text "sig", not a
// computed signature, so the cases using this exercise only the reading of the payload.
QString tokenWithPayload(const QByteArray &payloadJson)
{
    // Tokens carry base64 in the URL alphabet without "=" padding. Plain toBase64() could emit
    // "+", "/" and "=", which is not the form a token reader expects.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
           QString::fromLatin1(payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".sig");
}

// A required group with one choice at a time. Being required, it starts with its first choice
// selected, which the note cases rely on.
const Json kSweetness{{"name", "ความหวาน"},
                      {"type", "single"},
                      {"required", true},
                      {"choices", {{{"name", "หวานปกติ"}}, {{"name", "หวานน้อย"}}}}};
// An optional group that takes several choices. It starts with nothing selected, so it is absent
// from a note until something is toggled.
const Json kExtras{{"name", "เพิ่ม"}, {"type", "multiple"}, {"required", false},
                   {"choices", {{{"name", "ช็อต"}}, {{"name", "นมโอ๊ต"}}}}};

} // namespace

// Qt Test runs each private slot as a case, except that a slot ending in _data only fills the
// table of rows for the slot named without that suffix. Renaming one of a pair means renaming the
// other.
class TestPosRecords : public QObject {
    Q_OBJECT

private slots:
    // A list may arrive as a JSON array or as text holding one. Text that does not decode to a
    // list, and null, must give an empty list rather than an error.
    void toppingsListReadsWhatItCan_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("text []") << Json("[]") << 0;
        QTest::newRow("blanks") << Json("   ") << 0;
        QTest::newRow("not JSON") << Json("[{oops") << 0;
        QTest::newRow("JSON text of a map, not a list") << Json(R"({"a":1})") << 0;
        // Entries that are not maps are dropped one by one without spoiling the rest: of the
        // number 1 and the map, only the map counts.
        QTest::newRow("a number and a map") << Json::array({1, Json{{"topping_id", "t"}}}) << 1;
        QTest::newRow("text of two maps") << Json(R"([{"id":"a"},{"id":"b"}])") << 2;
        QTest::newRow("null") << Json() << 0;
    }
    void toppingsListReadsWhatItCan()
    {
        QFETCH(Json, value);
        QFETCH(int, count);
        QCOMPARE(int(decodeToppingsList(value).size()), count);
    }

    // Thai placeholders compared as Thai text: a Latin-1 view of them never matched anything.
    void thaiPlaceholdersAreRecognised_data()
    {
        // Two functions share this table; the rule text picks which one a row tests, and any text
        // other than "promptpay unset" selects the cashier check.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("PromptPay placeholder") << "promptpay unset" << QStringLiteral("ยังไม่ได้ตั้งค่า") << true;
        // Surrounding spaces are ignored in the comparison, so a padded placeholder still counts
        // as not set.
        QTest::newRow("PromptPay placeholder padded") << "promptpay unset" << QStringLiteral(" ยังไม่ได้ตั้งค่า ") << true;
        QTest::newRow("PromptPay blank") << "promptpay unset" << QStringLiteral("  ") << true;
        QTest::newRow("PromptPay number") << "promptpay unset" << QStringLiteral("0812345678") << false;
        QTest::newRow("PromptPay other Thai") << "promptpay unset" << QStringLiteral("ตั้งค่าแล้ว") << false;
        QTest::newRow("cashier default") << "stand-in cashier" << QStringLiteral("พนักงาน") << true;
        QTest::newRow("cashier system") << "stand-in cashier" << QStringLiteral("SYSTEM") << true;
        QTest::newRow("cashier named") << "stand-in cashier" << QStringLiteral("สมชาย") << false;
        QTest::newRow("cashier containing the word") << "stand-in cashier" << QStringLiteral("พนักงานใหม่") << false;
    }
    void thaiPlaceholdersAreRecognised()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        // The function answers whether an id is set, while the column says whether the text is a
        // placeholder, hence the negation.
        if (rule == QLatin1String("promptpay unset"))
            QCOMPARE(!isPromptPayIdSet(text), matches);
        else
            QCOMPARE(app::receipts::isStandInCashierName(text), matches);
    }

    // "โต๊ะ" once, whether or not the label carries it.
    void tableTitlesNameTheTableOnce_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("number");
        QTest::newRow("bare number") << "3" << QStringLiteral("โต๊ะ 3") << "3";
        QTest::newRow("back end label") << QStringLiteral("โต๊ะ 3") << QStringLiteral("โต๊ะ 3") << "3";
        // The prefix is recognised without a space after it, and the title is rebuilt with exactly
        // one: the number is "12" and the title gets the word, a space and "12".
        QTest::newRow("no space") << QStringLiteral("โต๊ะ12") << QStringLiteral("โต๊ะ 12") << "12";
        QTest::newRow("padded") << QStringLiteral("  โต๊ะ A1 ") << QStringLiteral("โต๊ะ A1") << "A1";
        QTest::newRow("blank") << "" << QStringLiteral("โต๊ะ -") << "";
        QTest::newRow("walk-in") << "Walk-in" << QStringLiteral("โต๊ะ Walk-in") << "Walk-in";
    }
    void tableTitlesNameTheTableOnce()
    {
        QFETCH(QString, label);
        // QTEST compares with the named column of the current row, so title and number need no
        // QFETCH.
        QTEST(app::tableTitle(label), "title");
        QTEST(app::tableNumberText(label), "number");
    }

    // Only a cancelled status counts, in any letter case; a null or missing status leaves the item
    // active.
    void cancelledStatusIgnoresCase()
    {
        QVERIFY(isCancelledItem(Json{{"status", "CANCELLED"}}));
        QVERIFY(!isCancelledItem(Json{{"status", nullptr}}));
        QVERIFY(!isCancelledItem(Json{{"status", "active"}}));
        QVERIFY(!isCancelledItem(Json::object()));
    }

    void storedRowBecomesCartLine()
    {
        // The product id is a number here and text in the row below, so the lookup has to compare
        // ids as text to find the images.
        const Json products = Json::array({Json{{"id", 12}, {"image_name", "latte.png"}, {"local_image_path", "/p/12.png"}}});
        const Json row{{"id", "line-1"},
                       {"product_id", "12"},
                       {"product_name", "ลาเต้"},
                       {"quantity", 3},
                       {"price", 50.0},
                       {"variant", "normal"},
                       {"promotion_snapshot", "{}"},
                       {"toppings_snapshot", "not json"},
                       {"note", nullptr}};
        // The row itself has no image fields or order id: the images come from the matching
        // product and the order id from the first argument.
        const Json line = cartItemFromDraftRow(QStringLiteral("draft-1"), row, products);
        QCOMPARE(line["order_item_id"], Json("line-1"));
        QCOMPARE(line["order_id"], Json("draft-1"));
        QCOMPARE(line["qty"], Json(3));
        QCOMPARE(line["image_url"], Json("latte.png"));
        QCOMPARE(line["local_image_path"], Json("/p/12.png"));
        // A snapshot stored as text is decoded on the way in, so the text "{}" becomes an empty
        // map.
        QCOMPARE(line["promotion_snapshot"], Json::object());
        QCOMPARE(line["toppings_snapshot"], Json("not json")); // kept as stored when it does not decode

        Json gone = row;
        gone["product_id"] = "deleted";
        gone["quantity"] = "x";
        const Json orphan = cartItemFromDraftRow(QStringLiteral("draft-1"), gone, products);
        // With no matching product the line is still built, only without an image, and a quantity
        // that cannot be read falls back to 1.
        QVERIFY(orphan["image_url"].is_null());
        QCOMPARE(orphan["qty"], Json(1));
    }

    void userIdFromToken()
    {
        const QString uuid = QStringLiteral("d37cdcf8-3296-5c2e-8b22-9831cb4d597c");
        const QString good = tokenWithPayload(QByteArray(R"({"sub":")") + uuid.toLatin1() + "\"}");
        QCOMPARE(currentUserId(good), uuid);
        QCOMPARE(currentUserUuidOrNull(good), std::optional<QString>(uuid));

        const QString numeric = tokenWithPayload(R"({"sub":42})");
        QCOMPARE(currentUserId(numeric), QStringLiteral("42"));
        // A numeric subject is usable as a user id in text form, but it is not a UUID, so the
        // stricter reader returns nothing. Callers that need a UUID must handle that.
        QCOMPARE(currentUserUuidOrNull(numeric), std::nullopt);

        // Every unreadable token yields the word "unknown" instead of failing: too few parts, no
        // subject in the payload, or a middle part that is not base64.
        QCOMPARE(currentUserId(QStringLiteral("a.b")), QStringLiteral("unknown"));
        QCOMPARE(currentUserId(QString()), QStringLiteral("unknown"));
        QCOMPARE(currentUserId(tokenWithPayload(R"({"name":"x"})")), QStringLiteral("unknown"));
        QCOMPARE(currentUserId(QStringLiteral("a.!!!.c")), QStringLiteral("unknown"));
    }

    void optionGroupsFromTextOrList()
    {
        QString error;
        // The options arrive as JSON text with three entries. The group sourced from a topping
        // group and the bare number 5 are left out, so one group remains, and skipping them is not
        // reported as an error.
        const Json groups = productOptionGroups(
            Json{{"options", Json::array({kSweetness, Json{{"name", "ท็อปปิ้ง"}, {"source", "topping_group"}}, 5})
                                 .dump()}},
            &error);
        QCOMPARE(int(groups.size()), 1);
        QVERIFY(error.isEmpty());
        // Text that cannot be parsed gives no groups and fills the error, which is how a caller
        // tells broken options from a product without any.
        QVERIFY(productOptionGroups(Json{{"options", "[oops"}}, &error).empty());
        QVERIFY(!error.isEmpty());
        QVERIFY(productOptionGroups(Json{{"options", ""}}).empty());
        QVERIFY(productOptionGroups(Json::object()).empty());
    }

    void optionNoteRoundTrip()
    {
        const Json groups = Json::array({kSweetness, kExtras});
        // Without an earlier note the selections are the defaults, so only the required group has
        // a choice and the note names that group alone.
        OptionSelections selections = initialOptionSelections(groups, std::nullopt);
        QCOMPARE(selectedChoices(selections, QStringLiteral("ความหวาน")), QStringList{QStringLiteral("หวานปกติ")});
        QCOMPARE(buildOptionNote(groups, selections), QStringLiteral("ความหวาน: หวานปกติ"));

        toggleOptionChoice(selections, kSweetness, QStringLiteral("หวานปกติ")); // required single keeps its choice
        QCOMPARE(selectedChoices(selections, QStringLiteral("ความหวาน")).size(), 1);
        // In a single-choice group a new choice replaces the old one, while the two toggles in the
        // multiple group below add up.
        toggleOptionChoice(selections, kSweetness, QStringLiteral("หวานน้อย"));
        toggleOptionChoice(selections, kExtras, QStringLiteral("ช็อต"));
        toggleOptionChoice(selections, kExtras, QStringLiteral("นมโอ๊ต"));
        const QString note = buildOptionNote(groups, selections);
        // The note is also the stored form that is read back: a colon after the group name, commas
        // between choices and " | " between groups. Changing a separator here would break reading
        // existing notes.
        QCOMPARE(note, QStringLiteral("ความหวาน: หวานน้อย | เพิ่ม: ช็อต, นมโอ๊ต"));

        // Reading a note back, including a choice the product no longer offers.
        const OptionSelections again =
            initialOptionSelections(groups, QStringLiteral("ความหวาน: หวานน้อย | เพิ่ม: ช็อต, วิป | junk"));
        // A choice missing from the product is kept, so editing an old order does not lose it. The
        // "junk" part has no group name and disappears, as the rebuilt note shows.
        QCOMPARE(selectedChoices(again, QStringLiteral("เพิ่ม")),
                 (QStringList{QStringLiteral("ช็อต"), QStringLiteral("วิป")}));
        QCOMPARE(buildOptionNote(groups, again), QStringLiteral("ความหวาน: หวานน้อย | เพิ่ม: ช็อต, วิป"));
    }

    void requiredGroupBlocksConfirmation()
    {
        Json required = kExtras;
        // The copy turns the optional group into a required one, which is enough to have its first
        // choice preselected.
        required["required"] = true;
        const Json groups = Json::array({required});
        OptionSelections selections = initialOptionSelections(groups, std::nullopt);
        QCOMPARE(firstMissingRequiredGroup(groups, selections), std::nullopt); // first choice preselected
        // In a multiple group, toggling a selected choice clears it even when the group is
        // required. That leaves the group empty, and the check then names it.
        toggleOptionChoice(selections, required, QStringLiteral("ช็อต"));
        QCOMPARE(firstMissingRequiredGroup(groups, selections), std::optional<QString>(QStringLiteral("เพิ่ม")));
        QCOMPARE(buildOptionNote(groups, selections), QString());
    }

    void toppingWorkingList()
    {
        const Json whip{{"id", "t-whip"}, {"name", "วิปครีม"}, {"price", "10"}};
        Json working = Json::array();
        // Adding the same topping again raises the quantity of its entry: two additions and one
        // removal leave 1.
        addTopping(working, whip, QStringLiteral("ท็อปปิ้ง"));
        addTopping(working, whip, QStringLiteral("ท็อปปิ้ง"));
        removeTopping(working, whip);
        QCOMPARE(toppingQuantity(working, whip), 1);
        // The working entry uses its own keys: the topping's id becomes topping_id, and the price
        // text "10" becomes the number 10.
        QCOMPARE(working[0], (Json{{"topping_id", "t-whip"}, {"name", "วิปครีม"}, {"price", 10.0}, {"qty", 1},
                                   {"group_name", "ท็อปปิ้ง"}}));
        // Removing the last one deletes the entry, so no entry with quantity 0 stays behind.
        removeTopping(working, whip);
        QVERIFY(working.empty());
        // Stored entries may use `id` and `quantity`.
        Json stored = Json::array({Json{{"id", "t-whip"}, {"quantity", 3}}});
        QCOMPARE(toppingQuantity(stored, whip), 3);
    }

    void standaloneToppingTiles()
    {
        const Json tiles = standaloneToppingProducts(
            Json::array({Json{{"id", 5}, {"name", "ไข่มุก"}, {"price", "abc"}}, "junk"}));
        // The plain text entry is skipped. The tile that remains has its id turned into text and a
        // price of 0, because "abc" is not a number.
        QCOMPARE(int(tiles.size()), 1);
        QCOMPARE(tiles[0]["id"], Json("5"));
        QCOMPARE(tiles[0]["price"], Json(0.0));
        QCOMPARE(tiles[0]["category_id"], Json("topping_cat"));
        QCOMPARE(tiles[0]["is_pos_topping_standalone"], Json(true));
    }

    void walkInAndTableLinesMerge()
    {
        const Json product{{"id", "p1"}, {"name", "ชาไทย"}};
        PriceBreakdown price;
        price.original = price.final = 40;
        Json lines = Json::array({newCartItem("d", product, "normal", price, Json("หวานน้อย"))});
        // The result is an index into the lines, with -1 for no match, so 0 is a hit and must not
        // be tested as false.
        QCOMPARE(findWalkInLine(lines, product, "normal", Json("หวานน้อย")), 0);
        // The note is part of the match: the only line so far has one, so the same product without
        // a note needs a new line.
        QCOMPARE(findWalkInLine(lines, product, "normal", Json()), -1);
        lines.push_back(newCartItem("d", product, "normal", price, Json()));
        QCOMPARE(findWalkInLine(lines, product, "normal", Json("")), 1); // no note equals the empty note

        Json table = Json::array({Json{{"product_id", "p1"}, {"variant", "normal"}, {"status", "active"}}});
        QCOMPARE(findLocalTableLine(table, product, "normal", Json()), -1); // a server line never merges
        // Lines made by newTableOrderItem can be merged into, unlike the server's line at index 0,
        // so the match is index 1.
        table.push_back(newTableOrderItem("g", product, "normal", price, Json()));
        QCOMPARE(findLocalTableLine(table, product, "normal", Json()), 1);
        // A cancelled line stops being a merge target; adding the product again has to start a new
        // line.
        table[1]["status"] = "cancelled";
        QCOMPARE(findLocalTableLine(table, product, "normal", Json()), -1);
    }

    void ticketItemRules()
    {
        // One list serves all three rules: an active item with toppings, a cancelled one under the
        // other name key, and an entry that is not a map, which no rule turns into a ticket item.
        const Json items = Json::array({Json{{"name", "ลาเต้"}, {"qty", 2}, {"toppings", Json::array({1})}},
                                        Json{{"productName", "มอคค่า"}, {"status", "Cancelled"}}, "junk"});
        const Json a = kitchenTicketItems(items, TicketItemRule::A);
        QCOMPARE(int(a.size()), 1);
        QCOMPARE(a[0]["product_name"], Json("ลาเต้"));
        QCOMPARE(a[0]["quantity"], Json(2));
        QCOMPARE(a[0]["price"], Json(0));
        // Rule A leaves the item's toppings off the ticket, where rule B below carries the same
        // list into toppings_snapshot.
        QVERIFY(a[0]["toppings_snapshot"].is_null());
        const Json b = kitchenTicketItems(items, TicketItemRule::B);
        QCOMPARE(b[0]["toppings_snapshot"], Json::array({1}));
        const Json c = kitchenTicketItems(items, TicketItemRule::C);
        QCOMPARE(int(c.size()), 2); // rule C keeps cancelled items
        QCOMPARE(c[1]["product_name"], Json("มอคค่า"));
        QVERIFY(kitchenTicketItems(Json::array({Json{{"status", "cancelled"}}}), TicketItemRule::B).empty());
    }

    void eventReaders()
    {
        // The word "null" in any case and blank text both count as no id, so neither key supplies
        // one here.
        QCOMPARE(messageOrderId(Json{{"order_id", " NULL "}, {"id", "  "}}), std::nullopt);
        QCOMPARE(messageOrderId(Json{{"orderId", " o-1 "}}), std::optional<QString>(QStringLiteral("o-1")));
        // Order data may be JSON text inside the event, and its id is used when the event has none
        // of its own.
        QCOMPARE(messageOrderId(Json{{"order_data", R"({"id":"o-2"})"}}), std::optional<QString>(QStringLiteral("o-2")));
        QCOMPARE(messageOrderData(Json{{"orderData", "not json"}}), std::nullopt);

        // The label sits on the event and the items and total inside the order data, under
        // camel-case keys; the ticket gathers both under its own key names.
        const Json event{{"table_label", "โต๊ะ 9"},
                         {"orderData", Json{{"items", {{{"productName", "ชาไทย"}, {"quantity", 2}}}}, {"totalPrice", 80}}}};
        const std::optional<Json> ticket = receiptDataFromMessageOrderData(event, QStringLiteral("ร้าน"));
        QVERIFY(ticket);
        QCOMPARE((*ticket)["table_label"], Json("โต๊ะ 9"));
        QCOMPARE((*ticket)["total_amount"], Json(80));
        QVERIFY(!(*ticket)["order_id"].get<std::string>().empty()); // the time in milliseconds
        QCOMPARE((*ticket)["items"][0]["product_name"], Json("ชาไทย"));
        // An order without items makes no ticket, so the caller has nothing to print.
        QCOMPARE(receiptDataFromMessageOrderData(Json{{"orderData", Json{{"items", Json::array()}}}}, "x"), std::nullopt);
    }

    void openOrdersAndDetection()
    {
        const Json reply = Json::array({Json{{"id", "a"}, {"status", "pending"}, {"order_items", {{{"product_id", 1}}}}},
                                        Json{{"id", "b"}, {"status", "Pending"}},
                                        Json{{"id", "c"}, {"status", "cancelled"}},
                                        Json{{"id", "d"}, {"status", "done"}}});
        const Json products = Json::array({Json{{"id", "1"}, {"image_name", "x.png"}, {"local_image_path", "/x.png"}}});
        const Json open = openOrdersFromReply(reply, products);
        // Two of the four stay: "pending" and "Pending" are both open, while the cancelled and
        // done orders are dropped.
        QCOMPARE(int(open.size()), 2);
        QCOMPARE(open[0]["order_items"][0]["image_url"], Json("x.png"));
        QCOMPARE(open[0]["order_items"][0]["local_image_path"], Json("/x.png"));

        // The caller owns both and passes them to every call. The function records the ids it has
        // seen and marks that the first reply has been taken.
        QSet<QString> known;
        bool seeded = false;
        QVERIFY(detectNewOrders(open, known, seeded).empty()); // the first reply only records
        QVERIFY(seeded);
        const Json later = Json::array({open[0], open[1], Json{{"id", "e"}, {"status", "preparing"}},
                                        Json{{"id", "f"}, {"status", "done"}}});
        // Both e and f are new, but f is already done, so only e is reported; a and b were
        // recorded by the first call.
        const Json fresh = detectNewOrders(later, known, seeded);
        QCOMPARE(int(fresh.size()), 1);
        QCOMPARE(fresh[0]["id"], Json("e"));
        // The previous call recorded e as well, so the same reply announces an order just once.
        QVERIFY(detectNewOrders(later, known, seeded).empty());
    }

    void incomingOrderLookup()
    {
        const Json open = Json::array({Json{{"id", "old"}, {"created_at", "2026-12-14T09:00:00Z"}},
                                       Json{{"id", "n1"}, {"created_at", "2026-12-14T10:00:00Z"}},
                                       Json{{"id", "n2"}, {"created_at", "2026-12-14T11:00:00Z"}},
                                       Json{{"id", "n3"}, {"created_at", "garbage"}}});
        const QSet<QString> known{QStringLiteral("old")};
        QCOMPARE(findIncomingOrder(open, QStringLiteral("n1"), known).value()["id"], Json("n1"));
        // When the id is not among the open orders, the newest one not yet known is taken: n2 at
        // 11:00 beats n1 at 10:00, and n3 with its unreadable time does not win.
        QCOMPARE(findIncomingOrder(open, QStringLiteral("missing"), known).value()["id"], Json("n2"));
        QCOMPARE(findIncomingOrder(open, std::nullopt, known).value()["id"], Json("n2"));
        // Known orders are not offered as a fallback, so a list holding only "old" gives nothing.
        QCOMPARE(findIncomingOrder(Json::array({open[0]}), std::nullopt, known), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included after
// it, as the next line does.
PLATTERA_TEST_GUILESS_MAIN(TestPosRecords)
#include "tst_pos_records.moc"
