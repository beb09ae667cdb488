#pragma once

#include "engine/json.h"

#include <QString>

namespace app {

// The decisions that follow a sign-in and the owner-and-shop step, apart from the page that runs them.
namespace SignInRouting {

// The profile of GET "/profile" completed from the session's user: `email`, `full_name` and
// `avatar_url` are always written (null when no source has them).
Json mergeProfile(const Json &profile, const Json &user, const Json &metadata);

// The store of a merged profile: `brand_id` as text; "" when absent, null or "null" in any letter case.
QString storeBrandId(const Json &merged);

// Set up when `onboarding_completed`, or `current_brand.onboarding_completed`, is the boolean true.
bool onboardingDone(const Json &merged);

// The picture is missing when the trimmed `avatar_url` is empty or "null" in any letter case.
bool hasAvatar(const Json &merged);

// The owner-and-shop step's name: merged `full_name`, else metadata `full_name`, else metadata `name`.
QString ownerName(const Json &merged, const Json &metadata);

// What the store is saved with: the trimmed shop phone, else the trimmed owner phone.
QString effectiveShopPhone(const QString &shopPhone, const QString &ownerPhone);

// The row under the shop phone that offers the owner's phone.
bool showOwnerPhoneSuggestion(const QString &ownerPhone, const QString &shopPhone);
QString shopPhoneHint(const QString &ownerPhone);

} // namespace SignInRouting

} // namespace app
