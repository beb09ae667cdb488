#pragma once

#include "engine/json.h"

#include <QString>

#include <optional>

namespace app::store {

// The store settings form: seven texts and the head-office choice, as loaded or typed.
struct StoreSettingsForm {
    QString name;
    QString phone;
    QString promptPay;
    QString companyName;
    QString taxId;
    QString branchNumber;
    QString address;
    bool headOffice = true;

    bool operator==(const StoreSettingsForm &other) const = default;

    // The form of a `BrandSettings` record. Throws std::invalid_argument when `name`, `phone` or
    // `promptpay_number` is present and not text.
    static StoreSettingsForm fromRecord(const Json &brand);
    // Why the PromptPay ID is refused; none when it is blank (not used) or a PromptPay ID.
    std::optional<QString> promptPayProblem() const;
    // The eight-key body of POST "/settings" (trimmed texts, the branch code rule).
    Json body() const;
    // "สาขา (Branch)": a blank or "00000" code becomes "00001", a typed one stays.
    void chooseBranch();
    // "สำนักงานใหญ่ (00000)".
    void chooseHeadOffice();
};

// A logo address on the back end worth downloading (trimmed, starts with "http").
bool isDownloadableLogoUrl(const QString &url);

} // namespace app::store
