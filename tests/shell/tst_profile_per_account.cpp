#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/shell/drawer/sidebar_state.h"
#include "app/shell/profile/account_settings_screen.h"
#include "app/shell/profile/profile_screen.h"
#include "tests/shell/login_test_fixture.h"
#include "tests/support/name_entry.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using devserver::Reply;

namespace {
const QString kOwnerName = QStringLiteral("สมชาย ใจดี");
const QString kCashierName = QStringLiteral("สมหญิง ขายเก่ง");

// A cropped picture as the crop dialog gives it: a small JPEG of one colour.
QByteArray picture(Qt::GlobalColor colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}
} // namespace

// Two people on one till: whoever signs in sees their own name and picture, even from the cache while the
// back end is away, and the account form never carries the other's name into a save.
class TestProfilePerAccount : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::LoginFixture> _fixture;
    std::unique_ptr<QWidget> _window;

    void signIn(const QString &email)
    {
        app::LoginPageState page(app::AuthStep::login);
        QSignalSpy pos(&page, &app::LoginPageState::openPos);
        page._emailController.setText(email);
        page._passwordController.setText(testing::kDemoPassword);
        testing::await(page._submit());
        QCOMPARE(pos.count(), 1);
    }

    // The name and the cropped picture on the profile screen, in its account form and in the drawer.
    void shown(QStringList &names, QList<QByteArray> &pictures)
    {
        app::ProfileScreen profile(_window.get());
        profile.show();
        QTRY_VERIFY(!profile.isLoading());
        QTRY_VERIFY(profile.profile());
        names << testing::child<QLabel>(profile, "ProfileName")->text();
        pictures << profile.avatarBytes();
        app::AccountSettingsScreen account(profile.profile(), _window.get());
        testing::await(account._loadLocalAvatar());
        names << account.nameField()->text();
        pictures << account.avatarBytes();
        app::SidebarState drawer(testing::kDemoStore);
        testing::await(drawer._loadProfile());
        names << drawer.displayName;
        pictures << drawer.avatarBytes;
    }

    // The signed-in person crops a new picture on the profile screen; it reaches the back end.
    void setPicture(const QByteArray &bytes)
    {
        const int patches = _fixture->requests("PATCH", "/profile");
        app::ProfileScreen profile(_window.get());
        QTRY_VERIFY(profile.profile());
        testing::await(profile._changeAvatar(bytes));
        QCOMPARE(_fixture->requests("PATCH", "/profile"), patches + 1);
        QCOMPARE(profile.avatarBytes(), bytes);
    }

private slots:
    void init()
    {
        _fixture = std::make_unique<testing::LoginFixture>();
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
    }

    void cleanup()
    {
        app::AppToast::hide();
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        _fixture.reset();
    }

    void eachPersonSeesTheirOwnNameAndPicture_data()
    {
        QTest::addColumn<bool>("backEndAway"); // after the owner's sign-in: the screens have the cache alone
        QTest::newRow("back end answers") << false;
        QTest::newRow("back end away") << true;
    }

    void eachPersonSeesTheirOwnNameAndPicture()
    {
        QFETCH(bool, backEndAway);
        const QByteArray ownerPicture = picture(Qt::blue);
        const QByteArray cashierPicture = picture(Qt::red);
        signIn(testing::kOwnerEmail);
        setPicture(ownerPicture);

        signIn(QStringLiteral("cashier@plattera.test"));
        setPicture(cashierPicture);
        QStringList names;
        QList<QByteArray> pictures;
        shown(names, pictures);
        QCOMPARE(names, QStringList({kCashierName, kCashierName, kCashierName}));
        QCOMPARE(pictures, QList<QByteArray>({cashierPicture, cashierPicture, cashierPicture}));

        // The cashier's session ran out on this till; the owner signs in on the login page it led to.
        signIn(testing::kOwnerEmail);
        if (backEndAway)
            _fixture->server->script(QStringLiteral("GET"), QStringLiteral("/profile"), Reply::error(503, "down"));
        names.clear();
        pictures.clear();
        shown(names, pictures);
        QCOMPARE(names, QStringList({kOwnerName, kOwnerName, kOwnerName}));
        QCOMPARE(pictures, QList<QByteArray>({ownerPicture, ownerPicture, ownerPicture}));
    }

    void aBlankNameIsRefusedNotSaved()
    {
        signIn(testing::kOwnerEmail);
        app::ProfileScreen profile(_window.get());
        QTRY_VERIFY(profile.profile());
        app::AccountSettingsScreen account(profile.profile(), _window.get());
        account.show();
        account.nameField()->setText(QStringLiteral("   "));
        testing::await(account._saveChanges());
        QCOMPARE(_fixture->requests("PATCH", "/profile"), 0);
        auto *error = testing::child<QLabel>(account, "AccountNameError");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), app::AccountSettingsScreen::kNameRequired);
        account.nameField()->setText(QString(150, QLatin1Char('a')));
        QCOMPARE(account.nameField()->text().size(), 100);
    }

    // An emoji that would end past the 100-unit cap is left out whole however it comes: the name saved is
    // the 99 characters before it, never half the emoji (sent as "?").
    void anEmojiAtTheCapIsLeftOutWhole_data()
    {
        testing::addEmojiAtTheCapRows(QChar(u'ก'));
    }

    void anEmojiAtTheCapIsLeftOutWhole()
    {
        QFETCH(testing::NameEntry, how);
        QFETCH(QString, before);
        QFETCH(QString, entered);
        signIn(testing::kOwnerEmail);
        app::ProfileScreen profile(_window.get());
        QTRY_VERIFY(profile.profile());
        app::AccountSettingsScreen account(profile.profile(), _window.get());
        account.show();
        account.nameField()->setText(before);
        testing::enterName(account.nameField(), entered, how);
        const QString kept(99, QChar(u'ก'));
        QCOMPARE(account.nameField()->text(), kept);
        testing::await(account._saveChanges());
        QCOMPARE(_fixture->lastBody("PATCH", "/profile")["full_name"], Json(kept.toStdString()));
    }

    // No rule stands between the account and its phone: an extension, a foreign number, a short service
    // number are saved as typed; only Thai digits are sent as the ASCII digits they are.
    void thePhoneIsSavedAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("short service number") << "1112" << "1112";
        QTest::newRow("extension in Thai") << QStringLiteral("02-123-4567 ต่อ 12") << QStringLiteral("02-123-4567 ต่อ 12");
        QTest::newRow("foreign") << "+1 415 555 0100" << "+1 415 555 0100";
        QTest::newRow("area code in brackets") << "(02) 123 4567" << "(02) 123 4567";
        QTest::newRow("letters") << "abc" << "abc";
        QTest::newRow("none") << "" << "";
        QTest::newRow("mobile in Thai digits") << QStringLiteral("๐๘๑-๒๓๔-๕๖๗๘") << "081-234-5678";
    }

    void thePhoneIsSavedAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        signIn(testing::kOwnerEmail);
        app::ProfileScreen profile(_window.get());
        QTRY_VERIFY(profile.profile());
        app::AccountSettingsScreen account(profile.profile(), _window.get());
        account.show();
        testing::child<QLineEdit>(account, "AccountPhoneField")->setText(typed);
        testing::await(account._saveChanges());
        QCOMPARE(_fixture->requests("PATCH", "/profile"), 1);
        QCOMPARE(_fixture->lastBody("PATCH", "/profile")["phone"], Json(sent.toStdString()));
    }

    // An invitation names the role by the Thai name the owner chose it under, never the back end's code.
    void anInvitationNamesTheRoleInThai_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cashier") << "cashier" << "แคชเชียร์";
        QTest::newRow("chef") << "chef" << "พ่อครัว / แม่ครัว";
        QTest::newRow("staff") << "staff" << "พนักงานทั่วไป";
    }

    void anInvitationNamesTheRoleInThai()
    {
        QFETCH(QString, role);
        QFETCH(QString, shown);
        signIn(testing::kOwnerEmail);
        app::ProfileScreen profile(_window.get());
        QTRY_VERIFY(profile.profile());
        (*profile.profile())["invited_role"] = role.toStdString();
        (*profile.profile())["invited_brand"] = Json{{"name", "ร้านป้าแดง"}};
        QCoro::Task<> asking = profile._showInvitationDialog();
        QLabel *text = nullptr;
        QTRY_VERIFY((text = _window->findChild<QLabel *>(QStringLiteral("InvitationText"))));
        QVERIFY2(text->text().contains(QStringLiteral("ในตำแหน่ง <b style")), qPrintable(text->text()));
        QVERIFY2(text->text().contains(shown), qPrintable(text->text()));
        QVERIFY(!text->text().contains(role));
        app::ResponsiveModal::pop(text);
        testing::await(std::move(asking));
    }
};

PLATTERA_TEST_MAIN(TestProfilePerAccount)
#include "tst_profile_per_account.moc"
