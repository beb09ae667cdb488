#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app::store {

// The rules of the list that are objects, in reply order.
std::vector<Json> discountMaps(const Json &discounts);
// Search (name, value or type, case and surrounding blanks ignored) and scope ("all", "store", "specific").
std::vector<Json> filterDiscounts(const std::vector<Json> &rules, const QString &search, const QString &scope);
// `apply_to` is "all".
bool isStoreWide(const Json &rule);
// `_formatNumber`: 10 → "10", "12.5" → "12.50"; missing or unparsable → "0".
QString formatDiscountNumber(const Json &value);
// "10%" or "฿5".
QString discountAmountText(const Json &rule);
// `_parseDate`: none for missing, blank or unparsable text; else local time.
std::optional<QDateTime> parseDiscountDate(const Json &value);
// `_formatDateShort`: "DD/MM/YY" with the Buddhist-era year.
QString formatDiscountDateShort(const QDateTime &date);
// `_dateRangeLabel`.
QString discountDateRangeLabel(const Json &rule);

// The discount form's entries.
struct DiscountDraft {
    QString name;
    QString valueText;
    QString type = QStringLiteral("percentage");
    bool applyNormal = true;
    bool applySpecial = true;
    bool applyJumbo = true;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QString scope = QStringLiteral("all");
    QStringList productIds;

    // The field messages of a save: name "กรุณาระบุ", value "ตัวเลข" or a Thai refusal of a value the till
    // could not apply (a percentage outside 0–100, a negative amount, a non-finite number). Empty: valid.
    struct Errors {
        QString name;
        QString value;
        bool ok() const { return name.isEmpty() && value.isEmpty(); }
    };
    Errors validate() const;
    // The create body; `value` always a floating-point number.
    Json createBody() const;
    bool hasUnsavedChanges() const;
    // Ticks or unticks a product.
    void toggleProduct(const QString &id);
};

// The form's date field: "วว/ดด/ปปปป --:--" or "DD/MM/YYYY HH:mm".
QString formatDiscountDateTime(const std::optional<QDateTime> &value);
// The id a card deletes with: the rule's `id` as text, none without one.
std::optional<QString> discountIdOf(const Json &rule);

} // namespace app::store
