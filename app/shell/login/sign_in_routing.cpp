/*
 * Combines the profile, the session's user and the sign-in metadata into one object, and derives
 * from it what the sign-in flow needs: store, setup state, picture and owner name. Those readers
 * take the result of mergeProfile. The phone helpers are separate and work on the field texts
 * alone.
 */
#include "app/shell/login/sign_in_routing.h"

#include "app/core/json_text.h"

#include <QRegularExpression>

namespace app::SignInRouting {

namespace {

// The first of the values that is present and not null; null when none is.
Json firstPresent(std::initializer_list<Json> values)
{
    for (const Json &value : values)
        if (!value.is_null())
            return value;
    return Json();
}

Json member(const Json &object, const char *key)
{
    // A non-object gives null instead of failing the lookup, which lets calls be nested and lets
    // profile, user or metadata be missing.
    return object.is_object() ? object.value(key, Json()) : Json();
}

bool isNullText(const QString &text)
{
    return text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

QString digits(const QString &text)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    return QString(text).remove(nonDigits);
}

} // namespace

Json mergeProfile(const Json &profile, const Json &user, const Json &metadata)
{
    Json merged = profile.is_object() ? profile : Json::object();
    // Only null is skipped: an empty string in the profile still wins over the user's value.
    merged["email"] = firstPresent({member(profile, "email"), member(user, "email")});
    merged["full_name"] =
        firstPresent({member(profile, "full_name"), member(metadata, "full_name"), member(metadata, "name")});
    merged["avatar_url"] =
        firstPresent({member(profile, "avatar_url"), member(metadata, "avatar_url"), member(metadata, "picture")});
    return merged;
}

QString storeBrandId(const Json &merged)
{
    const QString brandId = jsonText(merged, "brand_id");
    return isNullText(brandId) ? QString() : brandId;
}

bool onboardingDone(const Json &merged)
{
    // Compared with a boolean, so the text "true" or the number 1 does not count as set up.
    return member(merged, "onboarding_completed") == Json(true) ||
           member(member(merged, "current_brand"), "onboarding_completed") == Json(true);
}

bool hasAvatar(const Json &merged)
{
    return !isNullText(jsonText(merged, "avatar_url").trimmed());
}

QString ownerName(const Json &merged, const Json &metadata)
{
    return jsonText(
        firstPresent({member(merged, "full_name"), member(metadata, "full_name"), member(metadata, "name")}));
}

QString effectiveShopPhone(const QString &shopPhone, const QString &ownerPhone)
{
    const QString shop = shopPhone.trimmed();
    return shop.isEmpty() ? ownerPhone.trimmed() : shop;
}

bool showOwnerPhoneSuggestion(const QString &ownerPhone, const QString &shopPhone)
{
    const QString owner = ownerPhone.trimmed();
    const QString ownerDigits = digits(owner);
    const QString shopText = shopPhone.trimmed();
    const QString shopDigits = digits(shopText);
    // Offered while the shop field could still become the owner's number. For owner "081-234" the
    // shop texts "" and "08" show the row, "02" hides it, and so does "081-234" itself; "081234"
    // still shows it, because the digits match but the text differs.
    return !ownerDigits.isEmpty() && shopText != owner && (shopDigits.isEmpty() || ownerDigits.startsWith(shopDigits));
}

QString shopPhoneHint(const QString &ownerPhone)
{
    return ownerPhone.trimmed().isEmpty() ? QStringLiteral("กรอกเบอร์โทรร้าน")
                                          : QStringLiteral("กรอกเบอร์ร้าน หรือแตะเลือกเบอร์ตัวเอง");
}

} // namespace app::SignInRouting
