#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace app {

// The order alert's preferences, written by the notification settings of the store settings. A key
// ending in "_" is followed directly by the brand id.
class NotificationSettings {
public:
    static inline const QString soundEnabledKey = QStringLiteral("notification_sound_enabled_");
    static inline const QString voiceEnabledKey = QStringLiteral("notification_voice_enabled_");
    static inline const QString soundPathKey = QStringLiteral("notification_sound_path_");
    static inline const QString soundBase64Key = QStringLiteral("notification_sound_base64_");
    static inline const QString globalSoundPathKey = QStringLiteral("global_notification_sound_path");
    static inline const QString lastSelectedSoundKey = QStringLiteral("last_selected_notification_sound");
    static inline const QString startupBrandIdKey = QStringLiteral("startup_brand_id");

    // The sound value that means "the store's uploaded sound" (kept as base64 in the preferences).
    static inline const QString webLoadedSound = QStringLiteral("web_loaded");
    static inline const QString defaultSound = QStringLiteral("sonarell-level-up-07-383747.mp3");

    // The current store: "startup_brand_id" when not empty, else the session's brand id when not empty.
    static QCoro::Task<std::optional<QString>> currentStore();

    // Unset means yes; without a store, yes.
    static bool soundEnabled(const std::optional<QString> &store);
    static bool voiceEnabled(const std::optional<QString> &store);

    // The store's sound, else the last sound chosen on any store, else the last one selected, else the
    // built-in default. Empty values count as unset.
    static QString sound(const std::optional<QString> &store);
    // The store's uploaded sound as base64, or "".
    static QString uploadedSoundBase64(const std::optional<QString> &store);
};

} // namespace app
