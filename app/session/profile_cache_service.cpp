#include "app/session/profile_cache_service.h"

#include "engine/json_decode.h"

#include "app/session/http_request.h"
#include "app/session/session_keys.h"
#include "app/session/session_notifier.h"
#include "app/session/storage_service.h"
#include "app/core/preferences_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace app {

namespace {


QString trimmedText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed();
    return value.is_null() ? QString() : QString::fromStdString(value.dump()).trimmed();
}

bool isBlankOrNull(const QString &text)
{
    return text.isEmpty() || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

// The brand id comes from the back end: only a plain name becomes a folder name; anything else (a
// separator, "..", a leading dot) is replaced by its digest, so the folder stays where it belongs.
QString brandFolderName(const QString &brandId)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    if (plain.match(brandId).hasMatch())
        return brandId;
    return QStringLiteral("brand-") +
           QString::fromLatin1(QCryptographicHash::hash(brandId.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// The extension of the address's path (dot included) when it is 1 to 6 characters of letters and digits,
// else ".jpg".
QString avatarExtension(const QString &avatarUrl)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{0,5}$"));
    const QString path = QUrl(avatarUrl).path();
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return plain.match(extension).hasMatch() ? extension : QStringLiteral(".jpg");
}

// Whose profile of a store this terminal holds now: the signed-in account; while that cannot be read (a
// session from before its id was kept, the keychain locked) the one account whose profile of the store is
// held; else none.
QCoro::Task<QString> signedInAccount(QString brandId)
{
    QString account;
    try {
        account = (co_await StorageService::getUserId()).value_or(QString()).trimmed();
    } catch (const std::exception &) {
    }
    if (account.isEmpty())
        account = ProfileCacheService::heldAccount(brandId).value_or(QString());
    co_return account;
}

// The picture's preference for the signed-in account of a store; none without either.
QCoro::Task<QString> avatarKey(QString brandId)
{
    brandId = brandId.trimmed();
    const QString account = co_await signedInAccount(brandId);
    if (brandId.isEmpty() || account.isEmpty())
        co_return QString();
    co_return avatarPreferenceOf(ProfileCacheService::entryName(brandId, account));
}

// Every failure leaves the previous copy's path as it was.
QCoro::Task<std::optional<QString>> downloadAvatar(QString brandId, QString avatarUrl)
{
    const QString path = ProfileCacheService::avatarFilePath(brandId, avatarUrl);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        co_return std::nullopt;
    HttpRequest request;
    request.url = QUrl(avatarUrl);
    request.timeout = ProfileCacheService::kPictureTimeout;
    HttpResponse response;
    try {
        response = co_await sendHttpRequest(std::move(request));
    } catch (const HttpException &) {
        co_return std::nullopt;
    }
    if (response.statusCode != 200 || response.body.isEmpty())
        co_return std::nullopt;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit())
        co_return std::nullopt;
    co_return path;
}

} // namespace

QString ProfileCacheService::imagesDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("profile_images"));
}

QString ProfileCacheService::avatarFilePath(const QString &brandId, const QString &avatarUrl)
{
    return QDir(imagesDirectory()).filePath(brandFolderName(brandId) + QStringLiteral("/avatar") + avatarExtension(avatarUrl));
}

QString ProfileCacheService::entryName(const QString &brandId, const QString &accountId)
{
    const QString brand = brandId.trimmed();
    const QString account = accountId.trimmed();
    return account.isEmpty() ? brand : brand + QLatin1Char('_') + account;
}

namespace {

// A profile of a store this terminal holds, and the account it is that of.
struct HeldProfile {
    QString account;
    Json profile;
};

// Every profile of the store held: the entries per account whose profile names the same account, and the
// store's own entry of releases from before those (a till updated since keeps it until the next save) by its
// profile's `id`. A sign-out clears every profile: what is held is the session's own account's.
QList<HeldProfile> heldProfiles(const QString &brand)
{
    const QString storeEntry = kCachedProfilePrefix + brand;
    const QString prefix = storeEntry + QLatin1Char('_');
    PreferencesStore &prefs = PreferencesStore::instance();
    QList<HeldProfile> held;
    for (const QString &key : prefs.keys()) {
        if (key != storeEntry && !key.startsWith(prefix))
            continue;
        const Json profile = jsondecode::decodeOrDiscarded(prefs.getString(key).value_or(QString()).toStdString());
        const QString id = profile.is_object() ? trimmedText(profile.value("id", Json())) : QString();
        if (isBlankOrNull(id) || (key != storeEntry && key.mid(prefix.size()) != id))
            continue;
        held.append({id, profile});
    }
    return held;
}

} // namespace

std::optional<QString> ProfileCacheService::heldAccount(const QString &brandId)
{
    const QString brand = brandId.trimmed();
    if (brand.isEmpty())
        return std::nullopt;
    std::optional<QString> held;
    for (const HeldProfile &profile : heldProfiles(brand)) {
        if (held && *held != profile.account)
            return std::nullopt; // two people's: whose session it is cannot be told
        held = profile.account;
    }
    return held;
}

QCoro::Task<std::optional<CachedProfile>> ProfileCacheService::load(QString brandId)
{
    brandId = brandId.trimmed();
    if (brandId.isEmpty())
        co_return std::nullopt;
    const QString account = co_await signedInAccount(brandId);
    const std::optional<QString> text =
        PreferencesStore::instance().getString(kCachedProfilePrefix + entryName(brandId, account));
    if (!text) {
        // The account's profile kept under the store alone by an earlier release: the same person's, so the
        // name on the receipts and the cashier of the sales come from one profile.
        if (!account.isEmpty())
            for (const HeldProfile &held : heldProfiles(brandId))
                if (held.account == account)
                    co_return held.profile;
        co_return std::nullopt;
    }
    CachedProfile profile = jsondecode::decodeOrDiscarded(text->toStdString());
    if (!profile.is_object())
        co_return std::nullopt;
    co_return profile;
}

QCoro::Task<CachedProfile> ProfileCacheService::save(QString brandId, CachedProfile profile)
{
    brandId = brandId.trimmed();
    if (brandId.isEmpty())
        co_return profile;

    // One entry per account of the store: a person never inherits the name, role or picture of whoever
    // used this terminal before.
    const QString entry = entryName(brandId, co_await signedInAccount(brandId));
    CachedProfile previous = (co_await load(brandId)).value_or(Json::object());
    const QString previousId = trimmedText(previous.value("id", Json()));
    const QString incomingId = profile.is_object() ? trimmedText(profile.value("id", Json())) : QString();
    if (!isBlankOrNull(previousId) && !isBlankOrNull(incomingId) && previousId != incomingId)
        previous = Json::object();
    CachedProfile merged = previous;
    if (profile.is_object())
        for (const auto &[key, value] : profile.items())
            merged[key] = value;

    if (profile.is_object() && profile.contains("avatar_url")) {
        const QString avatar = trimmedText(profile["avatar_url"]);
        if (isBlankOrNull(avatar)) {
            merged["avatar_url"] = nullptr;
            merged["avatar_base64"] = nullptr;
            merged["local_avatar_path"] = nullptr;
        } else {
            merged["avatar_url"] = avatar.toStdString();
        }
    }

    // A profile without a name, e-mail or role keeps the ones cached before.
    for (const char *key : {"email", "full_name", "role"})
        if (isBlankOrNull(trimmedText(merged.value(key, Json()))))
            merged[key] = previous.value(key, Json());

    const QString avatar = trimmedText(merged.value("avatar_url", Json()));
    if (isBlankOrNull(avatar)) {
        merged["avatar_base64"] = nullptr;
        merged["local_avatar_path"] = nullptr;
    } else if (avatar.startsWith(QLatin1String("http://")) || avatar.startsWith(QLatin1String("https://"))) {
        const std::optional<QString> path = co_await downloadAvatar(entry, avatar);
        if (path)
            merged["local_avatar_path"] = path->toStdString();
    }

    PreferencesStore::instance().setString(kCachedProfilePrefix + entry, QString::fromStdString(merged.dump()));
    emit SessionNotifier::instance().profileSaved(brandId);
    co_return merged;
}

QCoro::Task<QString> ProfileCacheService::loadAvatar(QString brandId)
{
    const QString key = co_await avatarKey(brandId);
    co_return key.isEmpty() ? QString() : PreferencesStore::instance().getString(key).value_or(QString());
}

QCoro::Task<> ProfileCacheService::saveAvatar(QString brandId, QString base64)
{
    const QString key = co_await avatarKey(brandId);
    if (key.isEmpty())
        co_return;
    if (base64.isEmpty())
        PreferencesStore::instance().remove(key);
    else
        PreferencesStore::instance().setString(key, base64);
}

QCoro::Task<> ProfileCacheService::clear()
{
    PreferencesStore &prefs = PreferencesStore::instance();
    for (const QString &key : prefs.keys())
        if (key == kCachedProfilePreference || key.startsWith(kCachedProfilePrefix) || key == kAvatarPreference ||
            key.startsWith(kAvatarPreference + QLatin1Char('_')))
            prefs.remove(key);
    QDir(imagesDirectory()).removeRecursively();
    co_return;
}

} // namespace app
