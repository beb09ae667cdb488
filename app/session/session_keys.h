#pragma once

#include <QLatin1Char>
#include <QString>

namespace app {

// The session's preference keys, in one place for the session and the shell that read and clear them.

// The last picture cropped on this terminal: the device-wide copy and the store's own.
inline const QString kAvatarPreference = QStringLiteral("user_avatar_base64");
inline QString avatarPreferenceOf(const QString &brandId)
{
    return kAvatarPreference + QLatin1Char('_') + brandId;
}

// The signed-in profile as last read: the device-wide copy and the store's own (`cached_profile_<store>`).
inline const QString kCachedProfilePreference = QStringLiteral("cached_profile");
inline const QString kCachedProfilePrefix = kCachedProfilePreference + QLatin1Char('_');

// Copies of the session that older releases kept among the preferences; signing out removes them.
inline const QString kOldAccessTokenPreference = QStringLiteral("access_token");
inline const QString kOldBrandIdPreference = QStringLiteral("saved_brand_id");

} // namespace app
