#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace app {

// One row of the drawer: a screen by route, or a section line.
struct SidebarEntry {
    enum class Kind { screen, section, group };
    Kind kind = Kind::screen;
    QString key;
    QStringList aliases;
    QString label;
    char16_t icon = 0;
    QString route;
    bool ownerOnly = false;
    bool indented = false; // inside the products group
};

namespace SidebarRules {

// Management entries are for the owner only: the role trimmed and lower-cased is "owner".
bool canManageStore(const QString &role);
// Whether `activeKey` names the entry (its key or one of its aliases).
bool isCurrent(const SidebarEntry &entry, const QString &activeKey);
// The products group starts open, with a highlighted title, on its own screens.
bool productsGroupActive(const QString &activeKey);
bool themeCurrent(const QString &activeKey);
bool marketplaceCurrent(const QString &activeKey);

// The drawer key of a route's screen ("/master_product" → "main_product", "/theme" → "themes").
QString keyOfRoute(const QString &route);

// The rows in drawer order, the products group's two entries right after its group row.
const std::vector<SidebarEntry> &entries();
// The rows a role sees.
std::vector<SidebarEntry> visibleEntries(const QString &role);

inline const QString kDefaultName = QStringLiteral("โปรไฟล์ของฉัน");
inline const QString kThemeRoute = QStringLiteral("/theme");
inline const QString kMarketplaceRoute = QStringLiteral("/marketplace");
inline const QString kProfileRoute = QStringLiteral("/profile");

} // namespace SidebarRules

} // namespace app
