/*
 * Builds the JSON of topping groups and their choices and derives display text from it, in free
 * functions that keep no state. A group starts in newGroup under a temporary id; upsertBody later
 * turns the edited group into a request body, leaving that id out and filling blanks with
 * defaults. The other functions turn a choice or group into badges, chips, labels or a picture
 * address.
 */
#include "app/catalogue/topping_group_rules.h"

#include "app/catalogue/option_group_rules.h"
#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"

#include <cmath>

namespace app::catalogue::toppings {

Json newGroup(qint64 nowMs)
{
    Json group = Json::object();
    group["id"] = QStringLiteral("temp_%1").arg(nowMs).toStdString();
    // The empty name makes inEditMode true even when the group was not opened, so a new group
    // starts out being edited.
    group["name"] = "";
    group["type"] = "single";
    group["required"] = false;
    group["choices"] = Json::array({options::newChoice()});
    return group;
}

bool isTemporaryId(const QString &id)
{
    return id.startsWith(QLatin1String("temp_"));
}

bool inEditMode(const Json &group, bool opened)
{
    return opened || jsonText(jsonMember(group, "name")).isEmpty();
}

Json upsertBody(const Json &group)
{
    Json body = Json::object();
    const Json &id = jsonMember(group, "id");
    // A stored id is copied as the JSON value it is, so a numeric id stays a number; only the test
    // for a temporary one goes through text.
    if (!id.is_null() && !isTemporaryId(jsonText(id)))
        body["id"] = id;
    QString name = jsonText(jsonMember(group, "name")).trimmed();
    body["name"] = (name.isEmpty() ? QStringLiteral("กลุ่มท็อปปิ้ง") : name).toStdString();
    const Json &type = jsonMember(group, "type");
    body["type"] = type.is_null() ? std::string("single") : jsonText(type).toStdString();
    body["required"] = jsonMember(group, "required") == Json(true);
    Json choices = Json::array();
    const Json &given = jsonMember(group, "choices");
    // The name is trimmed for this test only: a kept choice is passed on whole, with its other
    // members untouched.
    if (given.is_array())
        for (const Json &choice : given)
            if (!jsonText(jsonMember(choice, "name")).trimmed().isEmpty())
                choices.push_back(choice);
    if (choices.empty())
        choices.push_back(Json{{"name", "ปกติ"}, {"price", 0}});
    body["choices"] = std::move(choices);
    return body;
}

double choicePrice(const Json &choice)
{
    return jsonNumberOr(jsonMember(choice, "price"), 0);
}

QString choicePriceBadge(const Json &choice)
{
    // Rounding comes before the sign test: -2.5 becomes -3 and shows "-฿3", while -0.4 becomes 0
    // and shows "+฿0".
    const qint64 price = qint64(std::llround(choicePrice(choice)));
    return price < 0 ? QStringLiteral("-฿%1").arg(-price) : QStringLiteral("+฿%1").arg(price);
}

QString chipText(const Json &choice)
{
    const QString name = jsonText(jsonMember(choice, "name")).trimmed();
    const double price = choicePrice(choice);
    if (price <= 0)
        return name;
    return QStringLiteral("%1 (+฿%2)").arg(name).arg(qint64(std::llround(price)));
}

Json choiceRecord(const QString &name, const QString &priceText, const std::optional<QString> &picture)
{
    Json record = Json::object();
    record["name"] = name.trimmed().toStdString();
    record["price"] = parseEntryNumber(priceText).value_or(0);
    // Without a picture the member is left out, not stored empty.
    if (picture && !picture->isEmpty())
        record["image_name"] = picture->toStdString();
    return record;
}

Json choicePicture(const Json &choice)
{
    return jsonFirstPresent(choice, {"image_name", "image_url", "image"});
}

std::optional<QString> resolveImageUrl(const Json &value, const QString &base)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = jsonText(value).trimmed();
    if (text.isEmpty() || text == QLatin1String("null"))
        return std::nullopt;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        return text;
    // Joined with no separator, so any slash between the two must already be in `base` or in the
    // text.
    return base + text;
}

QString headerBadge(int selected, int groups)
{
    if (selected > 0)
        return QStringLiteral("%1/%2").arg(selected).arg(groups);
    return groups > 0 ? QStringLiteral("(%1)").arg(groups) : QString();
}

QString groupDeleteLabel(const Json &group)
{
    const QString name = jsonText(jsonMember(group, "name")).trimmed();
    return name.isEmpty() ? QStringLiteral("กลุ่มท็อปปิ้งนี้") : QStringLiteral("กลุ่ม \"%1\"").arg(name);
}

QString choiceDeleteLabel(const Json &choice)
{
    return options::choiceDeleteLabel(choice);
}

} // namespace app::catalogue::toppings
