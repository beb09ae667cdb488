/*
 * Compares a product name with the names already in use and, on a match, lets the user decide in a
 * dialog. The kind of product changes just the icon and the noun of the question.
 */
#include "app/catalogue/product_names.h"

#include "app/catalogue/master_icons.h"
#include "app/catalogue/menu_icons.h"
#include "app/store/store_admin_page.h"

#include <algorithm>

namespace app::catalogue {

bool nameTaken(const QString &name, const QStringList &others)
{
    const QString wanted = name.trimmed();
    // A blank name is never taken, even if another product's name is blank too.
    return !wanted.isEmpty() && std::any_of(others.begin(), others.end(), [&wanted](const QString &other) {
        return other.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

// The texts are taken by value, so they stay valid in the coroutine while the dialog waits.
QCoro::Task<bool> nameMayBeSaved(QWidget *context, QString name, QStringList others, ProductKind kind)
{
    if (!nameTaken(name, others))
        co_return true;
    const QString shown = name.trimmed();
    const bool menu = kind == ProductKind::MenuItem;
    const QString noun = menu ? QStringLiteral("เมนู") : QStringLiteral("สินค้า");
    co_return co_await store::confirmDialog(
        context, menu ? MenuIcons::restaurantMenu : MasterIcons::inventory2,
        QStringLiteral("มี%1ชื่อนี้อยู่แล้ว").arg(noun), QStringLiteral("\"") + shown + QStringLiteral("\""),
        QStringLiteral("ร้านมี%1ชื่อ \"%2\" อยู่แล้ว ต้องการบันทึกอีก%1ที่ชื่อซ้ำกันหรือไม่?").arg(noun, shown),
        QStringLiteral("กลับไปแก้ชื่อ"), QStringLiteral("บันทึกชื่อซ้ำ"), false);
}

} // namespace app::catalogue
