#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace app {

// The signed-in user's profile of one store as the back end's GET "/profile" gives it, plus two local
// members: `avatar_base64` (the picture as base64 text) and `local_avatar_path` (the downloaded copy).
using CachedProfile = Json;

// The profile per account of a store in the preferences ("cached_profile_" + brand id + "_" + account id,
// the account being the one signed in), with a downloaded copy of the picture under "profile_images" in the
// application-support folder. Static only.
class ProfileCacheService {
public:
    static constexpr std::chrono::seconds kPictureTimeout{12};

    // The signed-in (else the held) account's profile: its own entry, else the store's own entry of an earlier
    // release when that holds the same account's profile. None for an empty brand id, a missing entry or one
    // that is not a JSON object.
    static QCoro::Task<std::optional<CachedProfile>> load(QString brandId);
    // Merges the profile over the stored one, downloads the picture and returns what was stored. An empty
    // brand id stores nothing and gives the profile back unchanged.
    static QCoro::Task<CachedProfile> save(QString brandId, CachedProfile profile);
    // The picture the signed-in account of a store last cropped on this terminal, as base64 text, kept under
    // the avatar preference + "_" + entryName. Without a store or a signed-in account nothing is read or
    // kept: the store-wide entry of older releases cannot tell whose picture it holds, so it is never read.
    static QCoro::Task<QString> loadAvatar(QString brandId);
    // Keeps the account's picture; empty text removes it.
    static QCoro::Task<> saveAvatar(QString brandId, QString base64);
    // The account whose profile of the store this terminal holds (its entry and the profile's `id` agree, or
    // the store's own entry of an earlier release names it by its `id`), read from the preferences alone;
    // none when none or more than one is held.
    static std::optional<QString> heldAccount(const QString &brandId);
    // Every cached profile, the avatar preferences and all downloaded pictures.
    static QCoro::Task<> clear();

    static QString imagesDirectory();
    // The store and account part of an entry's key and picture folder: the brand id alone when no account
    // is signed in.
    static QString entryName(const QString &brandId, const QString &accountId);
    // Where the picture of a store goes: always a file directly inside that store's own folder of
    // imagesDirectory(), whatever the brand id and the address hold.
    static QString avatarFilePath(const QString &brandId, const QString &avatarUrl);
};

} // namespace app
