/*
 * Checks the wizard's rules with no window, server or network. Hand-made HTTP replies go through
 * the loading functions, which either build a catalogue, decline the reply or throw. Small
 * catalogues are then applied to an OnboardingState, whose choices, filters, table count and
 * completion body are compared with worked-out values. Each test builds its own state, so their
 * order does not matter.
 */
#include "app/onboarding/onboarding_catalogue.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::onboarding;

namespace {

// Fixtures are written with ' for " (moc skips files with raw string literals).
QByteArray q(const char *text)
{
    // Every ' is replaced, even inside a text, so fixture texts cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

Json j(const char *text)
{
    // A malformed fixture throws here and does not reach the code under test.
    return Json::parse(q(text).toStdString());
}

app::HttpResponse reply(int status, const QByteArray &body)
{
    app::HttpResponse response;
    response.statusCode = status;
    response.body = body;
    return response;
}

std::array<app::HttpResponse, 5> serviceReplies(app::HttpResponse products, const QByteArray &images)
{
    // The loader tells the tables apart by position: store types, products, a body of null that
    // must not fail the load, picture categories, pictures. Category 4 has a null name on purpose.
    return {reply(200, q("[{'id': 1, 'name': 'คาเฟ่'}]")), std::move(products), reply(200, "null"),
            reply(200, q("[{'id': 3, 'name': 'ของหวาน'}, {'id': 4, 'name': null}]")), reply(200, images)};
}

// Two store types; the café's products span two categories, one product has blanks for a category.
OnboardingState cafeAndNoodles()
{
    OnboardingState state;
    TemplateCatalogue catalogue;
    catalogue.storeTypes = j("[{'id': 1, 'name': 'คาเฟ่'}, {'id': 2, 'name': 'ก๋วยเตี๋ยว'}]");
    // Edge cases: Water's category is only blanks, product 20 has none, and product 30 belongs to
    // no store type, so choosing types must not pick it.
    catalogue.products = j("["
        "{'id': 10, 'store_type_id': 1, 'name': 'Latte', 'category_name': 'กาแฟ', 'price': 55},"
        "{'id': 11, 'store_type_id': 1, 'name': 'Mocha', 'category_name': 'กาแฟ', 'price': 60},"
        "{'id': 12, 'store_type_id': 1, 'name': 'Brownie', 'category_name': 'เบเกอรี่', 'price': 45},"
        "{'id': 13, 'store_type_id': 1, 'name': 'Water', 'category_name': '  ', 'price': 10},"
        "{'id': 20, 'store_type_id': 2, 'name': 'เส้นเล็ก', 'category_name': null, 'price': 50},"
        "{'id': 30, 'store_type_id': null, 'name': 'Orphan', 'category_name': 'กาแฟ', 'price': 1}]");
    // Banner 2 has no address and so can never be chosen. Banner 3 belongs to a type that is not
    // in the list.
    catalogue.banners = j("["
        "{'id': 1, 'store_type_id': 1, 'title': 'Cafe', 'image_url': 'banners/cafe.png'},"
        "{'id': 2, 'store_type_id': 2, 'title': 'Noodle', 'image_url': ''},"
        "{'id': 3, 'store_type_id': 3, 'title': 'Other', 'image_url': 'https://x.test/b.png'}]");
    state.applyFetchedData(catalogue);
    return state;
}

} // namespace

class TestOnboardingRules : public QObject {
    Q_OBJECT

private slots:
    void backEndReplyIsTakenOnlyWithStoreTypes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::newRow("200 with types") << 200 << QByteArray(q("{'success': true, 'store_types': [{'id': 1}]}")) << true;
        // Products alone do not make a reply usable; an empty list of types sends the wizard to
        // the template service.
        QTest::newRow("empty types") << 200 << QByteArray(q("{'success': true, 'store_types': [], 'products': [{}]}")) << false;
        // Only status 200 counts, not the whole 2xx range.
        QTest::newRow("201") << 201 << QByteArray(q("{'success': true, 'store_types': [{'id': 1}]}")) << false;
        QTest::newRow("success missing") << 200 << QByteArray(q("{'store_types': [{'id': 1}]}")) << false;
        // The flag must be the boolean true; the text "true" is declined.
        QTest::newRow("success as text") << 200 << QByteArray(q("{'success': 'true', 'store_types': [{'id': 1}]}")) << false;
    }
    void backEndReplyIsTakenOnlyWithStoreTypes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        QCOMPARE(takeBackendReply(reply(status, body)).has_value(), taken);
    }

    void unreadableBackEndReplyThrowsSoTheServiceIsAsked()
    {
        // Unlike the declined replies above, a body that is not JSON, or store_types that is not
        // an array, is an exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, takeBackendReply(reply(200, "<html>")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 takeBackendReply(reply(200, q("{'success': true, 'store_types': {'id': 1}}"))));
    }

    void templateServiceFailures()
    {
        auto replies = serviceReplies(reply(200, "[]"), "[]");
        replies[0] = reply(401, q("{'message': 'no key'}"));
        try {
            templateServiceCatalogue(replies, QString());
            // Reached only if nothing was thrown. QFAIL returns from the test and does not throw,
            // so the handler below cannot swallow it.
            QFAIL("a refused store-type table must fail the load");
        } catch (const TemplateLoadError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Exception: ไม่สามารถเชื่อมต่อดึงข้อมูลจากฐานข้อมูลได้"));
        }
        // A product table that answers 500 is read all the same: its array is used, an object fails.
        const TemplateCatalogue used =
            templateServiceCatalogue(serviceReplies(reply(500, q("[{'id': 7, 'store_type_id': 1}]")), "[]"), QString());
        QCOMPARE(used.products.size(), size_t(1));
        QVERIFY_THROWS_EXCEPTION(TemplateLoadError,
                                 templateServiceCatalogue(serviceReplies(reply(500, q("{'error': 'x'}")), "[]"), QString()));
    }

    void pictureLibraryBecomesTheCatchAllType()
    {
        // Row 12 is complete, 13 is nearly all null with an unknown category, 14 brings its own
        // category name, and the text id in the fourth row ends the reading before 15.
        const QByteArray images = q("["
            "{'id': 12, 'name': 'ชาไทย', 'price': 80, 'url': 'img/tea.png', 'category_id': 3},"
            "{'id': 13, 'name': null, 'price': null, 'url': null, 'category_id': 99},"
            "{'id': 14, 'name': 'เค้ก', 'price': 35.5, 'url': 'c.png', 'category_id': 3,"
            "'categoriesphotoadmin': {'name': 'เค้กพิเศษ'}},"
            "{'id': 'bad'},"
            "{'id': 15, 'name': 'never read'}]");
        const TemplateCatalogue catalogue =
            templateServiceCatalogue(serviceReplies(reply(200, "[]"), images), QStringLiteral("https://photo.test/p"));
        QCOMPARE(catalogue.products.size(), size_t(3)); // reading stops at the bad row and keeps what it had
        const Json &tea = catalogue.products[0];
        // Picture ids are shifted by 90000, so 12 becomes 90012, while sort_order below keeps the
        // plain 12.
        QCOMPARE(tea["id"].get<qint64>(), 90012);
        QCOMPARE(tea["store_type_id"].get<qint64>(), kOtherStoreTypeId);
        QCOMPARE(tea["price"].get<double>(), 80.0);
        // The cost is taken as half the price: 80 gives 40, and the default price of 50 further
        // down gives 25.
        QCOMPARE(tea["cost_price"].get<double>(), 40.0);
        // Category 3 is looked up in the fourth reply.
        QCOMPARE(tea["category_name"], Json("ของหวาน"));
        QCOMPARE(tea["sort_order"].get<qint64>(), 12);
        const Json &plain = catalogue.products[1];
        QCOMPARE(plain["name"], Json("เมนูรูปภาพ"));
        QCOMPARE(plain["price"].get<double>(), 50.0);
        QCOMPARE(plain["cost_price"].get<double>(), 25.0);
        // Category 99 is not in that reply, so the general category is used.
        QCOMPARE(plain["category_name"], Json("ทั่วไป"));
        QCOMPARE(plain["image_url"], Json(""));
        // The name embedded in the row wins over the one found through category_id 3.
        QCOMPARE(catalogue.products[2]["category_name"], Json("เค้กพิเศษ"));

        QCOMPARE(catalogue.storeTypes.back()["id"].get<qint64>(), kOtherStoreTypeId);
        QCOMPARE(catalogue.storeTypes.back()["name"], Json("อื่นๆ"));
        // The catch-all type takes the first picture as its icon.
        QCOMPARE(catalogue.storeTypes.back()["icon_url"], Json("img/tea.png"));
        // The banner uses the photo address passed to the call, with size and crop parameters
        // appended.
        QCOMPARE(catalogue.banners.back()["image_url"], Json("https://photo.test/p?w=1200&auto=format&fit=crop&q=80"));

        // With no pictures there is no catch-all type and no banner for it; only the café from the
        // first reply is left.
        const TemplateCatalogue none = templateServiceCatalogue(serviceReplies(reply(200, "[]"), "[]"), QString());
        QCOMPARE(none.storeTypes.size(), size_t(1));
        QVERIFY(none.banners.empty());
    }

    void imageAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("relative") << "a/b.png" << "https://img.test/a/b.png";
        // Both slashes are dropped, so the path is joined to the base and not read as a host name.
        QTest::newRow("leading slashes") << "//a/b.png" << "https://img.test/a/b.png";
        QTest::newRow("absolute with blanks") << "  https://x.test/p.png " << "https://x.test/p.png";
        // The test for a scheme is case-sensitive, so this counts as a relative path.
        QTest::newRow("capital scheme is a path") << "HTTPS://x.test/p.png" << "https://img.test/HTTPS://x.test/p.png";
    }
    void imageAddresses()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(formatOnboardingImageUrl(path, QStringLiteral("https://img.test")), address);
    }

    void choosingTypesChoosesTheirProductsAndBanners()
    {
        OnboardingState state = cafeAndNoodles();
        // Before a type is chosen the only entry is "all".
        QCOMPARE(state.availableCategories().size(), 1);
        QCOMPARE(state.availableBanners().size(), 3); // nothing chosen: all banners offered
        // Type 1 chooses 10 to 13 and type 2 adds 20. Releasing type 2 afterwards rebuilds the
        // choice from type 1 alone, which brings 10 back.
        state.toggleStoreType(1);
        state.toggleStoreType(2);
        state.toggleProduct(10); // released by hand…
        state.selectedCategory = QStringLiteral("กาแฟ");
        state.toggleStoreType(2);
        // …and chosen again when the types change; the filter goes back to all.
        QCOMPARE(state.selectedProductIds, (QList<qint64>{10, 11, 12, 13}));
        QCOMPARE(state.selectedCategory, QStringLiteral("all"));
        QCOMPARE(state.selectedBannerUrls, QStringList{QStringLiteral("banners/cafe.png")});
        // Counts what the catalogue holds for the type, chosen or not: product 20.
        QCOMPARE(state.productCountOfType(2), 1);

        // Blank categories count under "all" only.
        const QList<CategoryEntry> categories = state.availableCategories();
        // "all" and the two named categories. "all" counts 4 as it includes Water, and the coffee
        // category counts Latte and Mocha.
        QCOMPARE(categories.size(), 3);
        QCOMPARE(categories[0].count, 4);
        QCOMPARE(categories[1].id, QStringLiteral("กาแฟ"));
        QCOMPARE(categories[1].count, 2);

        // Releasing the last type: no products, every banner with an address.
        state.toggleStoreType(1);
        QVERIFY(state.selectedProductIds.isEmpty());
        // Banner 2 is left out for its empty address; banner 3 is in although its type is not
        // listed.
        QCOMPARE(state.selectedBannerUrls,
                 (QStringList{QStringLiteral("banners/cafe.png"), QStringLiteral("https://x.test/b.png")}));
    }

    void selectAllWithASearchPicksOnlyMatches()
    {
        OnboardingState state = cafeAndNoodles();
        state.toggleStoreType(1);
        state.toggleStoreType(2);
        // Choosing types has already chosen their products; emptied so that the toggle below has
        // something to choose.
        state.selectedProductIds.clear();
        state.setSearchText(QStringLiteral("  MOC "));
        // The query is trimmed and lower-cased, so "moc" finds Mocha, product 11.
        QCOMPARE(state.searchQuery, QStringLiteral("moc"));
        state.toggleAllOffered();
        QCOMPARE(state.selectedProductIds, QList<qint64>{11});
        QVERIFY(state.allOfferedChosen());
        // When everything offered is already chosen, the same call releases it.
        state.toggleAllOffered();
        QVERIFY(state.selectedProductIds.isEmpty());

        // "ทั่วไป" stands in for a missing category in the filter, not in the search.
        state.setSearchText(QStringLiteral("ทั่วไป"));
        QVERIFY(state.availableProducts().isEmpty());
        state.toggleAllOffered(); // nothing offered: nothing changes
        QVERIFY(state.selectedProductIds.isEmpty());
        state.setSearchText(QString());
        state.selectedCategory = QStringLiteral("ทั่วไป");
        // Product 20, whose category is null. Water's blanks are not treated as an absent
        // category.
        QCOMPARE(state.availableProducts().size(), 1);
    }

    void relativeBannerShowsChosenAndTogglesByItsRawAddress()
    {
        // The base ends in a slash and the path has none in front; joined, they must have exactly
        // one between them to match the address below.
        qputenv("PLATTERA_IMAGE_BASE_URL", "https://img.test/");
        OnboardingState state = cafeAndNoodles();
        state.selectedBannerUrls = {QStringLiteral("https://img.test/banners/cafe.png")};
        QVERIFY(state.bannerChosen(QStringLiteral("banners/cafe.png")));
        // The list holds the full address while the toggle gets the relative one. Both resolve to
        // the same picture, so the entry is removed, not added a second time.
        state.toggleBanner(QStringLiteral("banners/cafe.png"));
        QVERIFY(state.selectedBannerUrls.isEmpty());
        state.toggleBanner(QStringLiteral("banners/cafe.png"));
        QCOMPARE(state.selectedBannerUrls, QStringList{QStringLiteral("banners/cafe.png")});
        // The variable applies to the whole process and would change the addresses in later tests.
        qunsetenv("PLATTERA_IMAGE_BASE_URL");
    }

    void tableCountField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("fieldText"); // what the field must be set to; "" leaves it as typed
        QTest::newRow("250") << "250" << 100 << "100";
        // Too large for any integer type, yet still capped at 100 and not treated as unreadable.
        QTest::newRow("far too many digits") << "99999999999999999999" << 100 << "100";
        QTest::newRow("12") << "12" << 12 << "";
        // Below the minimum of 1 the input is ignored and the count stays at 7; it is not raised
        // to 1.
        QTest::newRow("0") << "0" << 7 << "";
        QTest::newRow("-3") << "-3" << 7 << "";
        QTest::newRow("letters") << "abc" << 7 << "";
        QTest::newRow("empty") << "" << 7 << "";
        // Thai digits are read as numbers, and the field keeps them as typed while the value is
        // within the limits.
        QTest::newRow("๑๒ in Thai digits") << QStringLiteral("๑๒") << 12 << "";
        QTest::newRow("๒๕๐ in Thai digits") << QStringLiteral("๒๕๐") << 100 << "100";
    }
    void tableCountField()
    {
        QFETCH(QString, typed);
        QFETCH(int, count);
        QFETCH(QString, fieldText);
        OnboardingState state;
        // Differs from the default of 10, so a count that was kept can be told from one that was
        // reset.
        state.tableCount = 7;
        // No value means the field is left alone, which the data column writes as an empty text.
        QCOMPARE(state.typeTableCount(typed).value_or(QString()), fieldText);
        QCOMPARE(state.tableCount, count);
        QCOMPARE(state.completionBody(QStringLiteral("b"))["tableCount"].get<int>(), count);
    }

    void tableCountButtonsStayWithinLimits()
    {
        OnboardingState state;
        // The limits are 1 and 100; a step beyond either leaves the count where it is.
        state.chooseTableCount(100);
        state.stepTableCount(+1);
        QCOMPARE(state.tableCount, 100);
        state.chooseTableCount(1);
        state.stepTableCount(-1);
        QCOMPARE(state.tableCount, 1);
    }

    void completionBodyTakesRecordsAsDelivered()
    {
        OnboardingState state;
        TemplateCatalogue catalogue;
        // Product 1 has null in each optional field and product 2 is filled in, with an empty
        // category. Null turns into a default, except for the name, but the empty category stays
        // empty.
        catalogue.products = j("["
            "{'id': 1, 'store_type_id': 1, 'name': null, 'category_name': null, 'price': null, 'cost_price': null,"
            "'image_url': null, 'is_recommended': null},"
            "{'id': 2, 'store_type_id': 1, 'name': 'B', 'category_name': '', 'price': 50.0, 'cost_price': 25,"
            "'image_url': 'p/b.png', 'is_recommended': true},"
            "{'id': 3, 'store_type_id': 1, 'name': 'not chosen'}]");
        state.applyFetchedData(catalogue);
        // Chosen as 2, 1, yet the body lists 1 first: it follows the catalogue's order, not the
        // order of choosing.
        state.selectedProductIds = {2, 1};
        const Json body = state.completionBody(QStringLiteral("brand-1"));
        // Compared as text because 50.0 and 50 are equal as JSON values. The text also fixes the
        // order of the keys and the default of 10 tables.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QString::fromUtf8(q("{'brandId':'brand-1','timezone':'Asia/Bangkok','selectedProducts':["
                                "{'name':null,'category_name':'ทั่วไป','price':0,'cost_price':0,'image_url':'','is_recommended':false},"
                                "{'name':'B','category_name':'','price':50.0,'cost_price':25,'image_url':'p/b.png','is_recommended':true}],"
                                "'selectedBannerUrl':'','selectedBannerUrls':[],'tableCount':10}")));
    }

    void prices_data()
    {
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<QString>("text");
        // A whole amount is shown without decimals; any other, like 12.5, gets two.
        QTest::newRow("50.0") << QByteArray("50.0") << "฿50";
        QTest::newRow("12.5") << QByteArray("12.5") << "฿12.50";
        // A price delivered as text is formatted as a number if it reads as one; otherwise the
        // text is shown as it is.
        QTest::newRow("text 35") << QByteArray("\"35\"") << "฿35";
        QTest::newRow("other text") << QByteArray("\"ตามน้ำหนัก\"") << "฿ตามน้ำหนัก";
        QTest::newRow("null") << QByteArray("null") << "฿0";
    }
    void prices()
    {
        QFETCH(QByteArray, price);
        QFETCH(QString, text);
        // The column holds JSON source, so one test covers numbers, quoted texts and null.
        QCOMPARE(priceText(Json::parse(price.toStdString())), text);
    }
};

// These rules need no widgets, so the test runs without a GUI application.
PLATTERA_TEST_GUILESS_MAIN(TestOnboardingRules)
#include "tst_onboarding_rules.moc"
