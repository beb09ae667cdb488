#include "app/catalogue/product_names.h"

#include "app/catalogue/menu_icons.h"
#include "app/store/store_admin_page.h"

#include <algorithm>

namespace app::catalogue {

bool nameTaken(const QString &name, const QStringList &others)
{
    const QString wanted = name.trimmed();
    return !wanted.isEmpty() && std::any_of(others.begin(), others.end(), [&wanted](const QString &other) {
        return other.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

QCoro::Task<bool> nameMayBeSaved(QWidget *context, QString name, QStringList others)
{
    if (!nameTaken(name, others))
        co_return true;
    const QString shown = name.trimmed();
    co_return co_await store::confirmDialog(
        context, MenuIcons::restaurantMenu, QStringLiteral("มีเมนูชื่อนี้อยู่แล้ว"),
        QStringLiteral("\"") + shown + QStringLiteral("\""),
        QStringLiteral("ร้านมีเมนูชื่อ \"%1\" อยู่แล้ว ต้องการบันทึกอีกเมนูที่ชื่อซ้ำกันหรือไม่?").arg(shown),
        QStringLiteral("กลับไปแก้ชื่อ"), QStringLiteral("บันทึกชื่อซ้ำ"), false);
}

} // namespace app::catalogue
