#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app::store {

// A new table's passcode: 4 characters of A–Z0–9 from the system's cryptographic generator (the
// passcode lets a customer order at the table).
QString generateTablePasscode();
// The tables whose `label` contains the search text, case ignored; a table without label only while the
// search is empty.
std::vector<Json> filterTables(const std::vector<Json> &tables, const QString &search);
// Whether another table than `editedId` already reads as `label`: the word "โต๊ะ", spaces and letter case
// aside ("1", "โต๊ะ 1" and "โต๊ะ  1" are one table to the people ordering at it).
bool tableLabelTaken(const std::vector<Json> &tables, const QString &label, const QString &editedId);
// The body of POST "/tables": a new table (no `id`) gets a fresh passcode; an edited one keeps its
// `access_token` as received (null when absent) and its `id`, last.
Json tableSaveBody(const QString &label, const std::optional<Json> &editedTable);
// The table QR mode of a GET "/settings" reply: `table_qr_mode`, `config.table_qr_mode`, `config.qr_mode`,
// else the one the till holds for `brandId` (BrandSettings::keepingHeldValues), else "rotating"; none
// unless it is "static" or "rotating", and none for a reply that holds no store's settings
// (BrandSettings::fromReply).
std::optional<QString> tableQrModeOfReply(const Json &reply, const QString &brandId);
// The link written on a table's NFC tag.
QString tableNfcPayload(const Json &table, const QString &screenBrandId, const QString &webShopBase);

// `_uniqueTokens`: trimmed, without blanks, "null" (any case) and repeats; order of first sight.
QStringList uniqueTokens(const QStringList &tokens);
QStringList uniqueTokens(const Json &tokens);
// The count field of the table QR dialog: an integer clamped to 1..50; unreadable text keeps `current`.
int clampedTokenCount(const QString &text, int current);
// The table's ordering link: base + "/shop/" + brand + "/table/" + table id + token, each part
// percent-encoded (plain ids are unchanged); no token in "static" mode.
QString tableOrderUrl(const QString &webShopBase, const QString &brandId, const QString &tableId,
                      const QString &token);
// The body of the `generate_tokens` request.
Json generateTokensBody(const QString &tableId, const QString &label, int count);

} // namespace app::store
