/*
 * Edits option groups held as JSON objects and derives the texts shown for them. A group carries a
 * name, a type, a required flag and an array of choices, each with a name and a price. The editing
 * functions change the caller's group in place, while the badge, chip, count and label functions
 * only read it. A blank name, after trimming, doubles as the sign that a group still needs
 * editing.
 */
#include "app/catalogue/option_group_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"

namespace app::catalogue::options {

Json newGroup()
{
    Json group = Json::object();
    group["name"] = "";
    group["type"] = "single";
    group["required"] = false;
    group["choices"] = Json::array({newChoice()});
    return group;
}

Json newChoice()
{
    Json choice = Json::object();
    choice["name"] = "";
    choice["price"] = 0;
    return choice;
}

bool inEditMode(const Json &group, bool opened)
{
    return opened || jsonText(jsonMember(group, "name")).trimmed().isEmpty();
}

// The fallback name matters beyond display: with a blank one, inEditMode would stay true even when
// opened is false.
void closeEditing(Json &group)
{
    if (jsonText(jsonMember(group, "name")).trimmed().isEmpty())
        group["name"] = "กลุ่มตัวเลือก";
}

void addChoice(Json &group)
{
    if (!jsonMember(group, "choices").is_array())
        group["choices"] = Json::array();
    group["choices"].push_back(newChoice());
}

void deleteChoice(Json &group, int index)
{
    Json &choices = group["choices"];
    // The negative check must come before the cast, since size_t(-1) wraps to a huge value.
    if (!choices.is_array() || index < 0 || size_t(index) >= choices.size())
        return;
    // The last choice is blanked, not erased, so deleting never empties the list.
    if (choices.size() <= 1) {
        choices[size_t(index)]["name"] = "";
        return;
    }
    choices.erase(choices.begin() + index);
}

QString typeBadge(const Json &group)
{
    return jsonMember(group, "type") == Json("single") ? QStringLiteral("เลือกได้ 1 อย่าง")
                                                       : QStringLiteral("เลือกได้หลายอย่าง");
}

bool requiredBadge(const Json &group)
{
    return jsonMember(group, "required") == Json(true);
}

QStringList chipNames(const Json &group)
{
    QStringList names;
    const Json &choices = jsonMember(group, "choices");
    // Blank names are skipped, so this list can be shorter than choiceCount: names "S", " " and
    // "L" give two chips but a count of three.
    if (choices.is_array())
        for (const Json &choice : choices)
            if (!jsonText(jsonMember(choice, "name")).trimmed().isEmpty())
                names.append(jsonText(jsonMember(choice, "name")).trimmed());
    return names;
}

int choiceCount(const Json &group)
{
    const Json &choices = jsonMember(group, "choices");
    return choices.is_array() ? int(choices.size()) : 0;
}

QString groupDeleteLabel(const Json &group)
{
    const QString name = jsonText(jsonMember(group, "name")).trimmed();
    return name.isEmpty() ? QStringLiteral("กลุ่มตัวเลือกนี้") : QStringLiteral("กลุ่ม \"%1\"").arg(name);
}

QString choiceDeleteLabel(const Json &choice)
{
    const QString name = jsonText(jsonMember(choice, "name")).trimmed();
    return name.isEmpty() ? QStringLiteral("รายการนี้") : QStringLiteral("\"%1\"").arg(name);
}

} // namespace app::catalogue::options
