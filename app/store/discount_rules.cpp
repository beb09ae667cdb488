/*
 * Turns the discount objects of a reply into rows and texts to show, and a form's entries into a
 * create body. A list goes through discountMaps and filterDiscounts first; the text helpers then
 * format one rule at a time and fall back to a fixed text or an empty optional when a value does
 * not parse. createBody does not validate and sends 0 for an unparsable value, so validate has to
 * pass before it is used.
 */
#include "app/store/discount_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

#include <QRegularExpression>

#include <cmath>

namespace app::store {

std::vector<Json> discountMaps(const Json &discounts)
{
    std::vector<Json> rules;
    if (discounts.is_array())
        for (const Json &rule : discounts)
            if (rule.is_object())
                rules.push_back(rule);
    return rules;
}

// The match is exact and needs a JSON string: a missing member, "All" or any other value makes the
// rule one for specific products.
bool isStoreWide(const Json &rule)
{
    return jsonText(rule, "apply_to") == QLatin1String("all") && jsonMember(rule, "apply_to").is_string();
}

std::vector<Json> filterDiscounts(const std::vector<Json> &rules, const QString &search, const QString &scope)
{
    const QString query = search.trimmed().toLower();
    std::vector<Json> shown;
    for (const Json &rule : rules) {
        // The value is searched as stored, not as the card shows it: the text "12.5" is found by
        // "12.5" but not by "12.50".
        const bool found = query.isEmpty() || jsonText(rule, "name").toLower().contains(query) ||
                           jsonText(rule, "value").toLower().contains(query) ||
                           jsonText(rule, "type").toLower().contains(query);
        if (!found)
            continue;
        // A scope other than "store" and "specific" passes both tests, so it filters nothing.
        if (scope == QLatin1String("store") && !isStoreWide(rule))
            continue;
        if (scope == QLatin1String("specific") && isStoreWide(rule))
            continue;
        shown.push_back(rule);
    }
    return shown;
}

QString formatDiscountNumber(const Json &value)
{
    const QString text = value.is_null() ? QStringLiteral("0") : jsonText(value).trimmed();
    bool ok = false;
    double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        number = 0;
    // The size limit keeps the cast within qint64; 1e15 and above are printed with two decimals
    // instead.
    if (number == std::floor(number) && std::abs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'f', 2);
}

QString discountAmountText(const Json &rule)
{
    const QString number = formatDiscountNumber(jsonMember(rule, "value"));
    return jsonText(rule, "type") == QLatin1String("percentage") ? number + QLatin1Char('%')
                                                                 : QStringLiteral("฿") + number;
}

std::optional<QDateTime> parseDiscountDate(const Json &value)
{
    const QString text = jsonText(value).trimmed();
    if (value.is_null() || text.isEmpty())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // A text with an offset moves to the device's zone: 18:00Z on 1 January is 01:00 on 2 January
    // at UTC+7.
    return date.toLocalTime();
}

QString formatDiscountDateShort(const QDateTime &date)
{
    const QDate day = date.date();
    // 5 January 2024: 2024 + 543 = 2567, and 2567 % 100 = 67, giving "05/01/67".
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg((day.year() + 543) % 100, 2, 10, QLatin1Char('0'));
}

// A date that does not parse counts as an open side, just like a missing one.
QString discountDateRangeLabel(const Json &rule)
{
    const std::optional<QDateTime> start = parseDiscountDate(jsonMember(rule, "start_date"));
    const std::optional<QDateTime> end = parseDiscountDate(jsonMember(rule, "end_date"));
    if (!start && !end)
        return QStringLiteral("สิ้นสุด: ตลอดไป");
    if (!start)
        return QStringLiteral("สิ้นสุด: ") + formatDiscountDateShort(*end);
    if (!end)
        return QStringLiteral("เริ่ม: ") + formatDiscountDateShort(*start);
    return formatDiscountDateShort(*start) + QStringLiteral(" - ") + formatDiscountDateShort(*end);
}

namespace {

std::optional<double> parseDecimal(const QString &text)
{
    // Accepts "5.", ".5" and "1e3"; refuses "1,000", "inf" and an empty text.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = asciiDigits(text).trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toDouble();
}

// The value must be set. Seconds are written as zeros and no zone is added.
QString isoLocal(const std::optional<QDateTime> &value)
{
    return value->toString(QStringLiteral("yyyy-MM-ddTHH:mm:00.000"));
}

} // namespace

DiscountDraft::Errors DiscountDraft::validate() const
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = QStringLiteral("กรุณาระบุ");
    // Finiteness is tested before the range: "1e999" matches the pattern but becomes infinity,
    // which would otherwise get the percentage message.
    const std::optional<double> value = parseDecimal(valueText);
    if (!value)
        errors.value = QStringLiteral("ตัวเลข");
    else if (!std::isfinite(*value))
        errors.value = QStringLiteral("ตัวเลขไม่ถูกต้อง");
    else if (type == QLatin1String("percentage") && (*value < 0 || *value > 100))
        errors.value = QStringLiteral("ต้องอยู่ระหว่าง 0–100%");
    else if (*value < 0)
        errors.value = QStringLiteral("ห้ามติดลบ");
    return errors;
}

Json DiscountDraft::createBody() const
{
    Json body = Json::object();
    body["name"] = name.trimmed().toStdString();
    body["type"] = type.toStdString();
    body["value"] = double(parseDecimal(valueText).value_or(0));
    body["apply_to"] = scope.toStdString();
    body["apply_normal"] = applyNormal;
    body["apply_special"] = applySpecial;
    body["apply_jumbo"] = applyJumbo;
    body["start_date"] = start ? Json(isoLocal(start).toStdString()) : Json();
    body["end_date"] = end ? Json(isoLocal(end).toStdString()) : Json();
    Json ids = Json::array();
    // Products ticked before a switch to store-wide stay in the draft but are not sent.
    if (scope != QLatin1String("all"))
        for (const QString &id : productIds)
            ids.push_back(id.toStdString());
    body["product_ids"] = std::move(ids);
    return body;
}

bool DiscountDraft::hasUnsavedChanges() const
{
    if (!name.isEmpty() || !valueText.isEmpty())
        return true;
    // These values repeat the initialisers of DiscountDraft; a changed default must be changed
    // here too, or an untouched form counts as edited.
    return !(type == QLatin1String("percentage") && applyNormal && applySpecial && applyJumbo && !start && !end &&
             scope == QLatin1String("all") && productIds.isEmpty());
}

void DiscountDraft::toggleProduct(const QString &id)
{
    if (!productIds.removeOne(id))
        productIds.append(id);
}

QString formatDiscountDateTime(const std::optional<QDateTime> &value)
{
    if (!value)
        return QStringLiteral("วว/ดด/ปปปป --:--");
    // The year stays Gregorian here, unlike in formatDiscountDateShort.
    return value->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

std::optional<QString> discountIdOf(const Json &rule)
{
    const Json &id = jsonMember(rule, "id");
    if (id.is_null() || jsonText(id).isEmpty())
        return std::nullopt;
    return jsonText(id);
}

} // namespace app::store
