#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace app {

// The sign-out steps the drawer and the profile screen share.
namespace SignOut {

inline constexpr std::chrono::milliseconds kTokenReadLimit{2000};

// The stored access token as it is (no refresh), waiting at most `limit` on the current Scheduler; none on
// failure or time-out. A token the keychain gives only after the limit goes to `late`, when given.
QCoro::Task<std::optional<QString>> storedTokenWithin(std::chrono::milliseconds limit = kTokenReadLimit,
                                                      std::function<void(QString)> late = {});

// Forgets the session on this terminal: the older preference copies (the store, the token, the profile and
// the picture, app/session/session_keys.h), the secure store and the profile cache. Failures are ignored.
QCoro::Task<> clearLocalSession();

// Tells the back end (POST "/auth/logout", the bearer token alone, no body, at most `timeout`) and signs
// out of Google sign-in. Every failure is ignored; nothing is sent without a token.
QCoro::Task<> finishRemoteLogout(QString token, std::chrono::milliseconds timeout);

// Signs this terminal out (the drawer's and the profile screen's sign-out): the token is read for at most
// kTokenReadLimit, the local session goes, and the back end is told in the background with `logoutTimeout`.
// A keychain slower than the limit still gives the token to the logout when it answers: the session ends
// at the back end however late.
QCoro::Task<> signOutHere(std::chrono::milliseconds logoutTimeout);

// Replaces the whole navigation stack with the login page at its sign-in step, with nothing of the pages
// left over it (the overlay closed but for its toasts). Every way from a session's screens to the login page
// goes through here; the start-up, a store's route with no store saved and the set-up wizard's return for an
// account without a store show no till and open it themselves. An open payment is let end first, now or
// later: its sale is stored before its till goes.
void showLoginPage();

} // namespace SignOut

} // namespace app
