#pragma once

#include "app/session/http_request.h"
#include "engine/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the storefront theme screens: picture addresses, grids, pages, replies. No widgets.
namespace app::themes {

inline const QString kAllCategories = QStringLiteral("ALL");
inline constexpr int kPageSize = 12;
inline constexpr double kPhoneRatio = 0.48;

// Deployment values, each from the environment variable of that name.
struct ThemeSettings {
    QString imageBase;      // PLATTERA_IMAGE_BASE_URL, else the back end's picture storage
    QString placeholder;    // PLATTERA_PLACEHOLDER_IMAGE_URL, no trailing "/"
    QString storageDomain;  // PLATTERA_STORAGE_DOMAIN, the hosted storage's domain
    static ThemeSettings fromEnvironment();
};

// A theme's picture as an address (the same rule on the selection and the catalogue screens).
QString themeImageUrl(const Json &address, const ThemeSettings &settings);

struct GridMetrics {
    int columns = 3;
    int columnGap = 10;
    int rowGap = 10;
    double cellWidth = 0;
    double cellHeight = 0;
};
// The selection screen's grid for the width W given to it (its 20 side margins included).
GridMetrics selectionGrid(double width);
// The catalogue's grid for the width inside its side margins; cells 0.43 wide for 1 high.
GridMetrics catalogueGrid(double width);

QString categoryId(const Json &category);
QString categoryName(const Json &category);

// The reply of GET "/themes"; throws std::runtime_error with the load's failure text.
struct StoreThemes {
    QList<Json> themes;
    QList<Json> categories; // always starting with the "ALL" entry, once
    QString currentMode = QStringLiteral("standard");
    bool isOwner = false;
};
StoreThemes parseStoreThemes(const HttpResponse &response);

// What a selection card shows of one store theme.
struct ThemeCard {
    QString id;
    QString mode;
    QString slug;
    QString name;     // upper case
    QString imageUrl;
    bool inUse = false;
    bool choosable() const { return !inUse && !id.isEmpty() && !slug.isEmpty() && !mode.isEmpty(); }
};
ThemeCard themeCard(const Json &storeTheme, const QString &currentMode, const ThemeSettings &settings);
QList<Json> themesInCategory(const QList<Json> &themes, const QString &categoryId);

// POST "/themes/apply": the body, and the refusal text of a reply (none when it was taken).
Json applyThemeBody(const QString &slug, const QString &themeMode);
std::optional<QString> applyRefusal(const HttpResponse &response);

// The catalogue of GET "/marketplace"; none when the reply is not taken (a silent empty catalogue).
struct Catalogue {
    QList<Json> categories;
    QList<Json> themes;
};
std::optional<Catalogue> parseCatalogue(const HttpResponse &response);
QList<Json> catalogueInCategory(const QList<Json> &themes, const QString &categoryId);
QString catalogueCategoryName(const QList<Json> &categories, const QString &id);
QString catalogueImageUrl(const Json &theme, const ThemeSettings &settings);
QString catalogueThemeName(const Json &theme);

int pageCount(int themeCount);
// Page entries: numbers as text, "..." for a gap.
QStringList visiblePages(int page, int count);
QList<Json> pageSlice(const QList<Json> &themes, int page);

// The detail page of one catalogue theme.
struct ThemeDetail {
    QString name;
    QString category;
    QString mode; // upper case; "" when none
    bool hasTabletGallery = false;
};
ThemeDetail themeDetail(const Json &theme);
QStringList detailPictures(const Json &theme, const QString &cover, bool phoneMode);
double carouselHeight(double screenWidth);
inline bool isNarrowDetail(double screenWidth) { return screenWidth < 430; }

} // namespace app::themes
