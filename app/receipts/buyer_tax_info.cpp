/*
 * Converts a tax invoice buyer between struct and JSON, and keeps a store's recent buyers in the
 * preferences as a list of JSON texts. load and save use the same key for a brand, while withBuyer
 * changes a list in memory, so its result has to go through save to last.
 */
#include "app/receipts/buyer_tax_info.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "engine/json_decode.h"

namespace app {

BuyerTaxInfo BuyerTaxInfo::fromJson(const Json &json)
{
    BuyerTaxInfo buyer;
    buyer.name = jsonText(json, "name");
    buyer.nameEn = jsonText(json, "nameEn");
    buyer.taxId = jsonText(json, "taxId");
    // A text "true" is not a boolean and therefore reads as a branch.
    const Json &headOffice = jsonMember(json, "isHeadOffice");
    buyer.isHeadOffice = headOffice.is_null() || (headOffice.is_boolean() && headOffice.get<bool>());
    const Json &branch = jsonMember(json, "branchNumber");
    buyer.branchNumber = branch.is_null() ? QStringLiteral("00000") : jsonText(branch);
    buyer.address = jsonText(json, "address");
    buyer.phone = jsonText(json, "phone");
    buyer.email = jsonText(json, "email");
    return buyer;
}

Json BuyerTaxInfo::toJson() const
{
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["nameEn"] = nameEn.toStdString();
    json["taxId"] = taxId.toStdString();
    json["isHeadOffice"] = isHeadOffice;
    json["branchNumber"] = branchNumber.toStdString();
    json["address"] = address.toStdString();
    json["phone"] = phone.toStdString();
    json["email"] = email.toStdString();
    return json;
}

QList<BuyerTaxInfo> RecentTaxBuyers::load(const QString &brandId)
{
    QList<BuyerTaxInfo> buyers;
    const QStringList stored = PreferencesStore::instance().getStringList(preferenceKey(brandId)).value_or(QStringList());
    for (const QString &entry : stored) {
        const Json json = jsondecode::decodeOrDiscarded(entry.toStdString());
        // A text that doesn't decode, or decodes to something other than an object, costs one
        // entry and not the list.
        if (json.is_object())
            buyers << BuyerTaxInfo::fromJson(json);
    }
    return buyers;
}

QList<BuyerTaxInfo> RecentTaxBuyers::withBuyer(QList<BuyerTaxInfo> list, const BuyerTaxInfo &buyer)
{
    if (buyer.name.trimmed().isEmpty())
        return list;
    // Name and tax id must both match exactly, so a buyer whose name was corrected gets a second
    // entry. Removing before prepending moves a returning buyer to the front.
    list.removeIf([&buyer](const BuyerTaxInfo &entry) { return entry.taxId == buyer.taxId && entry.name == buyer.name; });
    list.prepend(buyer);
    // A full list of 8 plus a new buyer makes 9, and the oldest goes; a returning buyer gives 8 -
    // 1 + 1 and drops nobody.
    while (list.size() > kMaxRecentBuyers)
        list.removeLast();
    return list;
}

bool RecentTaxBuyers::save(const QString &brandId, const QList<BuyerTaxInfo> &list)
{
    // The order is kept, so the newest buyer is also first after the next load.
    QStringList texts;
    for (const BuyerTaxInfo &buyer : list)
        texts << QString::fromStdString(buyer.toJson().dump());
    return PreferencesStore::instance().setStringList(preferenceKey(brandId), texts);
}

QString RecentTaxBuyers::chipLabel(const QString &name)
{
    // size() counts UTF-16 units, so Thai vowel signs and tone marks above or below a letter count
    // too.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

} // namespace app
