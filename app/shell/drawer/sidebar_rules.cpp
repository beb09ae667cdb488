/*
 * Decides which rows the drawer lists for a role and which one counts as showing. A constant table
 * holds the rows in order; visibleEntries copies out what the role may see, and isCurrent matches
 * a row against the active key. The theme and marketplace keys have no row there and get their own
 * checks.
 */
#include "app/shell/drawer/sidebar_rules.h"

#include "app/kit/theme/material_icons.h"
#include "app/shell/shell_icons.h"

namespace app::SidebarRules {

namespace icons = ShellIcons;
using theme::MaterialIcons::receiptLong;

bool canManageStore(const QString &role)
{
    return role.trimmed().toLower() == QLatin1String("owner");
}

bool isCurrent(const SidebarEntry &entry, const QString &activeKey)
{
    // The empty-key test keeps a blank active key from matching a row without a key. The
    // comparison is exact: "receipt" marks the receipt_history row through its alias, "Receipt"
    // marks none.
    return entry.kind != SidebarEntry::Kind::section && !entry.key.isEmpty() &&
           (activeKey == entry.key || entry.aliases.contains(activeKey));
}

bool productsGroupActive(const QString &activeKey)
{
    // These repeat the keys and alias of the two indented rows in entries(), so a row added to the
    // group needs its key here too.
    return activeKey == QLatin1String("menu_management") || activeKey == QLatin1String("menu") ||
           activeKey == QLatin1String("main_product");
}

bool themeCurrent(const QString &activeKey)
{
    return activeKey == QLatin1String("theme") || activeKey == QLatin1String("themes");
}

bool marketplaceCurrent(const QString &activeKey)
{
    return activeKey == QLatin1String("marketplace");
}

QString keyOfRoute(const QString &route)
{
    if (route == QLatin1String("/master_product"))
        return QStringLiteral("main_product");
    if (route == QLatin1String("/theme"))
        return QStringLiteral("themes");
    // Other routes just lose their leading slash, "/pos" giving "pos"; text without one comes back
    // unchanged.
    return route.startsWith(QLatin1Char('/')) ? route.mid(1) : route;
}

const std::vector<SidebarEntry> &entries()
{
    using Kind = SidebarEntry::Kind;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Values follow SidebarEntry's field order; leaving off the last one means not
    // indented.
    static const std::vector<SidebarEntry> table{
        {Kind::screen, "pos", {}, QStringLiteral("คิดเงิน (POS)"), icons::desktopWindows, "/pos", false},
        {Kind::screen, "kitchen", {}, QStringLiteral("ออเดอร์ (ครัว)"), icons::roomService, "/kitchen", false},
        {Kind::screen, "receipt_history", {"receipt"}, QStringLiteral("ใบเสร็จย้อนหลัง"), receiptLong,
         "/receipt_history", false},
        {Kind::section, {}, {}, QStringLiteral("จัดการร้าน & คลัง"), 0, {}, true},
        {Kind::screen, "dashboard", {}, QStringLiteral("Dashboard"), icons::barChart, "/dashboard", true},
        {Kind::screen, "inventory", {}, QStringLiteral("ระบบคลังสินค้า"), icons::inventory2, "/inventory", true},
        {Kind::group, "products", {}, QStringLiteral("เมนูและสินค้า"), icons::restaurantMenu, {}, true},
        {Kind::screen, "menu_management", {"menu"}, QStringLiteral("เมนูอาหาร"), icons::addBox, "/menu_management", true,
         true},
        {Kind::screen, "main_product", {}, QStringLiteral("สินค้าหลัก"), icons::createNewFolder, "/master_product", true,
         true},
        {Kind::screen, "table", {}, QStringLiteral("จัดการโต๊ะ"), icons::tableRestaurant, "/table", true},
        {Kind::screen, "discount", {}, QStringLiteral("ส่วนลด/โปรโมชัน"), icons::localOffer, "/discount", true},
        {Kind::screen, "banner", {"banners"}, QStringLiteral("แบนเนอร์ร้าน"), icons::image, "/banner", true},
        {Kind::screen, "settings", {}, QStringLiteral("ตั้งค่าร้าน"), icons::storefront, "/settings", true},
        {Kind::screen, "receipt_settings", {}, QStringLiteral("ตั้งค่าใบเสร็จ"), receiptLong, "/receipt_settings", true},
        {Kind::section, {}, {}, QStringLiteral("ธีม & ส่วนเสริม"), 0, {}, false},
    };
    return table;
}

std::vector<SidebarEntry> visibleEntries(const QString &role)
{
    const bool owner = canManageStore(role);
    std::vector<SidebarEntry> visible;
    // An owner gets all fifteen rows; another role, even an empty one, gets four: pos, kitchen,
    // receipt_history and the last section line.
    for (const SidebarEntry &entry : entries())
        if (owner || !entry.ownerOnly)
            visible.push_back(entry);
    return visible;
}

} // namespace app::SidebarRules
