#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>

namespace app::catalogue::toppings {

// A group made in the form: "temp_" + `nowMs` until the back end gives it an id.
Json newGroup(qint64 nowMs);
bool isTemporaryId(const QString &id);
// Edit mode: opened, or the name missing or empty (not trimmed).
bool inEditMode(const Json &group, bool opened);

// The body of "upsert_group": id (left out when missing or temporary), the trimmed name ("กลุ่มท็อปปิ้ง"
// when blank), type ("single" when missing), required (only a boolean true), the named choices or one
// "ปกติ" at 0.
Json upsertBody(const Json &group);

// A choice's price: its text read as a number, 0 otherwise.
double choicePrice(const Json &choice);
// The badge of a choice row: "+฿10", or "-฿5" for a choice that takes something off.
QString choicePriceBadge(const Json &choice);
// The chip of a view-mode choice: "ไข่ดาว (+฿10)", or the name alone when the price is not above 0.
QString chipText(const Json &choice);
// The choice editor's record: trimmed name, price (0 when not a number), `image_name` when set.
Json choiceRecord(const QString &name, const QString &priceText, const std::optional<QString> &picture);
// The picture of a choice: `image_name`, else `image_url`, else `image`.
Json choicePicture(const Json &choice);
// A choice picture's address: none for missing, blank or "null"; "http(s)://" as is; else behind `base`.
std::optional<QString> resolveImageUrl(const Json &value, const QString &base);
// The header badge: "S/N" with a selection, "(N)" without, "" with no groups.
QString headerBadge(int selected, int groups);

QString groupDeleteLabel(const Json &group);  // "กลุ่ม \"ชื่อ\"" or "กลุ่มท็อปปิ้งนี้"
QString choiceDeleteLabel(const Json &choice); // "\"ชื่อ\"" or "รายการนี้"

} // namespace app::catalogue::toppings
