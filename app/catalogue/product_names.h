#pragma once

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class QWidget;

// What the menu and the master product forms share about a product's name: a second product of a name is
// saved only once the user has said so.
namespace app::catalogue {

// Whether `name` is one of `others` (blanks around them and letter case aside).
bool nameTaken(const QString &name, const QStringList &others);

// The names of `products` but the one being edited (`editedId`; null when a new product is made).
template <typename Products>
QStringList otherProductNames(const Products &products, const Json &editedId)
{
    QStringList names;
    for (const Json &product : products)
        if (editedId.is_null() || jsonMember(product, "id") != editedId)
            names << jsonText(product, "name");
    return names;
}

// A menu item, or a product of the master catalogue: the question names the one it is about.
enum class ProductKind { MenuItem, MasterProduct };

// Whether the name may be saved: it is no other product's, or the user chose to save it twice.
QCoro::Task<bool> nameMayBeSaved(QWidget *context, QString name, QStringList others, ProductKind kind);

} // namespace app::catalogue
