/*
 * Turns table records, settings replies and typed text into request bodies, links and cleaned
 * lists, keeping no state between calls. Saving a table draws a passcode only when there is no
 * edited record. The tag link goes through the same URL builder as the ordering link when brand,
 * id and passcode are all known, and falls back to an app link otherwise. Both token cleaners end
 * in the one that works on a string list, so the rules for blanks and repeats live in one place.
 */
#include "app/store/table_rules.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/store/brand_settings.h"

#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace app::store {

namespace {

QString encodedPart(const QString &part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

} // namespace

QString generateTablePasscode()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString code;
    // bounded(36) yields 0 to 35, exactly the indexes of the 36 characters. The alphabet and this
    // bound have to change together, or the index runs past the letters or leaves some out.
    for (int i = 0; i < 4; ++i)
        code.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]));
    return code;
}

std::vector<Json> filterTables(const std::vector<Json> &tables, const QString &search)
{
    // Lowercased once for the whole loop. An empty query is contained in every label, so an empty
    // search returns the full list in its original order.
    const QString query = search.toLower();
    std::vector<Json> shown;
    for (const Json &table : tables)
        if (jsonText(table, "label").toLower().contains(query))
            shown.push_back(table);
    return shown;
}

bool tableLabelTaken(const std::vector<Json> &tables, const QString &label, const QString &editedId)
{
    // Both sides go through the same key, so the comparison is symmetric. The second simplified()
    // drops any edge space that may be left once tableNumberText() has done its work.
    const auto key = [](const QString &text) { return tableNumberText(text.simplified()).simplified().toCaseFolded(); };
    const QString wanted = key(label);
    return std::any_of(tables.begin(), tables.end(), [&](const Json &table) {
        // The edited table is skipped, so saving it under its own unchanged label is not a clash.
        return jsonText(table, "id") != editedId && key(jsonText(table, "label")) == wanted;
    });
}

Json tableSaveBody(const QString &label, const std::optional<Json> &editedTable)
{
    Json body = Json::object();
    body["label"] = label.trimmed().toStdString();
    if (!editedTable) {
        body["access_token"] = generateTablePasscode().toStdString();
        return body;
    }
    // Copied as Json values and not through text, so a null or a number keeps its type in the
    // request.
    body["access_token"] = jsonMember(*editedTable, "access_token");
    body["id"] = jsonMember(*editedTable, "id");
    return body;
}

std::optional<QString> tableQrModeOfReply(const Json &reply, const QString &brandId)
{
    const std::optional<Json> settings = BrandSettings::fromReply(reply);
    if (!settings)
        return std::nullopt;
    const QString mode = BrandSettings::tableQrMode(BrandSettings::keepingHeldValues(*settings, brandId))
                             .value_or(QStringLiteral("rotating"));
    // The default above covers only a missing mode; a mode that is present but unknown gives no
    // answer instead of passing as "rotating".
    if (mode == QLatin1String("static") || mode == QLatin1String("rotating"))
        return mode;
    return std::nullopt;
}

QString tableNfcPayload(const Json &table, const QString &screenBrandId, const QString &webShopBase)
{
    const QString id = jsonText(table, "id");
    const QString passcode = jsonText(table, "access_token");
    const QString label = jsonText(table, "label");
    // The table's own brand wins, under either spelling of the key, then the id inside its nested
    // brand object, and last the brand of the screen.
    QString brand = jsonText(jsonFirstPresent(table, {"brand_id", "brandId"}));
    if (brand.isEmpty())
        brand = jsonText(jsonMember(jsonMember(table, "brand"), "id"));
    if (brand.isEmpty())
        brand = screenBrandId;
    // The web link needs all three parts. If one is empty, the app link below carries whatever is
    // known.
    if (!brand.isEmpty() && !id.isEmpty() && !passcode.isEmpty())
        return tableOrderUrl(webShopBase, brand, id, passcode);
    QString uri = QStringLiteral("plattera://table");
    if (!id.isEmpty())
        uri += QLatin1Char('/') + encodedPart(id);
    QStringList query;
    // Query components: UTF-8, space as "+", everything but A–Z a–z 0–9 - . _ ~ escaped.
    const auto component = [](const QString &value) {
        // Replacing "%20" afterwards touches real spaces only, because a typed "+" is already
        // "%2B" and a typed "%" is "%25". "A 1+" becomes "A%201%2B" and then "A+1%2B".
        return encodedPart(value).replace(QStringLiteral("%20"), QStringLiteral("+"));
    };
    if (!passcode.isEmpty())
        query << QStringLiteral("token=") + component(passcode);
    if (!label.isEmpty())
        query << QStringLiteral("label=") + component(label);
    return uri + QLatin1Char('?') + query.join(QLatin1Char('&'));
}

QStringList uniqueTokens(const QStringList &tokens)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &entry : tokens) {
        const QString token = entry.trimmed();
        // Trimming comes first, so " a " and "a" count as one token. The "null" test ignores case
        // but the repeat test does not: " a ", "NULL", "a", "A" gives "a", "A".
        if (token.isEmpty() || token.toLower() == QLatin1String("null") || seen.contains(token))
            continue;
        seen.insert(token);
        unique.append(token);
    }
    return unique;
}

QStringList uniqueTokens(const Json &tokens)
{
    QStringList texts;
    if (tokens.is_array())
        for (const Json &token : tokens)
            texts.append(jsonText(token));
    return uniqueTokens(texts);
}

int clampedTokenCount(const QString &text, int current)
{
    const std::optional<qint64> value = parseEntryWhole(text);
    if (!value)
        return current;
    // Clamped while still 64 bits wide, so a huge number becomes 50 before the narrowing to int;
    // "0" becomes 1.
    return int(std::clamp<qint64>(*value, 1, 50));
}

QString tableOrderUrl(const QString &webShopBase, const QString &brandId, const QString &tableId,
                      const QString &token)
{
    // Parts are trimmed before encoding, since an edge space would otherwise end up in the path as
    // "%20". An empty token adds nothing, and the link then ends with the table id.
    return webShopBase + QStringLiteral("/shop/") + encodedPart(brandId.trimmed()) + QStringLiteral("/table/") +
           encodedPart(tableId.trimmed()) + encodedPart(token.trimmed());
}

Json generateTokensBody(const QString &tableId, const QString &label, int count)
{
    Json body = Json::object();
    body["action"] = "generate_tokens";
    body["id"] = tableId.trimmed().toStdString();
    body["label"] = label.toStdString();
    body["count"] = count;
    return body;
}

} // namespace app::store
