#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The VAT of one sale as every document of it prints it: the thermal receipt and the A4 tax invoice
// read it by this one rule, so the two papers of a sale never disagree.
namespace app {

// What the documents know of the store: whether it has a tax id, and its VAT setting with the time the
// setting last changed (a sale after that time was made under it).
struct StoreVat {
    bool hasTaxId = false;
    std::optional<double> rate; // percent
    QString mode;
    QDateTime since; // invalid: not known
};

// From a store record and its `config` (a map or JSON text; its keys win): `tax_id`/`taxId`, `vat` or
// `vat_rate`, `vat_mode`, and `vat_updated_at`, else `updated_at`, for the setting's time.
StoreVat storeVatOf(const Json &store);

struct SaleVat {
    bool applies = false;  // the sale carried VAT: the documents print its rows
    double rate = 0;       // percent; 0 when none applies
    bool excluded = false; // added on top of the prices
    double amount = 0;
    double beforeVat = 0;

    // "included", "excluded" or "none".
    QString mode() const;
};

// The rule, given what was charged (`total`, VAT in it in both modes):
// - the sale's own `vat_rate` decides when it names one (0 or less: no VAT), and a `vat_mode` of
//   "none"/"off"/"no_vat" means none;
// - a sale that names no rate takes the store's setting when it last changed before `saleTime`; else it
//   had VAT at 7 % when the store has a tax id or the sale carries a `vat_amount`; else none;
// - `vat_amount` and `subtotal_before_vat` as the sale states them; a missing one is worked out from the
//   total (VAT = total × rate ÷ (100 + rate), before VAT = total − VAT).
SaleVat saleVat(const Json &sale, double total, const StoreVat &store, const QDateTime &saleTime);

} // namespace app
