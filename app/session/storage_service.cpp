#include "app/session/storage_service.h"

#include "app/core/json_text.h"

#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/core/preferences_store.h"
#include "app/core/wait_list.h"
#include "app/session/profile_cache_service.h"
#include "app/session/session_keys.h"
#include "app/session/session_loss.h"
#include "app/session/session_notifier.h"
#include "app/session/secure_store.h"
#include "engine/json_decode.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <coroutine>
#include <vector>

namespace app {

namespace {

// Secure store keys.
const QString kAccessToken = QStringLiteral("access_token");
const QString kRefreshToken = QStringLiteral("refresh_token");
const QString kSavedUserId = QStringLiteral("saved_user_id");
const QString kSavedBrandId = QStringLiteral("saved_brand_id");
const QString kVaultEmail = QStringLiteral("vault_auth_email");
const QString kVaultPassword = QStringLiteral("vault_auth_password");

// Preference keys.
const QString kStartupKnown = QStringLiteral("startup_session_known");
const QString kStartupSignedIn = QStringLiteral("startup_signed_in");
const QString kStartupBrandId = QStringLiteral("startup_brand_id");
const QString kStartupInMemoryOnly = QStringLiteral("startup_session_in_memory_only");
// A sign-out the keychain has not had yet (it was not ready): the next run gives it to the keychain first.
const QString kKeychainWipePending = QStringLiteral("keychain_sign_out_pending");
// The signed-in user's id, no secret: the till reads it for every sale without asking the keychain, which
// may be locked, gone or slow.
const QString kSignedInUserId = QStringLiteral("signed_in_user_id");
const QString kOnboardingPrefix = QStringLiteral("onboarding_completed_");

std::function<qint64()> &clock()
{
    static std::function<qint64()> now;
    return now;
}

std::chrono::milliseconds &requestTimeout()
{
    static std::chrono::milliseconds timeout = StorageService::kRequestTimeout;
    return timeout;
}

qint64 nowSeconds()
{
    const qint64 ms = clock() ? clock()() : QDateTime::currentMSecsSinceEpoch();
    return ms / 1000;
}


// The claims of a JSON Web Token: three parts, the middle one base64url JSON of an object.
std::optional<Json> tokenClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray middle = parts[1].toLatin1();
    while (middle.size() % 4 != 0)
        middle.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &json = decoded.decoded;
    // The decoder refuses malformed UTF-8 as well as malformed JSON.
    Json claims = jsondecode::decodeOrDiscarded(std::string_view(json.constData(), size_t(json.size())));
    if (!claims.is_object())
        return std::nullopt;
    return claims;
}

HttpRequest jsonPost(const QString &url, const Json &body)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = QUrl(url);
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = requestTimeout();
    return request;
}

// The `session` object of a reply, or null.
Json sessionOf(const HttpResponse &response)
{
    const std::optional<Json> body = response.json();
    if (!body || !body->is_object())
        return Json();
    const auto it = body->find("session");
    return it != body->end() && it->is_object() ? *it : Json();
}

std::optional<QString> accessTokenOf(const Json &session)
{
    const auto it = session.find("access_token");
    if (it == session.end() || it->is_null())
        return std::nullopt;
    return jsonText(*it);
}

PreferencesStore &prefs() { return PreferencesStore::instance(); }

// A session kept in memory only (no keychain) is gone at exit: the next start must not take it as signed in,
// or it would open the till with no token to restore.
void rememberWhetherRestorable()
{
    prefs().setBool(kStartupInMemoryOnly, SecureStore::instance().isMemoryOnly());
}

// Bumped by every sign-in and sign-out: a user id read from the keychain across one is no longer the
// signed-in user's, and must not become the copy.
quint64 &userChanges()
{
    static quint64 changes = 0;
    return changes;
}

void setSignedInUser(const std::optional<QString> &userId)
{
    if (prefs().getString(kSignedInUserId) == userId)
        return;
    if (userId)
        prefs().setString(kSignedInUserId, *userId);
    else
        prefs().remove(kSignedInUserId);
    emit SessionNotifier::instance().signedInUserChanged();
}

void keepSignedInUser(const QString &userId, quint64 readAfter)
{
    if (readAfter == userChanges())
        setSignedInUser(userId);
}

// A sign-out an earlier run could not give the keychain is the first thing this run gives it.
void takeOverRememberedSignOut(SecureStore &store)
{
    if (prefs().getBool(kKeychainWipePending).value_or(false))
        store.setWipePending();
}

SecureStore &vault()
{
    // A keychain that answers later holds the session from then on: the next start may restore it.
    static const bool followed = [] {
        SecureStore &store = SecureStore::instance();
        takeOverRememberedSignOut(store);
        // The session a sign-out left in the keychain ends at the back end too, once the keychain gives
        // its token.
        store.setOnWipeReached(kAccessToken, [](QString token) {
            StorageService::sendLogout(std::move(token), StorageService::kLogoutTimeout);
        });
        store.setOnKeychainReached([] {
            prefs().remove(kKeychainWipePending);
            if (prefs().containsKey(kStartupInMemoryOnly))
                rememberWhetherRestorable();
            // A session signed in before the till kept its user's id: the copy is made now that the
            // keychain can give it, not at the next start, so the next sale carries its cashier.
            if (!StorageService::signedInUserId())
                StorageService::getUserId();
        });
        return true;
    }();
    Q_UNUSED(followed);
    return SecureStore::instance();
}

} // namespace

// The refresh in flight: its outcome, and the callers waiting for it.
struct StorageService::SharedRefresh {
    bool done = false;
    std::optional<QString> token;
    std::exception_ptr error;
    WaitList waiters;
};

std::shared_ptr<StorageService::SharedRefresh> &StorageService::refreshSlot()
{
    static std::shared_ptr<StorageService::SharedRefresh> slot;
    return slot;
}

void StorageService::setClock(std::function<qint64()> currentMSecsSinceEpoch)
{
    clock() = std::move(currentMSecsSinceEpoch);
}

void StorageService::setRequestTimeout(std::chrono::milliseconds timeout)
{
    requestTimeout() = timeout.count() > 0 ? timeout : std::chrono::milliseconds(kRequestTimeout);
}

bool StorageService::_isExpiringSoon(const QString &token)
{
    const std::optional<Json> claims = tokenClaims(token);
    if (!claims)
        return true;
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number())
        return true;
    // Whole seconds, fractions cut off; compared as double so that no value can overflow.
    return std::trunc(exp->get<double>()) <= double(nowSeconds() + kExpiryMarginSeconds);
}

QCoro::Task<std::optional<QString>> StorageService::getToken()
{
    const std::optional<QString> token = co_await vault().read(kAccessToken);
    if (!token || token->isEmpty())
        co_return std::nullopt;
    if (!_isExpiringSoon(*token))
        co_return token;
    co_return co_await sharedRefresh();
}

QCoro::Task<std::optional<QString>> StorageService::forceRefreshToken()
{
    co_return co_await sharedRefresh();
}

QCoro::Task<std::optional<QString>> StorageService::sharedRefresh()
{
    std::shared_ptr<SharedRefresh> refresh = refreshSlot();
    if (!refresh) {
        refresh = std::make_shared<SharedRefresh>();
        refreshSlot() = refresh; // before it starts: it may finish without ever suspending
        runSharedRefresh(refresh);
    }
    if (!refresh->done) {
        WaitList::Wait wait = refresh->waiters.wait(); // a local: GCC 12 mishandles temporaries inside co_await
        co_await wait;
    }
    if (refresh->error)
        std::rethrow_exception(refresh->error);
    // A copy: QCoro's co_return moves from any non-const lvalue, and every waiter needs the same token.
    std::optional<QString> token = refresh->token;
    co_return token;
}

QCoro::Task<> StorageService::runSharedRefresh(std::shared_ptr<SharedRefresh> refresh)
{
    try {
        refresh->token = co_await _refreshAccessToken();
    } catch (...) {
        refresh->error = std::current_exception();
    }
    if (refreshSlot() == refresh)
        refreshSlot().reset();
    refresh->done = true;
    refresh->waiters.resumeAll();
}

QCoro::Task<std::optional<QString>> StorageService::_refreshAccessToken()
{
    try {
        const std::optional<QString> refreshToken = co_await vault().read(kRefreshToken);
        if (refreshToken && !refreshToken->isEmpty()) {
            Json body = Json::object();
            body["refreshToken"] = refreshToken->toStdString();
            HttpRequest request = jsonPost(ApiService::refreshSession(), body);
            const HttpResponse response = co_await sendHttpRequest(std::move(request));
            if (response.statusCode == 401) {
                const ReAuth reAuth = co_await _attemptSilentReAuth();
                if (reAuth.token)
                    co_return reAuth.token;
                if (!reAuth.refused) {
                    // A passing failure of the back end: keep the session, the next call tries again.
                    qWarning().noquote() << "[StorageService] refresh refused, re-login failed for now - keeping the session";
                    co_return co_await vault().read(kAccessToken);
                }
                qWarning().noquote() << "[StorageService] refresh refused and no saved login works: signing out";
                co_await endLostSession();
                co_return std::nullopt;
            }
            if (!response.isSuccess()) {
                qWarning().noquote() << "[StorageService] refresh answered" << response.statusCode
                                     << "- keeping the current token";
                co_return co_await vault().read(kAccessToken);
            }
            if (!response.json())
                throw HttpException(HttpException::Kind::Network, "FormatException: unreadable refresh reply");
            const Json session = sessionOf(response);
            if (session.is_object()) {
                co_await saveSession(session);
                co_return accessTokenOf(session);
            }
        }
        const ReAuth reAuth = co_await _attemptSilentReAuth();
        if (reAuth.token)
            co_return reAuth.token;
    } catch (const HttpException &error) {
        // Offline or too slow: the terminal keeps its session and its old token.
        qWarning().noquote() << "[StorageService] token refresh failed:" << error.what();
    }
    co_return co_await vault().read(kAccessToken);
}

// Only the back end's own answer that the login is wrong is a refusal: 400, 401 or 403 with a JSON body.
// Server errors, rate limits, gateway pages and replies without a session are passing failures.
static bool refusesLogin(const HttpResponse &response)
{
    if (response.statusCode != 400 && response.statusCode != 401 && response.statusCode != 403)
        return false;
    const std::optional<Json> body = response.json();
    return body && body->is_object();
}

// Signs in again with the saved login: a token, or why not (no saved login and a refusal both count as
// refused). A request that gets no answer throws, so that a network failure never counts as a refusal.
QCoro::Task<StorageService::ReAuth> StorageService::_attemptSilentReAuth()
{
    const std::optional<Credentials> credentials = co_await getCredentials();
    ReAuth outcome;
    if (!credentials) {
        // A saved login the keychain could not give now may still be there.
        outcome.refused = isSessionReadable();
        co_return outcome;
    }
    Json body = Json::object();
    body["email"] = credentials->email.toStdString();
    body["password"] = credentials->password.toStdString();
    HttpRequest request = jsonPost(ApiService::login(), body);
    const HttpResponse response = co_await sendHttpRequest(std::move(request));
    const Json session = sessionOf(response);
    if (!response.isSuccess() || !session.is_object()) {
        outcome.refused = refusesLogin(response);
        if (!outcome.refused)
            qWarning().noquote() << "[StorageService] re-login answered" << response.statusCode << "- not a refusal";
        co_return outcome;
    }
    co_await saveSession(session);
    outcome.token = accessTokenOf(session);
    co_return outcome;
}

QCoro::Task<std::optional<QString>> StorageService::getStoredAccessToken()
{
    co_return co_await vault().read(kAccessToken);
}

QCoro::Task<QString> StorageService::getBrandId()
{
    const std::optional<QString> brandId = co_await vault().read(kSavedBrandId);
    co_return brandId.value_or(QString());
}

QCoro::Task<> StorageService::saveBrandId(QString brandId)
{
    auto write = vault().write(kSavedBrandId, brandId);
    prefs().setString(kStartupBrandId, brandId);
    prefs().setBool(kStartupKnown, true);
    prefs().setBool(kStartupSignedIn, true);
    co_await write;
    rememberWhetherRestorable();
}

std::optional<QString> StorageService::signedInUserId()
{
    const QString id = prefs().getString(kSignedInUserId).value_or(QString());
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<std::optional<QString>> StorageService::getUserId()
{
    if (std::optional<QString> kept = signedInUserId())
        co_return kept;
    // A session from before the copy was kept: the keychain's, copied once it answers.
    const quint64 readAfter = userChanges();
    std::optional<QString> saved = co_await vault().read(kSavedUserId);
    if (saved && !saved->isEmpty()) {
        keepSignedInUser(*saved, readAfter);
        co_return saved;
    }
    const std::optional<QString> token = co_await vault().read(kAccessToken);
    const std::optional<Json> claims = token ? tokenClaims(*token) : std::nullopt;
    const QString subject = claims ? jsonText(claims->value("sub", Json())) : QString();
    if (subject.isEmpty())
        co_return std::nullopt;
    keepSignedInUser(subject, readAfter);
    co_await vault().write(kSavedUserId, subject);
    co_return subject;
}

QCoro::Task<> StorageService::saveToken(QString token)
{
    auto write = vault().write(kAccessToken, token);
    prefs().setBool(kStartupKnown, true);
    prefs().setBool(kStartupSignedIn, true);
    co_await write;
    rememberWhetherRestorable();
}

QCoro::Task<> StorageService::saveSession(Json session)
{
    const QString accessToken = jsonText(session.value("access_token", Json()));
    const QString refreshToken = jsonText(session.value("refresh_token", Json()));
    const Json user = session.value("user", Json());
    const QString userId = user.is_object() ? jsonText(user.value("id", Json())) : QString();

    std::vector<QCoro::Task<>> writes;
    if (!accessToken.isEmpty()) {
        writes.push_back(vault().write(kAccessToken, accessToken));
        prefs().setBool(kStartupKnown, true);
        prefs().setBool(kStartupSignedIn, true);
        // The back end gave a session: whatever ended before is over, and the kept sales can go.
        SessionLoss::instance().renewed();
    }
    if (!refreshToken.isEmpty())
        writes.push_back(vault().write(kRefreshToken, refreshToken));
    if (!userId.isEmpty()) {
        // At once, before any keychain answer: a sale made right after the sign-in carries its cashier.
        ++userChanges();
        setSignedInUser(userId);
        writes.push_back(vault().write(kSavedUserId, userId));
    }
    for (QCoro::Task<> &write : writes)
        co_await write;
    if (!accessToken.isEmpty())
        rememberWhetherRestorable();
}

QCoro::Task<> StorageService::saveCredentials(QString email, QString password)
{
    if (email.isEmpty() || password.isEmpty())
        co_return;
    auto writeEmail = vault().write(kVaultEmail, email);
    auto writePassword = vault().write(kVaultPassword, password);
    co_await writeEmail;
    co_await writePassword;
}

QCoro::Task<std::optional<Credentials>> StorageService::getCredentials()
{
    auto readEmail = vault().read(kVaultEmail);
    auto readPassword = vault().read(kVaultPassword);
    const std::optional<QString> email = co_await readEmail;
    const std::optional<QString> password = co_await readPassword;
    if (!email || email->isEmpty() || !password || password->isEmpty())
        co_return std::nullopt;
    Credentials credentials{*email, *password};
    co_return credentials;
}

QCoro::Task<> StorageService::clearAll()
{
    auto wipe = vault().deleteAll();
    prefs().setBool(kStartupKnown, true);
    prefs().setBool(kStartupSignedIn, false);
    prefs().remove(kStartupBrandId);
    prefs().remove(kStartupInMemoryOnly);
    prefs().remove(kAvatarPreference);
    ++userChanges();
    setSignedInUser(std::nullopt);
    co_await wipe;
    if (vault().isWipePending())
        prefs().setBool(kKeychainWipePending, true);
    co_await ProfileCacheService::clear();
}

QCoro::Task<> StorageService::endLostSession(SessionLoss::Reason reason)
{
    co_await clearAll();
    // Not silently: the terminal says so and offers the sign-in; what it keeps (sales not sent yet) stays
    // for when that store is signed in again.
    SessionLoss::instance().report(reason);
}

QCoro::Task<> StorageService::sendLogout(QString token, std::chrono::milliseconds timeout)
{
    if (token.isEmpty())
        co_return;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(ApiService::logout());
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    request.timeout = timeout;
    try {
        co_await sendHttpRequest(std::move(request));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Logout] remote logout failed:" << error.what();
    }
}

QCoro::Task<StartupSessionState> StorageService::getStartupSessionState()
{
    // A sign-out the last run could not give the keychain goes to it now, without waiting: nothing else
    // may ask the keychain soon (a signed-out start reads the preferences only).
    SecureStore &store = vault();
    takeOverRememberedSignOut(store);
    if (store.isWipePending())
        store.catchUp();
    StartupSessionState state;
    state.sessionKnown = prefs().getBool(kStartupKnown).value_or(false);
    state.signedIn = prefs().getBool(kStartupSignedIn).value_or(false);
    state.restorable = !prefs().getBool(kStartupInMemoryOnly).value_or(false);
    state.brandId = prefs().getString(kStartupBrandId).value_or(QString());
    if (!state.brandId.isEmpty())
        state.onboardingCompleted = prefs().getBool(kOnboardingPrefix + state.brandId).value_or(true);
    co_return state;
}

bool StorageService::isSessionReadable()
{
    return vault().isComplete();
}

QCoro::Task<> StorageService::cacheStartupSession(QString brandId, bool signedIn)
{
    // A session the keychain could not give is not known to be gone: only a sign-out stores "signed out".
    if (!signedIn && !isSessionReadable()) {
        qInfo().noquote() << "[StorageService] keychain not ready: the start-up state stays as it was";
        co_return;
    }
    prefs().setBool(kStartupKnown, true);
    prefs().setBool(kStartupSignedIn, signedIn);
    if (!brandId.isEmpty())
        prefs().setString(kStartupBrandId, brandId);
    co_return;
}

QCoro::Task<bool> StorageService::isOnboardingCompleted(QString brandId)
{
    if (brandId.isEmpty())
        co_return true;
    co_return prefs().getBool(kOnboardingPrefix + brandId).value_or(true);
}

QCoro::Task<> StorageService::setOnboardingCompleted(QString brandId, bool completed)
{
    if (!brandId.isEmpty())
        prefs().setBool(kOnboardingPrefix + brandId, completed);
    co_return;
}

} // namespace app
