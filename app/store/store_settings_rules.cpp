/*
 * Turns a store settings record into the editable form and the form back into the body of a save.
 * fromRecord reads a brand record and its config, the screen edits the form's texts, and body
 * writes them out trimmed with a branch code that follows the head-office choice. promptPayProblem
 * and the two choose methods apply the rules that lie between loading and saving.
 */
#include "app/store/store_settings_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/promptpay_id.h"
#include "app/store/brand_settings.h"

#include <stdexcept>

namespace app::store {

namespace {

// A missing or null value is empty text; a number or object throws, so the load fails instead of
// showing a blank that could be saved.
QString textOrThrow(const Json &record, const char *key)
{
    const Json &value = jsonMember(record, key);
    if (value.is_null())
        return {};
    if (!value.is_string())
        throw std::invalid_argument(std::string("not text: ") + key);
    return QString::fromStdString(value.get<std::string>());
}

// Only null falls through to the second value: an empty text in the first one is kept.
QString firstText(const Json &first, const Json &second)
{
    return jsonText(first.is_null() ? second : first);
}

} // namespace

StoreSettingsForm StoreSettingsForm::fromRecord(const Json &brand)
{
    const Json config = BrandSettings::config(brand);
    StoreSettingsForm form;
    form.name = textOrThrow(brand, "name");
    form.phone = textOrThrow(brand, "phone");
    form.promptPay = textOrThrow(brand, "promptpay_number");
    form.address = firstText(jsonMember(brand, "address"), jsonMember(config, "address"));
    form.companyName = firstText(jsonMember(config, "company_name"), jsonMember(brand, "company_name"));
    form.taxId = firstText(jsonMember(config, "tax_id"), jsonMember(brand, "tax_id"));
    const QString type = jsonText(config, "branch_type").trimmed().toLower();
    // A record with no branch type counts as head office. With no number either it gets 00000,
    // while a branch without one stays blank until body fills in 00001.
    form.headOffice = type.isEmpty() || type == QLatin1String("head_office") || type == QLatin1String("head");
    const Json &number = jsonMember(config, "branch_number");
    form.branchNumber = !number.is_null() ? jsonText(number) : form.headOffice ? QStringLiteral("00000") : QString();
    return form;
}

std::optional<QString> StoreSettingsForm::promptPayProblem() const
{
    const QString id = promptPay.trimmed();
    // The Thai text here means "not set yet" and passes like a blank ID.
    if (id.isEmpty() || id == QStringLiteral("ยังไม่ได้ตั้งค่า") || promptPayDigits(id))
        return std::nullopt;
    return promptPayIdProblem();
}

Json StoreSettingsForm::body() const
{
    QString branch = QStringLiteral("00000");
    if (!headOffice) {
        branch = branchNumber.trimmed();
        if (branch.isEmpty())
            branch = QStringLiteral("00001");
    }
    Json body = Json::object();
    body["name"] = name.trimmed().toStdString();
    body["phone"] = phone.trimmed().toStdString();
    body["promptpay_number"] = promptPay.trimmed().toStdString();
    body["address"] = address.trimmed().toStdString();
    body["company_name"] = companyName.trimmed().toStdString();
    body["tax_id"] = taxId.trimmed().toStdString();
    body["branch_type"] = headOffice ? "head_office" : "branch";
    body["branch_number"] = branch.toStdString();
    return body;
}

void StoreSettingsForm::chooseBranch()
{
    headOffice = false;
    const QString code = branchNumber.trimmed();
    if (code.isEmpty() || code == QLatin1String("00000"))
        branchNumber = QStringLiteral("00001");
}

void StoreSettingsForm::chooseHeadOffice()
{
    headOffice = true;
    branchNumber = QStringLiteral("00000");
}

bool isDownloadableLogoUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    return !trimmed.isEmpty() && trimmed.startsWith(QLatin1String("http"));
}

} // namespace app::store
