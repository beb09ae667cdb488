/*
 * Checks the theme rules as plain functions, with no window and no network. Fixture text goes
 * through `j` or `reply` into the parsers and pickers, and what comes back is compared with
 * written-out values. The rules that turn on a width, a page or an address are driven by tables of
 * rows, many of them placed on both sides of a limit. The slots share no state, so each can run
 * alone.
 */
#include "app/themes/theme_rules.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app::themes;

namespace {

// Fixtures are written with ' for " (moc skips files with raw string literals).
Json j(const char *text)
{
    // Every single quote is swapped, those inside values too, so a fixture's text cannot hold an
    // apostrophe.
    return Json::parse(QByteArray(text).replace('\'', '"').toStdString());
}

app::HttpResponse reply(int status, const char *body)
{
    app::HttpResponse response;
    // Only the status and the body are set; the rest of the response keeps its defaults.
    response.statusCode = status;
    response.body = QByteArray(body).replace('\'', '"');
    return response;
}

ThemeSettings settings()
{
    // The order counts, as the values are given by position: the base of the picture addresses,
    // the base of the "No Image" placeholder, and the host by which hosted storage is recognised.
    // The expected addresses below are built from the first two.
    return {QStringLiteral("https://img.test"), QStringLiteral("https://ph.test"), QStringLiteral("store.example.co")};
}

QList<Json> numberedThemes(int count)
{
    QList<Json> themes;
    // Each theme is named by its index from 0, so a slice shows which themes it took.
    for (int i = 0; i < count; ++i)
        themes.append(Json{{"name", i}});
    return themes;
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in `_data` fills the table for the slot
// it is named after, which then runs once per row.
class TestThemeRules : public QObject {
    Q_OBJECT

private slots:
    void pictureAddresses_data()
    {
        // The address is JSON text, not a bare string: that is why the names carry their own
        // quotes and why null can be told from an empty string. Both must end at the placeholder.
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("null") << QByteArray("null") << "https://ph.test/300x600?text=No+Image";
        QTest::newRow("empty") << QByteArray("\"\"") << "https://ph.test/300x600?text=No+Image";
        QTest::newRow("bare name") << QByteArray("\"a.png\"") << "https://img.test/themes/a.png";
        QTest::newRow("themes folder") << QByteArray("\"themes/b.png\"") << "https://img.test/themes/b.png";
        // A picture in hosted storage keeps only its file name: the bucket path with its folder
        // `t` is dropped and c.png is served from the themes folder of the picture host.
        QTest::newRow("hosted storage")
            << QByteArray("\"https://x.store.example.co/storage/v1/object/public/t/c.png\"") << "https://img.test/themes/c.png";
        // An address on a foreign host passes through untouched, plain http included.
        QTest::newRow("other http") << QByteArray("\"http://cdn.test/d.png\"") << "http://cdn.test/d.png";
    }
    void pictureAddresses()
    {
        QFETCH(QByteArray, address);
        QFETCH(QString, url);
        QCOMPARE(themeImageUrl(Json::parse(address.toStdString()), settings()), url);
    }

    void gridsByWidth_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("columnGap");
        QTest::addColumn<int>("rowGap");
        // Each limit is tried from both sides where it matters: 429 still has 3 columns and 430
        // has 4. The gaps change at 430 only, while the columns go on growing at 680 and are 6 by
        // 980.
        QTest::newRow("selection 429") << false << 429.0 << 3 << 10 << 10;
        QTest::newRow("selection 430") << false << 430.0 << 4 << 16 << 12;
        QTest::newRow("selection 679") << false << 679.0 << 4 << 16 << 12;
        QTest::newRow("selection 680") << false << 680.0 << 5 << 16 << 12;
        QTest::newRow("selection 980") << false << 980.0 << 6 << 16 << 12;
        // The catalogue has limits of its own, 600 and 900, and goes from 4 columns straight to 6.
        QTest::newRow("catalogue 599") << true << 599.0 << 3 << 8 << 12;
        QTest::newRow("catalogue 600") << true << 600.0 << 4 << 12 << 16;
        QTest::newRow("catalogue 899") << true << 899.0 << 4 << 12 << 16;
        QTest::newRow("catalogue 900") << true << 900.0 << 6 << 12 << 16;
    }
    void gridsByWidth()
    {
        QFETCH(bool, catalogue);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, columnGap);
        QFETCH(int, rowGap);
        const GridMetrics grid = catalogue ? catalogueGrid(width) : selectionGrid(width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.columnGap, columnGap);
        QCOMPARE(grid.rowGap, rowGap);
    }

    void selectionCellSize()
    {
        // 980: (980 - 40 - 5 x 16) / 6 = 143.33 wide, 143.33 / 0.48 + 46 high.
        const GridMetrics grid = selectionGrid(980);
        QCOMPARE(grid.cellWidth, 860.0 / 6);
        QCOMPARE(grid.cellHeight, 860.0 / 6 / 0.48 + 46);
        // The catalogue takes off its gaps only, with no side margin and nothing added for a
        // caption: 599 less 2 x 8 is 583, a third of it is 194.33 wide, and divided by 0.43 that
        // is about 451.9 high.
        QCOMPARE(catalogueGrid(599).cellHeight, (599.0 - 16) / 3 / 0.43);
    }

    void storeThemesReply()
    {
        // The reply brings its own ALL category, so none may be added: the count stays 2. The
        // second id is a number in the reply and must come back as text.
        const StoreThemes withAll = parseStoreThemes(reply(200,
            "{'success': true, 'data': {'categories': [{'id': 'ALL', 'name': 'ทั้งหมด'}, {'id': 2, 'name': 'Cafe'}],"
            " 'themes': [], 'currentConfig': {'mode': 'dark'}, 'isOwner': true}}"));
        QCOMPARE(withAll.categories.size(), 2);
        QCOMPARE(categoryId(withAll.categories[1]), QStringLiteral("2"));
        QCOMPARE(withAll.currentMode, QStringLiteral("dark"));
        QVERIFY(withAll.isOwner);

        // With no categories in the reply a single one is supplied, and a null mode counts as
        // "standard". The themes are missing here too, which is accepted.
        const StoreThemes bare = parseStoreThemes(reply(200, "{'success': true, 'data': {'isOwner': 'true', "
                                                             "'currentConfig': {'mode': null}}}"));
        QCOMPARE(bare.categories.size(), 1);
        QCOMPARE(categoryName(bare.categories[0]), QStringLiteral("ALL THEMES"));
        QCOMPARE(bare.currentMode, QStringLiteral("standard"));
        QVERIFY(!bare.isOwner); // only the boolean true makes an owner

        // Three ways to be refused: a bad status although the body claims success, a body that
        // denies success, and themes that are an object instead of a list.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseStoreThemes(reply(500, "{'success': true}")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, parseStoreThemes(reply(200, "{'success': false}")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 parseStoreThemes(reply(200, "{'success': true, 'data': {'themes': {}}}")));
    }

    void themesOfOneModeAreAllInUse()
    {
        // The first two share a mode but differ in id, slug and category; the last two lack an id
        // and a usable theme object.
        const QList<Json> themes{
            j("{'id': 1, 'marketplace_themes': {'theme_mode': 'warm', 'slug': 'a', 'name': 'Warm A', 'category_id': 5}}"),
            j("{'id': 2, 'marketplace_themes': {'theme_mode': 'warm', 'slug': 'b', 'category_id': 6}}"),
            j("{'id': 3, 'marketplace_themes': {'theme_mode': 'cool', 'slug': 'c'}}"),
            j("{'marketplace_themes': {'theme_mode': 'mint', 'slug': 'd'}}"),
            j("{'id': 5, 'marketplace_themes': 'broken'}")};
        const ThemeCard first = themeCard(themes[0], QStringLiteral("warm"), settings());
        const ThemeCard second = themeCard(themes[1], QStringLiteral("warm"), settings());
        // The mode alone decides what is in use, so both warm themes are marked and neither can be
        // chosen.
        QVERIFY(first.inUse && second.inUse);
        QVERIFY(!first.choosable() && !second.choosable());
        QCOMPARE(first.name, QStringLiteral("WARM A"));
        QCOMPARE(second.name, QStringLiteral("UNKNOWN THEME"));
        QVERIFY(themeCard(themes[2], QStringLiteral("warm"), settings()).choosable());
        QVERIFY(!themeCard(themes[3], QStringLiteral("warm"), settings()).choosable()); // no id
        QVERIFY(!themeCard(themes[4], QStringLiteral("warm"), settings()).choosable()); // no theme
        // The category id is the number 6 in the fixture and text in the call, and they must still
        // match. ALL returns all five entries, even the broken one.
        QCOMPARE(themesInCategory(themes, QStringLiteral("6")).size(), 1);
        QCOMPARE(themesInCategory(themes, QStringLiteral("ALL")).size(), 5);
        QVERIFY(themesInCategory(themes, QStringLiteral("9")).isEmpty());
    }

    void applyReplies()
    {
        QVERIFY(!applyRefusal(reply(500, "{'success': true}")).has_value()); // the status is not examined
        // An empty optional means the theme was applied. `value_or` turns a missing refusal into
        // an empty text, which then fails the comparison.
        QCOMPARE(applyRefusal(reply(200, "{'success': false, 'error': 'Forbidden'}")).value_or(QString()),
                 QStringLiteral("Exception: Forbidden"));
        // The text 'yes' is not the boolean true, and with no error given the stock message is
        // used.
        QCOMPARE(applyRefusal(reply(200, "{'success': 'yes'}")).value_or(QString()),
                 QStringLiteral("Exception: Apply theme failed"));
        // The body is compared as text, so the order of its keys and the lack of spaces count as
        // well.
        QCOMPARE(QString::fromStdString(applyThemeBody(QStringLiteral("s"), QStringLiteral("m")).dump()),
                 QStringLiteral("{\"slug\":\"s\",\"themeMode\":\"m\"}"));
    }

    void pageEntries_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("entries");
        QTest::newRow("1 page") << 1 << 1 << "1";
        QTest::newRow("5 pages") << 5 << 5 << "1 2 3 4 5";
        // From 6 pages on, the first, the last and the current page's neighbours are shown. Dots
        // stand even for a single page left out: page 5 here, page 2 in the next row.
        QTest::newRow("6 on 3") << 3 << 6 << "1 2 3 4 ... 6";
        QTest::newRow("6 on 4") << 4 << 6 << "1 ... 3 4 5 6";
        QTest::newRow("7 on 4") << 4 << 7 << "1 ... 3 4 5 ... 7";
        // At either end the run is filled up to four pages: 1 to 4 from page 1, 4 to 7 from page
        // 7.
        QTest::newRow("7 on 1") << 1 << 7 << "1 2 3 4 ... 7";
        QTest::newRow("7 on 7") << 7 << 7 << "1 ... 4 5 6 7";
    }
    void pageEntries()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(QString, entries);
        QCOMPARE(visiblePages(page, count).join(QLatin1Char(' ')), entries);
    }

    void pagesOfTwelve()
    {
        // No themes still make one page, so there is a page 1 to show.
        QCOMPARE(pageCount(0), 1);
        QCOMPARE(pageCount(12), 1);
        QCOMPARE(pageCount(13), 2);
        const QList<Json> thirteen = numberedThemes(13);
        QCOMPARE(pageSlice(thirteen, 1).size(), 12);
        // The names run from 0 to 12: the first page takes 0 to 11, and 12 is left alone on the
        // second. A page past the end is empty, not pulled back to the last.
        QCOMPARE(pageSlice(thirteen, 2), (QList<Json>{Json{{"name", 12}}}));
        QVERIFY(pageSlice(thirteen, 3).isEmpty());
    }

    void catalogueReply()
    {
        // One category_id is a number and the other text, and the category's name is null, so its
        // id has to serve as the name. An id that is in no category also comes back as itself.
        const std::optional<Catalogue> good = parseCatalogue(reply(200,
            "{'success': true, 'categories': [{'id': 1, 'name': null}], 'themes': [{'category_id': 1}, {'category_id': '2'}]}"));
        QVERIFY(good);
        QCOMPARE(catalogueInCategory(good->themes, QStringLiteral("2")).size(), 1);
        QCOMPARE(catalogueCategoryName(good->categories, QStringLiteral("1")), QStringLiteral("1"));
        QCOMPARE(catalogueCategoryName(good->categories, QStringLiteral("7")), QStringLiteral("7"));
        // A bad catalogue reply gives an empty optional, where parseStoreThemes throws.
        QVERIFY(!parseCatalogue(reply(200, "{'success': false, 'themes': []}")));
        QVERIFY(!parseCatalogue(reply(200, "{'success': true, 'themes': {}}")));
        QVERIFY(!parseCatalogue(reply(404, "{'success': true}")));

        QCOMPARE(catalogueImageUrl(j("{'preview_image': 'p.png'}"), settings()), QStringLiteral("https://img.test/themes/p.png"));
        QCOMPARE(catalogueImageUrl(j("{'image_url': null}"), settings()), QStringLiteral("https://ph.test/300x600?text=No+Image"));
        QCOMPARE(catalogueThemeName(j("{}")), QStringLiteral("UNKNOWN THEME"));
    }

    void detailPictureLists()
    {
        const QString cover = QStringLiteral("https://img.test/themes/cover.png");
        const Json theme = j("{'name': 'Nori', 'theme_mode': 'nori', 'marketplace_categories': {'name': 'Cafe'},"
                             " 'gallery_urls': {'mobile': ['https://img.test/themes/cover.png', 'm2', 'm2'], 'ipad': ['t1']}}");
        // The cover leads the phone pictures; its second appearance in the gallery and the
        // repeated m2 are dropped. The tablet pictures get no cover in front.
        QCOMPARE(detailPictures(theme, cover, true), (QStringList{cover, QStringLiteral("m2")}));
        QCOMPARE(detailPictures(theme, cover, false), QStringList{QStringLiteral("t1")});
        const ThemeDetail detail = themeDetail(theme);
        QVERIFY(detail.hasTabletGallery);
        QCOMPARE(detail.mode, QStringLiteral("NORI"));
        QCOMPARE(detail.category, QStringLiteral("Cafe"));

        const Json bare = j("{'gallery': {'mobile': [], 'ipad': []}}");
        // With empty galleries the cover alone is left, and an empty tablet list does not count as
        // a tablet gallery.
        QCOMPARE(detailPictures(bare, cover, true), QStringList{cover});
        const ThemeDetail bareDetail = themeDetail(bare);
        QVERIFY(!bareDetail.hasTabletGallery);
        QCOMPARE(bareDetail.name, QStringLiteral("Unknown Theme"));
        QCOMPARE(bareDetail.category, QStringLiteral("ทั่วไป"));
        QVERIFY(bareDetail.mode.isEmpty());
        // Without a theme_mode the slug stands in for it, in capitals like the mode itself.
        QCOMPARE(themeDetail(j("{'slug': 'mint'}")).mode, QStringLiteral("MINT"));
    }

    void carouselHeights_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // The rows agree with 1.15 times the width below 430 and 0.9 times from there on, held
        // between 300 and 420: 200 gives 230, raised to 300; 429 gives 493, cut to 420; 430 gives
        // 387.
        QTest::newRow("200") << 200.0 << 300.0;
        QTest::newRow("300 narrow") << 300.0 << 345.0;
        QTest::newRow("429 narrow") << 429.0 << 420.0;
        QTest::newRow("430 wide") << 430.0 << 387.0;
        QTest::newRow("1000") << 1000.0 << 420.0;
    }
    void carouselHeights()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QCOMPARE(carouselHeight(width), height);
    }
};

// The rules need no widgets, so a core application is enough. The moc output comes after the class
// because it refers to its definition.
PLATTERA_TEST_GUILESS_MAIN(TestThemeRules)
#include "tst_theme_rules.moc"
