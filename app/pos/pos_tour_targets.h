#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace app::pos {

// The eight controls of the sales screen a guided tour points at. The screen labels each control with its
// key (the widget property "tourTarget"); a tour finds them by key. The pay button carries its key in the
// cart panel on the desktop and in the cart sheet alike.
struct PosTourTargets {
    static constexpr const char *kProperty = "tourTarget";

    QString menu = QStringLiteral("pos-tour-menu");
    QString tabs = QStringLiteral("pos-tour-tabs");
    QString qr = QStringLiteral("pos-tour-qr");
    QString search = QStringLiteral("pos-tour-search");
    QString categories = QStringLiteral("pos-tour-categories");
    QString products = QStringLiteral("pos-tour-products");
    QString cart = QStringLiteral("pos-tour-cart");
    QString payment = QStringLiteral("pos-tour-payment");

    QStringList keys() const { return {menu, tabs, qr, search, categories, products, cart, payment}; }

    static void mark(QWidget *control, const QString &key);
    // The control under `root` that carries `key`: a shown one first, else any; null when none does.
    static QWidget *find(const QWidget *root, const QString &key);
};

} // namespace app::pos
