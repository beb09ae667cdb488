#pragma once

#include "engine/json.h"

#include <QList>
#include <QString>

namespace app {

// The buyer named on a full tax invoice. Its field names are its JSON keys.
struct BuyerTaxInfo {
    QString name;
    QString nameEn;
    QString taxId;
    bool isHeadOffice = true;
    QString branchNumber = QStringLiteral("00000");
    QString address;
    QString phone;
    QString email;

    // Type-tolerant: missing or null texts read as "" (the branch as "00000"); only a boolean false, or
    // any other non-null value, makes a branch.
    static BuyerTaxInfo fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const BuyerTaxInfo &) const = default;
};

// The last buyers of one store on this terminal, newest first: tax ids, addresses and phones are
// personal data, so they stay per store and at most kMaxRecentBuyers.
class RecentTaxBuyers {
public:
    static constexpr int kMaxRecentBuyers = 8;

    static QString preferenceKey(const QString &brandId) { return QStringLiteral("recent_tax_buyers_") + brandId; }
    // Unreadable entries are skipped; a failing store gives an empty list.
    static QList<BuyerTaxInfo> load(const QString &brandId);
    // The list with `buyer` in front: an entry of the same name and tax id is replaced, the oldest dropped
    // past the cap. A buyer without a name leaves the list as it is.
    static QList<BuyerTaxInfo> withBuyer(QList<BuyerTaxInfo> list, const BuyerTaxInfo &buyer);
    // False when the preferences file could not be written.
    static bool save(const QString &brandId, const QList<BuyerTaxInfo> &list);
    // What a chip shows: names past 20 characters are cut to 20 and "...".
    static QString chipLabel(const QString &name);
};

} // namespace app
