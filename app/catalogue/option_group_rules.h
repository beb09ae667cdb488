#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

namespace app::catalogue {

// The per-item option groups of the product form (`MenuProduct.options`).
namespace options {

// {"name": "", "type": "single", "required": false, "choices": [one blank choice]}
Json newGroup();
// {"name": "", "price": 0}
Json newChoice();

// Edit mode: the position is open for editing or the trimmed name is empty.
bool inEditMode(const Json &group, bool opened);
// Closing the editor: a blank name becomes "กลุ่มตัวเลือก".
void closeEditing(Json &group);
// Appends a choice; a group without a choices list starts one.
void addChoice(Json &group);
// The only choice is blanked, never removed; otherwise the choice at `index` goes.
void deleteChoice(Json &group, int index);

QString typeBadge(const Json &group);  // "เลือกได้ 1 อย่าง" for "single", else "เลือกได้หลายอย่าง"
bool requiredBadge(const Json &group); // only the boolean true
// Names of the choices whose trimmed name is not empty.
QStringList chipNames(const Json &group);
int choiceCount(const Json &group);

// "กลุ่ม \"ชื่อ\"" or "กลุ่มตัวเลือกนี้"; "\"ชื่อ\"" or "รายการนี้".
QString groupDeleteLabel(const Json &group);
QString choiceDeleteLabel(const Json &choice);

} // namespace options

} // namespace app::catalogue
