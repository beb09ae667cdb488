#pragma once

#include "app/session/session_loss.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// What the start-up gate needs to pick the first screen, read from the preferences alone.
struct StartupSessionState {
    bool sessionKnown = false;
    bool signedIn = false;
    // False when the session was kept in this process's memory only (no keychain): it is gone after a restart.
    bool restorable = true;
    QString brandId;
    bool onboardingCompleted = true;
};

struct Credentials {
    QString email;
    QString password;
};

// The signed-in session of this terminal. Tokens, user, store and the saved login live in the secure
// store; the start-up flags live in the preferences. The only source of the bearer token: it is refreshed
// shortly before it expires, with one refresh shared by everybody who asks meanwhile. Static only.
class StorageService {
public:
    static constexpr qint64 kExpiryMarginSeconds = 120;
    static constexpr std::chrono::seconds kRequestTimeout{15};

    // A usable access token, refreshed when it expires within kExpiryMarginSeconds; none when signed out.
    static QCoro::Task<std::optional<QString>> getToken();
    // A new access token now (after the back end refused the current one).
    static QCoro::Task<std::optional<QString>> forceRefreshToken();
    // The stored access token as it is, expired or not.
    static QCoro::Task<std::optional<QString>> getStoredAccessToken();

    // "" when none.
    static QCoro::Task<QString> getBrandId();
    static QCoro::Task<> saveBrandId(QString brandId);
    // The signed-in user's id as kept in the preferences at sign-in, without asking the keychain; none when
    // signed out (or a session from before the copy was kept, until getUserId has read it once).
    static std::optional<QString> signedInUserId();
    // signedInUserId, else the stored user id, else the access token's `sub` claim (then stored).
    static QCoro::Task<std::optional<QString>> getUserId();
    static QCoro::Task<> saveToken(QString token);
    // The back end's session object: `access_token`, `refresh_token`, `user.id`; empty members keep the
    // stored values.
    static QCoro::Task<> saveSession(Json session);
    static QCoro::Task<> saveCredentials(QString email, QString password);
    static QCoro::Task<std::optional<Credentials>> getCredentials();
    // Signs the terminal out: every secret, the user id, the start-up brand, the last avatar and the profile
    // cache. While the keychain is not ready the sign-out is remembered (also for the next run) and reaches
    // it when it answers: its session's token is then sent to the logout, and every entry goes.
    static QCoro::Task<> clearAll();
    // The back end ended this session (its refresh refused with no saved login that works, or the account
    // taken out of its store): the terminal signs out as clearAll does and reports the loss (`SessionLoss`).
    static QCoro::Task<> endLostSession(SessionLoss::Reason reason = SessionLoss::Reason::expired);
    // POST "/auth/logout" with the token as bearer, at most `timeout`; failures are logged and dropped.
    static QCoro::Task<> sendLogout(QString token, std::chrono::milliseconds timeout);
    static constexpr std::chrono::seconds kLogoutTimeout{5};

    static QCoro::Task<StartupSessionState> getStartupSessionState();
    // A session found missing while the keychain is not ready (locked, unavailable, slow) is unknown, not
    // gone: it is not stored as signed out.
    static QCoro::Task<> cacheStartupSession(QString brandId, bool signedIn);
    // False while the keychain has not answered: what it holds is not known, and no secret is proved absent.
    static bool isSessionReadable();
    static QCoro::Task<bool> isOnboardingCompleted(QString brandId);
    static QCoro::Task<> setOnboardingCompleted(QString brandId, bool completed);

    // A token that is not a readable JSON Web Token with `exp` counts as expiring.
    static bool _isExpiringSoon(const QString &token);

    // Tests move time and shorten the refresh and re-login time-outs; empty or zero restores the defaults.
    static void setClock(std::function<qint64()> currentMSecsSinceEpoch);
    static void setRequestTimeout(std::chrono::milliseconds timeout);

private:
    struct SharedRefresh;
    // The one refresh in flight, if any.
    static std::shared_ptr<SharedRefresh> &refreshSlot();
    static QCoro::Task<std::optional<QString>> sharedRefresh();
    static QCoro::Task<> runSharedRefresh(std::shared_ptr<SharedRefresh> refresh);
    static QCoro::Task<std::optional<QString>> _refreshAccessToken();
    // The outcome of a silent re-login: a token, or none and whether the back end refused the login.
    struct ReAuth {
        std::optional<QString> token;
        bool refused = false;
    };
    static QCoro::Task<ReAuth> _attemptSilentReAuth();
};

} // namespace app
