/*
 * Turns back-end replies and screen widths into plain values that the theme screens can draw. The
 * store's own themes come from parseStoreThemes, are filtered by themesInCategory and become cards
 * in themeCard; the marketplace runs from parseCatalogue through catalogueInCategory to pageSlice,
 * visiblePages and themeDetail. The two sources differ in shape: a store theme nests its record
 * under "marketplace_themes", a catalogue theme is that record itself. The functions keep no state
 * between calls, and the settings are passed in.
 */
#include "app/themes/theme_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/session/api_service.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app::themes {

namespace {

// Unset, blank and slash-only values come back empty, so the isEmpty fallbacks in fromEnvironment
// cover them alike. Dropping the end slashes lets callers append "/themes/" without doubling one:
// " host/a// " gives "host/a".
QString setting(const char *name)
{
    QString value = qEnvironmentVariable(name).trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

// A missing list counts as an empty one, but a value of another type throws with the key in the
// text. parseStoreThemes lets that through to its caller, parseCatalogue turns it into an empty
// result.
QList<Json> listOf(const Json &value, const char *key)
{
    if (value.is_null())
        return {};
    if (!value.is_array())
        throw std::runtime_error(std::string(key) + " is not a list");
    return QList<Json>(value.begin(), value.end());
}

// Shares out what the gaps leave: 360 wide with 3 columns and gaps of 10 gives (360 - 20) / 3 =
// 113.3. A width smaller than the gaps gives 0 instead of a negative size. The columns and gap
// must be set before the call.
GridMetrics cells(GridMetrics grid, double width)
{
    grid.cellWidth = std::max(0.0, (width - (grid.columns - 1) * grid.columnGap) / grid.columns);
    return grid;
}

} // namespace

ThemeSettings ThemeSettings::fromEnvironment()
{
    ThemeSettings settings;
    settings.imageBase = setting("PLATTERA_IMAGE_BASE_URL");
    if (settings.imageBase.isEmpty())
        settings.imageBase = ApiService::baseUrl() + QStringLiteral("/storage/v1/object/public/images");
    settings.placeholder = setting("PLATTERA_PLACEHOLDER_IMAGE_URL");
    if (settings.placeholder.isEmpty())
        settings.placeholder = QStringLiteral("https://placehold.co");
    settings.storageDomain = setting("PLATTERA_STORAGE_DOMAIN");
    if (settings.storageDomain.isEmpty())
        settings.storageDomain = QStringLiteral("supabase.co");
    return settings;
}

QString themeImageUrl(const Json &address, const ThemeSettings &settings)
{
    const QString text = jsonText(address);
    if (text.isEmpty())
        return settings.placeholder + QStringLiteral("/300x600?text=No+Image");
    // This test has to come before the "http" one, since a full storage address would match both.
    // Just the part after the last "/" is kept, so an address on that domain ending in
    // "/old/a.png" becomes the image base plus "/themes/a.png".
    if (!settings.storageDomain.isEmpty() && text.contains(settings.storageDomain))
        return settings.imageBase + QStringLiteral("/themes/") + text.section(QLatin1Char('/'), -1);
    if (text.startsWith(QLatin1String("http")))
        return text;
    // The folder is already in the text here, so "themes/a.png" gets the base alone; a bare
    // "a.png" falls through and gets "/themes/" as well.
    if (text.startsWith(QLatin1String("themes/")))
        return settings.imageBase + QLatin1Char('/') + text;
    return settings.imageBase + QStringLiteral("/themes/") + text;
}

GridMetrics selectionGrid(double width)
{
    GridMetrics grid;
    // The breakpoints look at the full width, while the cells share what is left after the two
    // side margins of 20. At 400 that means 3 columns over 360, each 113.3 wide and 113.3 / 0.48 +
    // 46 = 282.1 high.
    grid.columns = width < 430 ? 3 : width < 680 ? 4 : width < 980 ? 5 : 6;
    grid.columnGap = width < 430 ? 10 : 16;
    grid.rowGap = width < 430 ? 10 : 12;
    grid = cells(grid, width - 40);
    grid.cellHeight = grid.cellWidth / kPhoneRatio + 46;
    return grid;
}

GridMetrics catalogueGrid(double width)
{
    GridMetrics grid;
    // The width comes without margins here, so nothing is taken off before the cells are shared
    // out. At 600 there are 4 columns with gaps of 12: (600 - 36) / 4 = 141 wide and 141 / 0.43 =
    // 327.9 high.
    grid.columns = width >= 900 ? 6 : width >= 600 ? 4 : 3;
    grid.columnGap = width < 600 ? 8 : 12;
    grid.rowGap = width < 600 ? 12 : 16;
    grid = cells(grid, width);
    grid.cellHeight = grid.cellWidth / 0.43;
    return grid;
}

// An entry that is no object or has a null id stands for the "ALL" category. categoryName makes
// the same test, so the label and the id of an entry agree.
QString categoryId(const Json &category)
{
    const Json &id = jsonMember(category, "id");
    return category.is_object() && !id.is_null() ? jsonText(id) : kAllCategories;
}

QString categoryName(const Json &category)
{
    const Json &id = jsonMember(category, "id");
    return category.is_object() && !id.is_null() ? jsonText(jsonMember(category, "name"))
                                                 : QStringLiteral("ALL THEMES");
}

StoreThemes parseStoreThemes(const HttpResponse &response)
{
    if (response.statusCode != 200)
        throw std::runtime_error("API Error: " + std::to_string(response.statusCode));
    const std::optional<Json> body = response.json();
    if (!body)
        throw std::runtime_error("FormatException: the reply is not JSON");
    // Anything but the boolean true is a refusal, even with status 200; the reply's own error text
    // is preferred to the general one.
    if (jsonMember(*body, "success") != Json(true)) {
        const Json &error = jsonMember(*body, "error");
        throw std::runtime_error(error.is_null() ? std::string("Cannot load themes") : jsonText(error).toStdString());
    }
    const Json &data = jsonMember(*body, "data");
    StoreThemes result;
    result.categories = listOf(jsonMember(data, "categories"), "categories");
    result.themes = listOf(jsonMember(data, "themes"), "themes");
    // The empty test goes first because first() must not be called on an empty list. The filter
    // menu relies on this entry to get back to the unfiltered view.
    if (result.categories.isEmpty() || jsonText(jsonMember(result.categories.first(), "id")) != kAllCategories)
        result.categories.prepend(Json{{"id", "ALL"}, {"name", "ALL THEMES"}});
    const Json &config = jsonMember(data, "currentConfig");
    const Json &mode = jsonMember(config, "mode");
    // Without a usable mode the "standard" default of StoreThemes stays.
    if (config.is_object() && !mode.is_null())
        result.currentMode = jsonText(mode);
    result.isOwner = jsonMember(data, "isOwner") == Json(true);
    return result;
}

ThemeCard themeCard(const Json &storeTheme, const QString &currentMode, const ThemeSettings &settings)
{
    const Json &nested = jsonMember(storeTheme, "marketplace_themes");
    // With no nested record an empty object takes its place, so the reads below need no case of
    // their own and the name becomes "UNKNOWN THEME".
    const Json theme = nested.is_object() ? nested : Json::object();
    ThemeCard card;
    card.id = jsonText(jsonMember(storeTheme, "id"));
    card.mode = jsonText(jsonMember(theme, "theme_mode"));
    card.slug = jsonText(jsonMember(theme, "slug"));
    const Json &name = jsonMember(theme, "name");
    card.name = (name.is_null() ? QStringLiteral("UNKNOWN THEME") : jsonText(name)).toUpper();
    card.imageUrl = themeImageUrl(jsonMember(theme, "image_url"), settings);
    // The mark goes by mode, not by id, so themes that share a mode are marked together.
    card.inUse = card.mode == currentMode;
    return card;
}

// The category sits in the nested record, so a theme without one shows up under "ALL" and nowhere
// else.
QList<Json> themesInCategory(const QList<Json> &themes, const QString &id)
{
    if (id == kAllCategories)
        return themes;
    QList<Json> shown;
    for (const Json &theme : themes) {
        const Json &nested = jsonMember(theme, "marketplace_themes");
        if (nested.is_object() && jsonText(jsonMember(nested, "category_id")) == id)
            shown.append(theme);
    }
    return shown;
}

Json applyThemeBody(const QString &slug, const QString &themeMode)
{
    return Json{{"slug", slug.toStdString()}, {"themeMode", themeMode.toStdString()}};
}

// The body alone decides; the status code is not read. A refusal text starts with a fixed prefix
// and so is never empty, which lets _applyTheme use an empty string for success.
std::optional<QString> applyRefusal(const HttpResponse &response)
{
    const std::optional<Json> body = response.json();
    if (!body)
        return QStringLiteral("FormatException: the reply is not JSON");
    if (jsonMember(*body, "success") == Json(true))
        return std::nullopt;
    const Json &error = jsonMember(*body, "error");
    return QStringLiteral("Exception: ") + (error.is_null() ? QStringLiteral("Apply theme failed") : jsonText(error));
}

std::optional<Catalogue> parseCatalogue(const HttpResponse &response)
{
    if (response.statusCode != 200)
        return std::nullopt;
    const std::optional<Json> body = response.json();
    if (!body || jsonMember(*body, "success") != Json(true))
        return std::nullopt;
    // A list of the wrong type makes listOf throw; here it ends like the other failures, with no
    // catalogue.
    try {
        return Catalogue{listOf(jsonMember(*body, "categories"), "categories"),
                         listOf(jsonMember(*body, "themes"), "themes")};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QList<Json> catalogueInCategory(const QList<Json> &themes, const QString &id)
{
    if (id == kAllCategories)
        return themes;
    QList<Json> shown;
    for (const Json &theme : themes)
        if (jsonText(jsonMember(theme, "category_id")) == id)
            shown.append(theme);
    return shown;
}

// Falls back to the id itself when the category is not in the list or has a null name.
QString catalogueCategoryName(const QList<Json> &categories, const QString &id)
{
    for (const Json &category : categories) {
        if (jsonText(jsonMember(category, "id")) != id)
            continue;
        const Json &name = jsonMember(category, "name");
        return name.is_null() ? id : jsonText(name);
    }
    return id;
}

QString catalogueImageUrl(const Json &theme, const ThemeSettings &settings)
{
    return themeImageUrl(jsonFirstPresent(theme, {"image_url", "preview_image"}), settings);
}

QString catalogueThemeName(const Json &theme)
{
    const Json &name = jsonMember(theme, "name");
    return (name.is_null() ? QStringLiteral("UNKNOWN THEME") : jsonText(name)).toUpper();
}

// Rounds up, and an empty catalogue still has one page: 0 and 12 themes give 1, 13 give (13 + 11)
// / 12 = 2.
int pageCount(int themeCount)
{
    return std::max(1, (themeCount + kPageSize - 1) / kPageSize);
}

// Pages count from 1, and -1 marks a gap. Up to 5 pages are listed in full; beyond that the first
// and last stay visible. With 10 pages, page 3 gives 1 2 3 4 ... 10, page 5 gives 1 ... 4 5 6 ...
// 10 and page 8 gives 1 ... 7 8 9 10.
QStringList visiblePages(int page, int count)
{
    const auto numbers = [](std::initializer_list<int> values) {
        QStringList entries;
        for (int value : values)
            entries.append(value < 0 ? QStringLiteral("...") : QString::number(value));
        return entries;
    };
    if (count <= 5) {
        QStringList entries;
        for (int i = 1; i <= count; ++i)
            entries.append(QString::number(i));
        return entries;
    }
    if (page <= 3)
        return numbers({1, 2, 3, 4, -1, count});
    if (page < count - 2)
        return numbers({1, -1, page - 1, page, page + 1, -1, count});
    return numbers({1, -1, count - 3, count - 2, count - 1, count});
}

QList<Json> pageSlice(const QList<Json> &themes, int page)
{
    // Widened before multiplying, so a huge page number cannot overflow int. Page 3 of 30 themes
    // starts at 24 and holds the last 6; page 0 starts at -12 and gives an empty list.
    const qsizetype from = qsizetype(page - 1) * kPageSize;
    if (from < 0 || from >= themes.size())
        return {};
    return themes.mid(from, std::min<qsizetype>(kPageSize, themes.size() - from));
}

namespace {
// Shared by themeDetail and detailPictures, so the tablet flag and the pictures are read from the
// same gallery key.
const Json &galleryOf(const Json &theme)
{
    return jsonFirstPresent(theme, {"gallery_urls", "gallery"});
}
} // namespace

ThemeDetail themeDetail(const Json &theme)
{
    ThemeDetail detail;
    const Json &name = jsonMember(theme, "name");
    detail.name = name.is_null() ? QStringLiteral("Unknown Theme") : jsonText(name);
    const Json &category = jsonMember(theme, "marketplace_categories");
    const Json &categoryText = jsonMember(category, "name");
    detail.category = category.is_object() && !categoryText.is_null() ? jsonText(categoryText) : QStringLiteral("ทั่วไป");
    // The slug stands in when the theme carries no mode.
    detail.mode = jsonText(jsonFirstPresent(theme, {"theme_mode", "slug"})).toUpper();
    const Json &ipad = jsonMember(galleryOf(theme), "ipad");
    detail.hasTabletGallery = ipad.is_array() && !ipad.empty();
    return detail;
}

// The cover leads in phone mode and is left out for the tablet. Repeats are dropped by exact text
// and the first position wins, so a cover that is also in the gallery appears once.
QStringList detailPictures(const Json &theme, const QString &cover, bool phoneMode)
{
    QStringList pictures;
    if (phoneMode && !cover.isEmpty())
        pictures.append(cover);
    const Json &list = jsonMember(galleryOf(theme), phoneMode ? "mobile" : "ipad");
    if (list.is_array())
        for (const Json &entry : list) {
            const QString address = jsonText(entry);
            if (!pictures.contains(address))
                pictures.append(address);
        }
    return pictures;
}

// Narrow screens get a larger share: 360 gives 414, while 430 already counts as wide and gives
// 387. The clamp holds the result between 300 and 420, so 400 gives 420, not 460.
double carouselHeight(double screenWidth)
{
    const double share = isNarrowDetail(screenWidth) ? 1.15 : 0.9;
    return std::clamp(share * screenWidth, 300.0, 420.0);
}

} // namespace app::themes
