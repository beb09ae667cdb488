/*
 * Checks the rules behind the profile and account pages without driving their widgets: how upload
 * replies are read, how a new password is checked and changed, what leaving a store keeps, and
 * which cards and badges a profile gets. The pure rules are called directly with data rows. The
 * others run against one devserver shared by all tests, whose scripted replies stand for refusals
 * and whose request log shows what was sent. Session, server store, scripts and log are reset
 * before each test.
 */
#include "app/core/preferences_store.h"
#include "app/session/storage_service.h"
#include "app/shell/profile/account_actions.h"
#include "app/shell/profile/account_settings_screen.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/profile/profile_screen.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using app::ProfileFailure;
namespace actions = app::AccountActions;
namespace requests = app::ProfileRequests;

namespace {

// The text of the ProfileFailure a task ends in; "" when it succeeds.
template <typename Task>
QString failureOf(Task &&task)
{
    // Catches ProfileFailure alone, so another kind of exception leaves the helper and fails the
    // test instead of passing for a message.
    try {
        testing::await(std::forward<Task>(task));
    } catch (const ProfileFailure &failure) {
        return failure.message();
    }
    return QString();
}

} // namespace

class TestAccountScreens : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<devserver::DevServer> _server;

    int count(const char *method, const char *path) const
    {
        // Counts since the last clearRequests(), which init() calls, so the number covers the
        // running test.
        return int(_server->requestsTo(QLatin1String(method), QLatin1String(path)).size());
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("preferences.json")));
        _server = testing::startDevServer();
        // Set once the server is up, because its address is not known before.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        // Runs before each test and each data row. The request log is cleared last, so requests
        // caused by the resets themselves would not be counted. Clearing the scripts matters where
        // a test leaves a scripted reply unused, which the next test would otherwise receive.
        testing::await(app::StorageService::clearAll());
        _server->resetStore();
        _server->clearScripts();
        _server->clearRequests();
    }

    void uploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        // An address in the reply outweighs a false success flag.
        QTest::newRow("200, success false, url") << 200 << QByteArray("{\"success\":false,\"url\":\"https://x/a.jpg\"}")
                                                 << "https://x/a.jpg" << "";
        // The address may also be nested under data, and 201 is as good as 200.
        QTest::newRow("201, data.url only") << 201 << QByteArray("{\"success\":true,\"data\":{\"url\":\"https://x/b.jpg\"}}")
                                            << "https://x/b.jpg" << "";
        QTest::newRow("imageUrl") << 200 << QByteArray("{\"success\":true,\"imageUrl\":\"https://x/c.jpg\"}")
                                  << "https://x/c.jpg" << "";
        // With neither an address nor an error text, the message says that the upload failed and
        // gives the status in brackets, even for a 2xx status.
        QTest::newRow("201, nothing") << 201 << QByteArray("{\"success\":false}") << ""
                                      << QString::fromUtf8("อัปโหลดรูปไม่สำเร็จ (201)");
        QTest::newRow("413 without error") << 413 << QByteArray("{}") << ""
                                           << QString::fromUtf8("อัปโหลดรูปไม่สำเร็จ (413)");
        // An error text from the server replaces the general message, and the status is then not
        // shown.
        QTest::newRow("the reply's error") << 500 << QByteArray("{\"error\":\"ไฟล์ใหญ่เกินไป\"}") << ""
                                           << QString::fromUtf8("ไฟล์ใหญ่เกินไป");
        // A reply that claims success without an address is still an error, with a message of its
        // own saying that the server sent no picture URL.
        QTest::newRow("success without url") << 200 << QByteArray("{\"success\":true}") << ""
                                             << QString::fromUtf8("เซิร์ฟเวอร์ไม่ส่ง URL รูปกลับมา");
    }
    void uploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, url);
        QFETCH(QString, error);
        const requests::UploadOutcome outcome = requests::readUploadReply(status, body);
        // Both halves are compared in each row, so an address must come with an empty error and an
        // error with an empty address.
        QCOMPARE(outcome.url, url);
        QCOMPARE(outcome.error, error);
    }

    void newPasswordIsTrimmedBeforeItsChecks_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("error");
        // The two entries differ as typed, but both trim to the six characters of "abcdef", which
        // is just long enough.
        QTest::newRow("six with a leading blank") << " abcdef" << "abcdef " << "";
        // Three blanks trim to nothing, so this counts as a field left empty, not as a password
        // that is too short or differs from its confirmation.
        QTest::newRow("blanks only") << "   " << "abc" << QString::fromUtf8("กรุณากรอกรหัสผ่านใหม่และยืนยันรหัสผ่าน");
        // Seven characters as typed but five after trimming. The two entries agree once trimmed,
        // so the length is the reason for the refusal.
        QTest::newRow("five after trimming") << " abcde " << "abcde" << QString::fromUtf8("รหัสผ่านใหม่ต้องมีความยาวอย่างน้อย 6 ตัวอักษร");
        QTest::newRow("different") << "abcdef" << "abcdeg" << QString::fromUtf8("รหัสผ่านใหม่และยืนยันรหัสผ่านไม่ตรงกัน");
    }
    void newPasswordIsTrimmedBeforeItsChecks()
    {
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QString, error);
        // No value means that the password is accepted, which value_or() turns into the empty text
        // used in the rows.
        QCOMPARE(actions::validateNewPassword(fresh, confirm).value_or(QString()), error);
    }

    void wrongCurrentPasswordSendsNoChange()
    {
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand")));
        QCOMPARE(failureOf(actions::changePassword(QStringLiteral("owner@plattera.test"), QStringLiteral("wrong-one"),
                                                   QStringLiteral("newpass1"))),
                 actions::kCurrentPasswordWrong);
        // The count shows that the current password is checked first: a wrong one ends the change
        // before anything is posted to /auth/password.
        QCOMPARE(count("POST", "/auth/password"), 0);
    }

    void statusDecidesEvenWhenSuccessSaysTrue()
    {
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand")));
        // The body says success while the status is 400; the change must fail with the general
        // message that the password could not be changed.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/password"),
                        devserver::Reply::json(Json{{"success", true}}, 400));
        QCOMPARE(failureOf(actions::changePassword(QStringLiteral("owner@plattera.test"), QStringLiteral("plattera1234"),
                                                   QStringLiteral("newpass1"))),
                 QString::fromUtf8("เปลี่ยนรหัสผ่านไม่สำเร็จ"));
    }

    void changedPasswordKeepsTheTerminalSignedInAfterARefusedRefresh()
    {
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand")));
        // The old password is saved first, so the check at the end shows that the change has
        // overwritten it.
        testing::await(app::StorageService::saveCredentials(QStringLiteral("owner@plattera.test"),
                                                            QStringLiteral("plattera1234")));
        // The current password is typed with blanks on both sides and the new one with a leading
        // blank; both must be trimmed for the change to succeed and to send "newpass1".
        testing::await(actions::changePassword(QStringLiteral("owner@plattera.test"), QStringLiteral(" plattera1234 "),
                                               QStringLiteral(" newpass1")));
        const Json sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/password")).last().json();
        QCOMPARE(sent.value("password", std::string()), std::string("newpass1"));

        // The refresh is answered with 401, yet forceRefreshToken() must still come back with a
        // token, and the saved password must be the new one. A terminal that kept the old password
        // would have nothing valid to sign in with.
        _server->script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                        devserver::Reply::error(401, "Invalid Refresh Token"));
        const std::optional<QString> token = testing::await(app::StorageService::forceRefreshToken());
        QVERIFY(token && !token->isEmpty());
        QCOMPARE(testing::await(app::StorageService::getCredentials())->password, QStringLiteral("newpass1"));
    }

    void leavingTheStoreKeepsUnsyncedSalesInTheArchive()
    {
        // Opened before the first query, since the rows below and the archive looked for later
        // belong to this folder.
        dbtest::DatabaseFolder folder;
        for (const char *id : {"sale-1", "sale-2"}) {
            dbtest::query("INSERT INTO orders (id, brand_id, status) VALUES (?, ?, ?)",
                          {Json(id), Json("brand-1"), Json("paid")});
            // Each sale gets an order row and a queue row whose payload names it, for example
            // {"orderId":"sale-1","brandId":"brand-1"}. Both tables are counted in the archive
            // later.
            dbtest::query("INSERT INTO sync_queue (type, payload) VALUES (?, ?)",
                          {Json("PAYMENT"), Json(std::string("{\"orderId\":\"") + id + "\",\"brandId\":\"brand-1\"}")});
        }
        // Offline: the upload before leaving fails, so both sales must survive the database's deletion.
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), devserver::Reply::error(503, "down"));
        _server->script(QStringLiteral("POST"), QStringLiteral("/pos/sync"), devserver::Reply::error(503, "down"));
        testing::await(actions::_forceLogin());

        // The middle of the archive's name varies, so it is found by pattern. Exactly one match is
        // required, which also guards the front() below.
        const QStringList archives =
            QDir(folder.path()).entryList({QStringLiteral("plattera_offline-unsynced-*.db")}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        const QString archive = QDir(folder.path()).filePath(archives.front());
        // The archive is read as a file of its own, not through the app's open database, so these
        // counts cannot come from the live tables. Two sales went in, so two rows are due in each
        // table.
        QCOMPARE(dbtest::readDatabaseFile(archive, "SELECT COUNT(*) AS n FROM sync_queue").front()["n"], Json(2));
        QCOMPARE(dbtest::readDatabaseFile(archive, "SELECT COUNT(*) AS n FROM orders").front()["n"], Json(2));
        // The live queue is empty afterwards and the token is gone: the sales are left in the
        // archive alone and the terminal is signed out.
        QCOMPARE(dbtest::count("sync_queue"), 0);
        QVERIFY(!testing::await(app::StorageService::getToken()));
    }

    void accountSettingsRules()
    {
        // An empty profile, with no role at all, is labelled as the shop's owner, while a known
        // role is shown in upper case on its badge.
        QCOMPARE(app::AccountSettingsScreen::roleText(Json::object()), QString::fromUtf8("เจ้าของร้าน (Owner)"));
        QCOMPARE(app::AccountSettingsScreen::roleBadge(Json{{"role", "cashier"}}), QStringLiteral("CASHIER"));
        // The store card depends on the two brand ids: it is hidden while the user works in their
        // own brand ("a" and "a") and shown in another one ("a" and "b").
        QVERIFY(!app::AccountSettingsScreen::showsStoreCard(Json{{"own_brand_id", "a"}, {"brand_id", "a"}}));
        QVERIFY(app::AccountSettingsScreen::showsStoreCard(Json{{"own_brand_id", "a"}, {"brand_id", "b"}}));
        // Different ids are not enough for the leave-store entry: the profile must also carry the
        // own_brand object, as the next check adds it.
        QVERIFY(!app::ProfileScreen::showsLeaveStore(Json{{"own_brand_id", "a"}, {"brand_id", "b"}}));
        QVERIFY(app::ProfileScreen::showsLeaveStore(
            Json{{"own_brand", {{"id", "a"}}}, {"own_brand_id", "a"}, {"brand_id", "b"}}));
        QCOMPARE(app::ProfileScreen::roleBadgeText(Json::object()), QStringLiteral("PLATTERA FREE USER"));
    }

    void uploadsStayInTheTokensStoreFolder()
    {
        testing::await(testing::signInDemoOwner(_server->baseUrl(), QStringLiteral("brand")));
        // Both the file name and the folder try to climb out with "..". The address that comes
        // back must hold the signed-in store's folder, no ".." at all, and just "evil.jpg" from
        // the name, behind a prefix that ends in an underscore.
        const QString url = testing::await(requests::upload(QByteArray("\x89PNG fake"), QStringLiteral("../../evil.jpg"),
                                                           QStringLiteral("../other-store")));
        // The store of the token, never the folder or the name the client gave.
        QVERIFY2(url.contains(QStringLiteral("/uploads/051f56b0-cb81-5a02-97dc-544917d7faca/")), qPrintable(url));
        QVERIFY(!url.contains(QStringLiteral("..")));
        QVERIFY(url.endsWith(QStringLiteral("_evil.jpg")));
    }
};

// The test class is declared in a source file, so moc's result for it is included below; without
// that the class's meta-object functions would be missing at link time.
PLATTERA_TEST_MAIN(TestAccountScreens)
#include "tst_account_screens.moc"
