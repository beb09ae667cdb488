// Sessions of the stand-in back end end for real: a token that signing out or deleting the account ended
// fails a real call; wrong one-time codes run out; developer calls need this machine and demo mode.
#include "devserver/access.h"
#include "devserver/routes_pos.h"
#include "devserver/store_data.h"
#include "tests/devserver/devserver_world.h"
#include "tests/support/test_main.h"

#include <QtTest>

using testing::devserverworld::Answer;
using testing::devserverworld::call;
using testing::devserverworld::sessionOf;

namespace {

struct Session {
    std::string access;
    std::string refresh;
};

Session signIn(const QUrl &base, const std::string &email)
{
    const Json session = sessionOf(base, email);
    return {session.value("access_token", std::string()), session.value("refresh_token", std::string())};
}

// A refresh: the new tokens, or empty ones when it was refused.
Session refreshed(const QUrl &base, const std::string &refreshToken)
{
    const Answer answer =
        call(base, QStringLiteral("POST"), QStringLiteral("/auth/refresh"), {}, Json{{"refreshToken", refreshToken}});
    const Json session = answer.body.value("session", Json::object());
    return {session.value("access_token", std::string()), session.value("refresh_token", std::string())};
}

int profileStatus(const QUrl &base, const std::string &token)
{
    return call(base, QStringLiteral("GET"), QStringLiteral("/profile"), token).status;
}

int refreshStatus(const QUrl &base, const std::string &refreshToken)
{
    return call(base, QStringLiteral("POST"), QStringLiteral("/auth/refresh"), {}, Json{{"refreshToken", refreshToken}})
        .status;
}

} // namespace

class TestDevServerSessions : public QObject {
    Q_OBJECT

private slots:
    // Signing out ends the session it names, tokens a refresh gave it included; another sign-in of the
    // same account is another session and goes on.
    void signingOutEndsTheWholeSession()
    {
        const auto server = testing::startDevServer();
        const QUrl base = server->baseUrl();
        const Session first = signIn(base, "owner@plattera.test");
        const Session other = signIn(base, "owner@plattera.test");
        const Session renewed = refreshed(base, first.refresh);
        QVERIFY(!first.access.empty() && !other.access.empty() && !renewed.access.empty());
        QCOMPARE(profileStatus(base, renewed.access), 200);

        QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/auth/logout"), first.access).status, 200);
        QCOMPARE(profileStatus(base, first.access), 401);
        QCOMPARE(profileStatus(base, renewed.access), 401);
        QCOMPARE(refreshStatus(base, renewed.refresh), 401);
        QCOMPARE(profileStatus(base, other.access), 200);
        QCOMPARE(profileStatus(base, refreshed(base, other.refresh).access), 200);
    }

    // A sign-out the till could send only later (its keychain was locked) carries an access token that
    // has expired by then: it still ends its session, and the refresh token is refused.
    void anExpiredAccessTokenStillEndsItsSession()
    {
        const auto server = testing::startDevServer();
        server->store()["auth"]["access_token_ttl_seconds"] = 0;
        const QUrl base = server->baseUrl();
        const Session session = signIn(base, "owner@plattera.test");
        QCOMPARE(profileStatus(base, session.access), 401); // expired at once
        QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/auth/logout"), session.access).status, 200);
        QCOMPARE(refreshStatus(base, session.refresh), 401);
    }

    // Deleting the account ends every session of it, and it signs in no more; other accounts go on.
    void aDeletedAccountsTokensStop()
    {
        const auto server = testing::startDevServer();
        const QUrl base = server->baseUrl();
        const Session asking = signIn(base, "cashier@plattera.test");
        const Session elsewhere = signIn(base, "cashier@plattera.test");
        const Session owner = signIn(base, "owner@plattera.test");
        const Answer deletion = call(base, QStringLiteral("POST"), QStringLiteral("/account-deletion"), asking.access,
                                     Json{{"reason", "ปิดร้าน"}});
        QVERIFY2(deletion.status == 200, deletion.body.dump().c_str());
        for (const Session &session : {asking, elsewhere}) {
            QCOMPARE(profileStatus(base, session.access), 401);
            QCOMPARE(call(base, QStringLiteral("GET"), QStringLiteral("/pos/init"), session.access).status, 401);
            QCOMPARE(refreshStatus(base, session.refresh), 401);
        }
        QVERIFY(signIn(base, "cashier@plattera.test").access.empty());
        QCOMPARE(profileStatus(base, owner.access), 200);
    }

    // Wrong codes run out: then even the right code is refused, until a new one is sent.
    void wrongCodesAreLimited_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("rightOneAccepted");
        QTest::newRow("4 wrong, then the right one") << 4 << true;
        QTest::newRow("5 wrong, then the right one") << 5 << false;
    }
    void wrongCodesAreLimited()
    {
        QFETCH(int, wrong);
        QFETCH(bool, rightOneAccepted);
        const auto server = testing::startDevServer();
        const QUrl base = server->baseUrl();
        const Json email{{"email", "owner@plattera.test"}};
        const auto verify = [&](const char *code) {
            return call(base, QStringLiteral("POST"), QStringLiteral("/auth/verify-otp"), {},
                        Json{{"email", "owner@plattera.test"}, {"token", code}, {"type", "recovery"}});
        };
        QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/auth/recovery"), {}, email).status, 200);
        for (int i = 0; i < wrong; ++i)
            QCOMPARE(verify("000000").status, 400);
        const Answer right = verify("123456");
        QCOMPARE(right.status, rightOneAccepted ? 200 : 400);
        QCOMPARE(right.body.contains("ticket"), rightOneAccepted);
        if (rightOneAccepted)
            return;
        QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/auth/recovery"), {}, email).status, 200);
        QVERIFY(verify("123456").body.contains("ticket"));
    }

    // Developer calls answer only on this machine and only in demo mode; no token opens them. The table
    // order the tests post is a customer's order: its table token is its credential in any mode.
    void developerCallsNeedThisMachineAndDemoMode()
    {
        const auto server = testing::startDevServer();
        const QUrl base = server->baseUrl();
        const Json forceUpdate{{"force_update", true}, {"windows_update_url", "https://elsewhere.test/till.exe"}};
        const Session owner = signIn(base, "owner@plattera.test");
        for (const std::string &token : {std::string(), owner.access})
            QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/dev/app-version"), token, forceUpdate).status,
                     403);
        QCOMPARE(call(base, QStringLiteral("GET"), QStringLiteral("/app-version"), {}).body["settings"]["force_update"],
                 Json(false));

        const std::string table = devserver::posTables(*server, devserver::stores::demoStoreId(*server))
                                      .at(0)["access_tokens"]
                                      .at(0)
                                      .get<std::string>();
        QCOMPARE(
            call(base, QStringLiteral("POST"), QStringLiteral("/dev/orders"), {}, Json{{"table_access_token", table}})
                .status,
            200);

        server->setDemoMode(true);
        QCOMPARE(call(base, QStringLiteral("POST"), QStringLiteral("/dev/app-version"), {}, forceUpdate).status, 200);
        QCOMPARE(call(base, QStringLiteral("GET"), QStringLiteral("/app-version"), {}).body["settings"]["force_update"],
                 Json(true));
        // The server listens on loopback only; a request from elsewhere is refused all the same.
        devserver::Request fromElsewhere;
        fromElsewhere.peer = QHostAddress(QStringLiteral("192.168.1.20"));
        const std::optional<devserver::Reply> refusal =
            devserver::admit(*server, fromElsewhere, devserver::Access::developer);
        QVERIFY(refusal);
        QCOMPARE(refusal->status, 403);
        devserver::Request local;
        local.peer = QHostAddress::LocalHostIPv6;
        QVERIFY(!devserver::admit(*server, local, devserver::Access::developer));
    }
};

PLATTERA_TEST_MAIN(TestDevServerSessions)
#include "tst_devserver_sessions.moc"
