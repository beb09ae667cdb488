/*
 * Reads the order alert's preferences, falling back from the store's own value to a till-wide one
 * and then to a built-in default. The brand id that currentStore finds is what the other readers
 * append to their keys, so store "7" reads "notification_sound_enabled_7". Nothing is cached
 * between calls, and nothing here writes a preference.
 */
#include "app/data/notification_settings.h"

#include "app/core/preferences_store.h"
#include "app/session/storage_service.h"

namespace app {

static QString nonEmpty(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

QCoro::Task<std::optional<QString>> NotificationSettings::currentStore()
{
    const QString startup = nonEmpty(PreferencesStore::instance().getString(startupBrandIdKey));
    if (!startup.isEmpty())
        co_return startup;
    const QString session = (co_await StorageService::getBrandId()).trimmed();
    if (!session.isEmpty())
        co_return session;
    co_return std::nullopt;
}

bool NotificationSettings::soundEnabled(const std::optional<QString> &store)
{
    // The store is tested first because dereferencing an empty optional is undefined.
    return !store || PreferencesStore::instance().getBool(soundEnabledKey + *store).value_or(true);
}

bool NotificationSettings::voiceEnabled(const std::optional<QString> &store)
{
    return !store || PreferencesStore::instance().getBool(voiceEnabledKey + *store).value_or(true);
}

QString NotificationSettings::sound(const std::optional<QString> &store)
{
    const PreferencesStore &prefs = PreferencesStore::instance();
    // Without a store the first candidate is an empty optional, so the search starts at the
    // till-wide choice. A value of only spaces trims to nothing and is passed over.
    for (const auto &value : {store ? prefs.getString(soundPathKey + *store) : std::nullopt,
                              prefs.getString(globalSoundPathKey), prefs.getString(lastSelectedSoundKey)}) {
        const QString text = nonEmpty(value);
        if (!text.isEmpty())
            return text;
    }
    return defaultSound;
}

QString NotificationSettings::uploadedSoundBase64(const std::optional<QString> &store)
{
    return store ? nonEmpty(PreferencesStore::instance().getString(soundBase64Key + *store)) : QString();
}

} // namespace app
