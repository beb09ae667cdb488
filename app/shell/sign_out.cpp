/*
 * Ends the session on this terminal, then at the back end, and brings up the login page.
 * signOutHere reads the stored token against a time limit, clears the local session, and then
 * starts the remote logout without waiting for it; the token has to be read first because clearing
 * empties the store it comes from. showLoginPage is a separate step for the caller, and it waits
 * while a payment is open.
 */
#include "app/shell/sign_out.h"

#include "app/core/open_payment.h"
#include "app/core/preferences_store.h"
#include "app/core/scheduler.h"
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/session/profile_cache_service.h"
#include "app/session/session_keys.h"
#include "app/session/storage_service.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QDebug>
#include <QObject>

#include <memory>

namespace app::SignOut {

namespace {

// Whichever comes first: the token read or the time limit.
class TokenRace : public QObject {
    Q_OBJECT
public:
    void finish(std::optional<QString> value)
    {
        // The loser of the race stops here, so the first result stands and finished is emitted
        // once.
        if (done)
            return;
        // Both fields are set before the signal, because the waiter reads the token as soon as it
        // wakes.
        done = true;
        token = std::move(value);
        emit finished();
    }
    bool done = false;
    std::optional<QString> token;
    std::function<void(QString)> late;
    std::unique_ptr<ScheduledCall> limit;

signals:
    void finished();
};

QCoro::Task<> readInto(std::shared_ptr<TokenRace> race)
{
    std::optional<QString> token;
    // A failed read still finishes the race with no token, so the waiter need not sit out the
    // limit.
    try {
        token = co_await StorageService::getStoredAccessToken();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Logout] stored token unreadable:" << error.what();
    }
    if (race->done) {
        // The limit came first and the sign-out went on without it: the token still ends its session.
        if (race->late && token && !token->isEmpty())
            race->late(*token);
        co_return;
    }
    race->finish(std::move(token));
}

} // namespace

QCoro::Task<std::optional<QString>> storedTokenWithin(std::chrono::milliseconds limit,
                                                      std::function<void(QString)> late)
{
    auto race = std::make_shared<TokenRace>();
    race->late = std::move(late);
    // A weak hold: the read keeps the race alive, the scheduled call must not.
    std::weak_ptr<TokenRace> weak = race;
    race->limit = Scheduler::current().schedule(int(limit.count()), false, [weak] {
        if (const auto held = weak.lock())
            held->finish(std::nullopt);
    });
    readInto(race);
    // The read may have finished already inside the call above; its signal is then past, and
    // waiting for it would never return.
    if (!race->done)
        co_await qCoro(race.get(), &TokenRace::finished);
    std::optional<QString> token = race->token;
    co_return token;
}

QCoro::Task<> clearLocalSession()
{
    PreferencesStore &prefs = PreferencesStore::instance();
    for (const QString &key : {kOldBrandIdPreference, kOldAccessTokenPreference, kCachedProfilePreference, kAvatarPreference})
        prefs.remove(key);
    // Each store has its own try, so a failure in the first does not keep the second from being
    // cleared.
    try {
        co_await StorageService::clearAll();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Logout] clearing the session failed:" << error.what();
    }
    try {
        co_await ProfileCacheService::clear();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Logout] clearing the profile cache failed:" << error.what();
    }
}

QCoro::Task<> finishRemoteLogout(QString token, std::chrono::milliseconds timeout)
{
    co_await StorageService::sendLogout(std::move(token), timeout);
    try {
        const engine::MethodChannel google(QString::fromLatin1(plugins::channels::kGoogleSignIn));
        co_await google.invokeMethod(QStringLiteral("signOut"));
    } catch (const std::exception &) {
        // This host has no Google sign-in: there is nothing to sign out of.
    }
}

QCoro::Task<> signOutHere(std::chrono::milliseconds logoutTimeout)
{
    // With the 2000 ms limit and a keychain that answers after 3000 ms, the local session is
    // cleared from 2000 on and this sends the token at 3000. The timeout is captured by value
    // because signOutHere may have ended by then.
    std::function<void(QString)> late = [logoutTimeout](QString token) {
        StorageService::sendLogout(std::move(token), logoutTimeout);
    };
    const std::optional<QString> token = co_await storedTokenWithin(kTokenReadLimit, late);
    co_await clearLocalSession();
    finishRemoteLogout(token.value_or(QString()), logoutTimeout);
}

namespace {

void leaveForLoginNow()
{
    if (AppOverlay *overlay = AppOverlay::root())
        overlay->closeAll();
    if (Navigator *navigator = Navigator::root())
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"), {});
}

// A second way to the login page while the first waits for a payment joins it: the page is shown once.
bool g_leaving = false;

QCoro::Task<> leaveForLoginAfterPayments()
{
    g_leaving = true;
    co_await OpenPayment::allClosed();
    // Lowered before the page is shown, so that a later call can wait for payments anew.
    g_leaving = false;
    leaveForLoginNow();
}

} // namespace

void showLoginPage()
{
    if (g_leaving)
        return;
    if (OpenPayment::any())
        leaveForLoginAfterPayments();
    else
        leaveForLoginNow();
}

} // namespace app::SignOut

#include "sign_out.moc"
