/*
 * Answers requests for storefront themes from one fixed table: the whole catalogue, the part a
 * store may choose from, and the choice itself, kept by store id under "theme_configs" in the
 * server's document. pictureUrl builds the picture links and the last route takes them apart
 * again, so both must keep to one name pattern. No picture is stored: themePicture computes the
 * pixels from the slug and the number at each request.
 */
#include "devserver/route_json.h"
#include "devserver/routes_pos.h"

#include <QCryptographicHash>

// The storefront themes: GET "/marketplace" (the theme catalogue), GET "/themes" (the themes the signed-in
// store may use and the one in use), both for any member, and POST "/themes/apply" (the owner's; the store
// comes from the token).
// Theme pictures are drawn on the fly under "/demo-themes/<slug>-<n>.png" (phone) and
// "/demo-themes/<slug>-tablet-<n>.png" (tablet).

namespace devserver {

namespace {

using routejson::member;
using routejson::text;

// The slug goes into ids and picture names, and the counts set how many links the catalogue gives.
// Each theme needs at least one phone picture, since picture 1 is its main image; no tablet
// pictures just gives an empty list.
struct DemoTheme {
    const char *slug;
    const char *name;
    const char *mode;
    int category;
    int phonePictures;
    int tabletPictures;
};

// Each theme has a mode of its own: a store's theme in use is known by its mode, so two themes of one mode
// would both read as in use.
const DemoTheme kThemes[] = {
    {"classic", "Classic Standard", "standard", 1, 3, 2},  {"classic-blue", "Classic Blue", "blue", 1, 2, 0},
    {"matcha", "Matcha Garden", "matcha", 1, 3, 0},        {"espresso", "Espresso Night", "dark", 1, 2, 2},
    {"street", "Street Food", "street", 2, 2, 0},          {"noodle", "Noodle House", "noodle", 2, 3, 0},
    {"isaan", "Isaan Spice", "spicy", 2, 1, 0},            {"seafood", "Seafood Market", "ocean", 2, 2, 0},
    {"bakery", "Butter Bakery", "bakery", 3, 3, 2},        {"pastel", "Pastel Sweets", "pastel", 3, 2, 0},
    {"mochi", "Mochi Pop", "pop", 3, 1, 0},                {"minimal", "Minimal White", "minimal", 1, 2, 0},
    {"bistro", "Bistro Green", "bistro", 2, 2, 0},         {"sunset", "Sunset Bar", "sunset", 2, 2, 0},
};
const std::pair<int, const char *> kCategories[] = {{1, "คาเฟ่"}, {2, "ร้านอาหาร"}, {3, "เบเกอรี่"}};
// The themes a store may choose from on its selection screen: the first eight of the catalogue.
constexpr int kStoreThemeCount = 8;

std::string pictureUrl(DevServer &server, const DemoTheme &theme, bool tablet, int n)
{
    return server.baseUrl().toString().toStdString() + "/demo-themes/" + theme.slug + (tablet ? "-tablet-" : "-") +
           std::to_string(n) + ".png";
}

Json categoryOf(int id)
{
    for (const auto &[categoryId, name] : kCategories)
        if (categoryId == id)
            return Json{{"id", categoryId}, {"name", name}};
    // A category missing from kCategories gives null, and its theme would be listed with a null
    // "marketplace_categories".
    return Json();
}

Json catalogueTheme(DevServer &server, const DemoTheme &theme)
{
    Json mobile = Json::array();
    for (int n = 1; n <= theme.phonePictures; ++n)
        mobile.push_back(pictureUrl(server, theme, false, n));
    Json ipad = Json::array();
    for (int n = 1; n <= theme.tabletPictures; ++n)
        ipad.push_back(pictureUrl(server, theme, true, n));
    // The ids here start with "mt-", those of GET "/themes" with "st-"; the slug is what both
    // lists share and what a theme is applied by.
    return Json{{"id", std::string("mt-") + theme.slug},
                {"slug", theme.slug},
                {"name", theme.name},
                {"theme_mode", theme.mode},
                {"category_id", theme.category},
                {"marketplace_categories", categoryOf(theme.category)},
                {"image_url", pictureUrl(server, theme, false, 1)},
                {"gallery_urls", Json{{"mobile", mobile}, {"ipad", ipad}}}};
}

Json categories()
{
    Json list = Json::array();
    for (const auto &[id, name] : kCategories)
        list.push_back(Json{{"id", id}, {"name", name}});
    return list;
}

Json &themeConfigs(DevServer &server)
{
    // [] adds the key when it is absent, so even a read may change the document and move its other
    // members: hold no reference to one of them across this call.
    Json &configs = server.store()["theme_configs"];
    if (!configs.is_object())
        configs = Json::object();
    return configs;
}

// A phone (or tablet) screenshot of a storefront: a header band, a banner, product tiles and a bottom bar
// in the theme's colours; picture n shifts the layout so that the pictures of one theme differ.
QByteArray themePicture(const QString &slug, bool tablet, int n)
{
    // The colour comes from a hash, so a slug has the same one at each request, and a slug outside
    // the table gets one too. Halving a byte and adding 40 keeps each channel within 40 to 167: a
    // byte of 200 gives 140.
    const QByteArray digest = QCryptographicHash::hash(slug.toUtf8(), QCryptographicHash::Md5);
    const quint8 pr = quint8(digest[0]) / 2 + 40, pg = quint8(digest[1]) / 2 + 40, pb = quint8(digest[2]) / 2 + 40;
    const int width = tablet ? 400 : 180, height = tablet ? 300 : 390;
    const int header = tablet ? 40 : 64, columns = tablet ? 4 : 2, footer = tablet ? 0 : 34;
    // On a phone the banner is 64, 72 or 80 rows high by n % 3: picture 1 has it from row 76 up to
    // 148, and its tiles start at row 162. On a tablet it is 70 rows for any n, and only the tile
    // shades tell the pictures apart.
    const int bannerTop = header + 12, bannerBottom = bannerTop + (tablet ? 70 : 64 + 8 * (n % 3));
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        // A PNG row starts with a filter byte, 0 for none; it is the extra byte per row in the
        // size reserved above.
        raw.append(char(0));
        for (int x = 0; x < width; ++x) {
            quint8 r = 246, g = 244, b = 240;
            const int tileWidth = (width - 12 * (columns + 1)) / columns;
            const int tileTop = bannerBottom + 14, tileHeight = tablet ? 70 : 78;
            // Phone tiles are 72 wide with 12 between them, so x = 100 is column 1, 4 pixels in.
            // Division cuts toward zero, so the left margin would count as column 0 too; the test
            // for x >= 12 below keeps it out, as y >= tileTop does for the rows above the tiles.
            const int column = (x - 12) / (tileWidth + 12), inColumn = (x - 12) % (tileWidth + 12);
            const int row = (y - tileTop) / (tileHeight + 12), inRow = (y - tileTop) % (tileHeight + 12);
            if (y < header || y >= height - footer) {
                r = pr, g = pg, b = pb;
            } else if (y >= bannerTop && y < bannerBottom && x >= 12 && x < width - 12) {
                // Halfway from the theme's colour to white: a channel of 40 becomes 148.
                r = 255 - (255 - pr) / 2, g = 255 - (255 - pg) / 2, b = 255 - (255 - pb) / 2;
            } else if (y >= tileTop && x >= 12 && column < columns && inColumn < tileWidth &&
                       inRow < tileHeight) {
                const bool picture = inRow < tileHeight * 2 / 3;
                const int shade = (row + column + n) % 3;
                r = picture ? quint8(200 - shade * 20) : 255;
                g = picture ? quint8(190 - shade * 15) : 255;
                b = picture ? quint8(170 - shade * 10) : 255;
            }
            raw.append(char(r)).append(char(g)).append(char(b));
        }
    }
    return rgbPng(width, height, raw);
}

} // namespace

static RouteRegistrar themesRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/marketplace"), Access::member, [&server](Request &) {
        Json themes = Json::array();
        for (const DemoTheme &theme : kThemes)
            themes.push_back(catalogueTheme(server, theme));
        return Reply::json(Json{{"success", true}, {"categories", categories()}, {"themes", themes}});
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/themes"), Access::member, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        Json themes = Json::array();
        for (int i = 0; i < kStoreThemeCount; ++i) {
            const DemoTheme &theme = kThemes[i];
            themes.push_back(Json{{"id", std::string("st-") + theme.slug},
                                  {"marketplace_themes",
                                   Json{{"theme_mode", theme.mode},
                                        {"slug", theme.slug},
                                        {"image_url", pictureUrl(server, theme, false, 1)},
                                        {"name", theme.name},
                                        {"category_id", theme.category}}}});
        }
        const Json &config = member(themeConfigs(server), brandId.c_str());
        // A store that has applied no theme has no entry and is shown with "standard", the mode of
        // "classic".
        return Reply::ok(Json{{"currentConfig", config.is_object() ? config : Json{{"mode", "standard"}}},
                              {"categories", categories()},
                              {"themes", themes},
                              {"isOwner", request.caller.owner}});
    });

    server.route(QStringLiteral("POST"), QStringLiteral("/themes/apply"), Access::owner, [&server](Request &request) {
        const std::string &brandId = request.caller.storeId;
        const Json body = request.json();
        const std::string slug = text(member(body, "slug"));
        const std::string mode = text(member(body, "themeMode"));
        for (int i = 0; i < kStoreThemeCount; ++i) {
            // Slug and mode must belong to the same theme among the first eight: "matcha" with
            // "dark" is refused, and so is "bakery", the ninth, though the catalogue lists it.
            if (slug == kThemes[i].slug && mode == kThemes[i].mode) {
                themeConfigs(server)[brandId] = Json{{"mode", mode}, {"slug", slug}};
                return Reply::json(Json{{"success", true}});
            }
        }
        return Reply::error(400, "ไม่พบธีมนี้ในร้านค้า");
    });

    server.route(QStringLiteral("GET"), QStringLiteral("/demo-themes/:name"), Access::anyone, [](Request &request) {
        QString name = request.params.value(QStringLiteral("name"));
        if (!name.endsWith(QLatin1String(".png")))
            return Reply::error(404, "Not found");
        name.chop(4);
        const bool tablet = name.contains(QLatin1String("-tablet-"));
        // The number follows the last dash and the slug is what stands before it, as slugs may
        // hold dashes: "classic-blue-2" gives 2 and "classic-blue". For a tablet one more part is
        // cut, so "classic-tablet-1" gives "classic". An ending that is no number reads as 0 and
        // still gets a picture.
        const int n = name.section(QLatin1Char('-'), -1).toInt();
        const QString slug = name.section(QLatin1Char('-'), 0, tablet ? -3 : -2);
        return Reply::text(themePicture(slug, tablet, n));
    });
});

} // namespace devserver
