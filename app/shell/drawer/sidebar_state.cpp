/*
 * Fills the drawer's profile fields in two passes, first from the local cache and then from the
 * server, and runs the logout. open() starts the loading and follows the marketplace flag;
 * changed() tells the view to read the fields again. Both coroutines can outlive this object, so
 * they hold a QPointer to it and test that before touching members after a wait.
 */
#include "app/shell/drawer/sidebar_state.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/data/sync_manager.h"
#include "app/session/api_service.h"
#include "app/session/profile_cache_service.h"
#include "app/session/storage_service.h"
#include "app/session/system_status_service.h"
#include "app/shell/avatar_url.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/sign_out.h"

#include <QDebug>
#include <QPointer>

namespace app {

namespace {

QString nameOr(const Json &fullName)
{
    // Trimming only decides whether the name is blank; a real name is returned with its spaces
    // intact.
    const QString name = jsonText(fullName);
    return name.trimmed().isEmpty() ? QStringLiteral("โปรไฟล์ของฉัน") : name;
}

} // namespace

SidebarState::SidebarState(QString brandId, QObject *parent) : QObject(parent), _brandId(std::move(brandId)) {}

void SidebarState::open()
{
    marketplaceEnabled = SystemStatusService::instance().status().marketplaceEnabled;
    connect(&SystemStatusService::instance(), &SystemStatusService::statusChanged, this,
            &SidebarState::_onSystemStatusChanged);
    // The task is not awaited: the coroutine runs up to its first suspension, then open() returns
    // and loading goes on by itself.
    _loadProfile();
}

void SidebarState::_onSystemStatusChanged()
{
    const bool enabled = SystemStatusService::instance().status().marketplaceEnabled;
    // The status signal may come for other reasons, so only a flipped flag on a shown drawer
    // causes a redraw.
    if (!isShown() || enabled == marketplaceEnabled)
        return;
    marketplaceEnabled = enabled;
    emit changed();
}

void SidebarState::applyCached(const Json &cached)
{
    displayName = nameOr(jsonMember(cached, "full_name"));
    email = jsonText(cached, "email");
    // A cache without a role leaves the current one standing instead of blanking it, which would
    // hide the owner's rows.
    if (!jsonMember(cached, "role").is_null())
        role = jsonText(cached, "role");
    avatarUrl = resolveAvatarUrl(cached, ApiService::baseUrl());
    localAvatarPath = jsonText(cached, "local_avatar_path");
}

QCoro::Task<> SidebarState::_loadProfile()
{
    QPointer<SidebarState> self(this);
    try {
        QString brandId = _brandId.trimmed();
        if (brandId.isEmpty())
            brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return;
        // The separately stored picture comes first; the copy inside the cached profile is used
        // only when this yields no bytes.
        avatarBytes = decodeAvatarBase64(co_await ProfileCacheService::loadAvatar(brandId));
        if (!self)
            co_return;

        const std::optional<CachedProfile> cached = co_await ProfileCacheService::load(brandId);
        if (!self)
            co_return;
        if (cached) {
            if (avatarBytes.isEmpty())
                avatarBytes = decodeAvatarBase64(jsonText(*cached, "avatar_base64"));
            if (isShown()) {
                applyCached(*cached);
                emit changed();
            }
        }

        const std::optional<QString> token = co_await StorageService::getToken();
        // Without a token the request is skipped and the cached values stay on display.
        if (!self || !token || token->isEmpty())
            co_return;
        const HttpResponse response = co_await ProfileRequests::getProfile();
        if (!self || response.statusCode != 200)
            co_return;
        Json profile = jsonMember(ProfileRequests::replyObject(response), "profile");
        if (!profile.is_object())
            co_return;

        // The server's profile decides whether a picture exists. If so, the bytes at hand are put
        // into the profile before it is saved; if not, the picture is dropped from the fields, the
        // preference and the avatar cache.
        const bool hasAvatar = !resolveAvatarUrl(profile, ApiService::baseUrl()).isEmpty();
        if (hasAvatar) {
            if (!avatarBytes.isEmpty())
                profile["avatar_base64"] = avatarBytes.toBase64().toStdString();
        } else {
            avatarBytes.clear();
            avatarUrl.clear();
            localAvatarPath.clear();
            profile["avatar_url"] = nullptr;
            profile["avatar_base64"] = nullptr;
            profile["local_avatar_path"] = nullptr;
            PreferencesStore::instance().remove(kAvatarPreference);
            co_await ProfileCacheService::saveAvatar(brandId, QString());
            if (!self)
                co_return;
        }
        const CachedProfile merged = co_await ProfileCacheService::save(brandId, profile);
        // Saving comes before this test, so a drawer closed meanwhile still leaves the cache
        // updated.
        if (!self || !isShown())
            co_return;
        displayName = nameOr(jsonMember(profile, "full_name"));
        // An empty save result would lose the picture's address, so the server's profile stands in
        // for it.
        const Json &source = merged.is_object() && !merged.empty() ? merged : profile;
        avatarUrl = hasAvatar ? resolveAvatarUrl(source, ApiService::baseUrl()) : QString();
        localAvatarPath = jsonText(merged, "local_avatar_path");
        email = jsonText(merged, "email");
        hasInvitation = !jsonMember(profile, "invited_brand").is_null();
        if (!jsonMember(merged, "role").is_null())
            role = jsonText(merged, "role");
        emit changed();
    } catch (const std::exception &error) {
        // The drawer keeps what it shows; nothing is reported.
        qDebug().noquote() << "[Drawer] profile not loaded:" << error.what();
    }
}

QCoro::Task<> SidebarState::_logout()
{
    // A second tap during sign-out ends here, so the session is closed once.
    if (loggingOut)
        co_return;
    loggingOut = true;
    emit changed();
    QPointer<SidebarState> self(this);
    co_await SignOut::signOutHere(kRemoteLogoutTimeout);
    // Runs without consulting self, as syncing must stop even if the drawer was destroyed during
    // the wait.
    SyncManager::stopGlobalAutoSync();
    if (self && isShown())
        emit closeRequested();
    // The session is gone whether or not the drawer is still there (its backdrop tapped meanwhile): the
    // till must not stay up signed out.
    SignOut::showLoginPage();
}

} // namespace app
