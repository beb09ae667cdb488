/*
 * Checks the sign-in rules as plain function calls, with no page or back end behind them. The
 * larger rule sets are tables: a _data function fills the rows, and the function of the same name
 * runs once for each, fetching its columns by name. Many rows break two rules at once or sit right
 * at a limit, because the order of the checks and their exact bounds are what the user notices.
 * Most expected texts are written out here, so a change of wording in the app fails a row. The
 * remaining cases feed small JSON profiles and phone numbers to the routing helpers.
 */
#include "app/shell/login/login_errors.h"
#include "app/shell/login/login_links.h"
#include "app/shell/login/login_validation.h"
#include "app/shell/login/sign_in_routing.h"
#include "tests/support/test_main.h"

#include <QtTest>

using namespace app;

// Lets std::optional<QString> be a table column, since addColumn and QFETCH carry values by their
// meta type. The macro has to stand at global scope, ahead of those uses.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
const QString kBadEmail = QStringLiteral("กรุณากรอกอีเมลให้ถูกต้อง");
// The answer of the length check made on the input. A weak_password failure has a longer text of
// its own in friendlyErrors_data.
const QString kShort = QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 6 ตัวอักษร");
const QString kMismatch = QStringLiteral("รหัสผ่านทั้งสองช่องไม่ตรงกัน");
const QString kOffline = QStringLiteral("ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ กรุณาตรวจสอบอินเทอร์เน็ต");
const QString kTimeout = QStringLiteral("การเชื่อมต่อใช้เวลานานเกินไป กรุณาลองใหม่อีกครั้ง");
const QString kExpired = QStringLiteral("ลิงก์หรือรหัสยืนยันไม่ถูกต้อง/หมดอายุแล้ว");
} // namespace

// The login page's rules, without the page: checks, error texts, links and the routing decisions.
class TestLoginRules : public QObject {
    Q_OBJECT
private slots:
    void emailAndPasswordChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("requireConfirm");
        QTest::addColumn<std::optional<QString>>("error");
        // An empty optional means the input is accepted; a filled one holds the exact text of the
        // refusal.
        const std::optional<QString> ok;
        QTest::newRow("valid") << "owner@plattera.test"
                               << "plattera1234"
                               << "" << false << ok;
        QTest::newRow("e-mail is trimmed") << "  owner@plattera.test \t"
                                           << "secret"
                                           << "" << false << ok;
        // An @ with text on both sides is not enough: the part after it needs a dot.
        QTest::newRow("no dot after @") << "owner@plattera"
                                        << "secret"
                                        << "" << false << std::optional(kBadEmail);
        QTest::newRow("two @") << "a@b@c.d"
                               << "secret"
                               << "" << false << std::optional(kBadEmail);
        QTest::newRow("blank inside") << "own er@x.y"
                                      << "secret"
                                      << "" << false << std::optional(kBadEmail);
        // Both fields are empty and both checks would fail; the e-mail's text must be the one
        // given.
        QTest::newRow("e-mail before password") << ""
                                                << ""
                                                << "" << false << std::optional(kBadEmail);
        // One short of the limit. The rows using "secret", six characters, show that the limit
        // itself passes.
        QTest::newRow("5 characters") << "a@b.c"
                                      << "12345"
                                      << "" << false << std::optional(kShort);
        // The password is taken as typed: blanks count and are not trimmed away.
        QTest::newRow("blanks count") << "a@b.c"
                                      << "  ab  "
                                      << "" << false << ok;
        // The confirmation differs, but requireConfirm is false, so it must not be looked at.
        QTest::newRow("confirmation ignored at login") << "a@b.c"
                                                       << "secret"
                                                       << "other" << false << ok;
        // Only a trailing blank sets the two apart, so the comparison must not trim either side.
        QTest::newRow("confirmation differs") << "a@b.c"
                                              << "secret"
                                              << "secret " << true << std::optional(kMismatch);
        // "abc" is too short and also differs from "xyz"; the length is judged before the match.
        QTest::newRow("short before mismatch") << "a@b.c"
                                               << "abc"
                                               << "xyz" << true << std::optional(kShort);
    }

    void emailAndPasswordChecks()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, requireConfirm);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(LoginValidation::_validateEmailPassword(email, password, confirmation, requireConfirm), error);
    }

    void oneTimeCodeNeedsSixCharactersAfterTrimming()
    {
        const QString incomplete = QStringLiteral("กรุณากรอกรหัสยืนยันให้ครบถ้วน");
        QCOMPARE(LoginValidation::_validateOtp(QStringLiteral("12345")), std::optional(incomplete));
        // Seven characters as typed but five once trimmed, so the length must be taken after
        // trimming.
        QCOMPARE(LoginValidation::_validateOtp(QStringLiteral(" 12345 ")), std::optional(incomplete));
        // Six is a minimum, not an exact length, and letters are accepted as well as digits. The
        // code is passed as the message so that a failure names it.
        for (const char *code : {"123456", "1234567", "12345678", "abcdef"})
            QVERIFY2(!LoginValidation::_validateOtp(QString::fromLatin1(code)), code);
    }

    void friendlyErrors_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("socket") << "SocketException: Connection refused" << kOffline;
        QTest::newRow("host lookup") << "Failed host lookup: 'api'" << kOffline;
        QTest::newRow("client") << "ClientException: reset" << kOffline;
        // This text also holds "not found", much like the row for an unknown user, so the
        // connection check has to win over it.
        QTest::newRow("socket, any text after it") << "SocketException: Host api.test not found" << kOffline;
        // Both "timeout" and "expired" occur in this text. Were the expiry looked for first, the
        // user would be told that the link is bad rather than to try again.
        QTest::newRow("timeout beats expired") << "Exception: timeout, token expired" << kTimeout;
        QTest::newRow("credentials, any case")
            << "Exception: INVALID LOGIN CREDENTIALS" << QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง");
        QTest::newRow("not confirmed") << "Email not confirmed" << QStringLiteral("กรุณายืนยันอีเมลก่อนเข้าสู่ระบบ");
        QTest::newRow("already registered") << "Exception: User already registered" << kAlreadyRegisteredText;
        QTest::newRow("weak password") << "weak_password" << QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 6 ตัวอักษรและคาดเดายาก");
        QTest::newRow("invalid email") << "invalid_email" << QStringLiteral("รูปแบบอีเมลไม่ถูกต้อง");
        QTest::newRow("user not found") << "User not found" << QStringLiteral("ไม่พบบัญชีผู้ใช้งานนี้ในระบบ");
        QTest::newRow("rate limit") << "over_email_send_rate_limit"
                                    << QStringLiteral("คุณทำรายการบ่อยเกินไป กรุณารอสักครู่แล้วลองใหม่");
        QTest::newRow("expired token in English") << "Token has expired" << kExpired;
        // A message already in Thai is shown as it came, less its "Exception: " prefix.
        QTest::newRow("Thai passes unchanged") << "Exception: อีเมลนี้ถูกระงับ" << QStringLiteral("อีเมลนี้ถูกระงับ");
        QTest::newRow("only the first prefix goes") << "Exception: Exception: boom"
                                                    << "Exception: boom";
        // Matching ignores letter case, but a failure that matches nothing must come back in its
        // own spelling, not in a lowered copy used for the search.
        QTest::newRow("letter case kept") << "Exception: Something Odd"
                                          << "Something Odd";
    }

    void friendlyErrors()
    {
        QFETCH(QString, failure);
        QFETCH(QString, shown);
        QCOMPARE(_friendlyError(failure), shown);
    }

    void alreadyRegisteredTextOffersItsButtons()
    {
        // The marker must remain the beginning of the text, or code that looks for it there would
        // no longer recognise the message.
        QVERIFY(kAlreadyRegisteredText.startsWith(kAlreadyRegisteredMarker));
        QVERIFY(kAlreadyRegisteredText.contains(QStringLiteral(" \"ลืมรหัสผ่าน\" เพื่อตั้งรหัสใหม่")));
        // This goes through the overload for a caught exception: a LoginFailure's own message
        // comes out unchanged. make_exception_ptr wraps it without a throw and catch here.
        QCOMPARE(_friendlyError(std::make_exception_ptr(LoginFailure(QStringLiteral("ไม่พบข้อมูลเซสชัน")))),
                 QStringLiteral("ไม่พบข้อมูลเซสชัน"));
    }

    // For refused links the type and token columns are mere fillers, as loginLinks() compares them
    // only when a link was parsed.
    void loginLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("token");
        const int recovery = int(LoginLink::Type::Recovery);
        const int verified = int(LoginLink::Type::Verified);
        const int other = int(LoginLink::Type::Other);
        QTest::newRow("recovery ticket") << "posplattera://auth-callback?type=recovery&ticket=T1" << true << recovery
                                         << "T1";
        // Scheme and host match in any letter case and the extra path is ignored. With no ticket,
        // the access token becomes the token.
        QTest::newRow("capital scheme and host")
            << "COM.KELVARO.APP://CALLBACK/x/y?type=recovery&access_token=A" << true << recovery << "A";
        // The ticket wins although it comes second in the query, so the order of the parameters
        // plays no part.
        QTest::newRow("ticket wins") << "com.pos.plattera://login-callback?type=recovery&access_token=A&ticket=T"
                                     << true << recovery << "T";
        // A ticket that is present but empty still counts as given: the token is "" and not the
        // "A" of the access token.
        QTest::newRow("empty ticket is taken")
            << "posplattera://callback?type=recovery&ticket=&access_token=A" << true << recovery << "";
        QTest::newRow("verified") << "com.kelvaro.mobile://callback?type=verified" << true << verified << "";
        // Unlike the scheme and host, the type is case-sensitive. "Recovery" is still an accepted
        // link, but of type Other, and its ticket is not handed on.
        QTest::newRow("type compared exactly")
            << "posplattera://callback?type=Recovery&ticket=T" << true << other << "";
        // The scheme is a known one here and the host is not; the next row has it the other way
        // round. Both parts must match for a link to be accepted.
        QTest::newRow("other host") << "posplattera://evil?type=recovery&ticket=T" << false << other << "";
        QTest::newRow("web link") << "https://auth-callback?type=verified" << false << other << "";
        QTest::newRow("blank") << "   " << false << other << "";
    }

    void loginLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, type);
        QFETCH(QString, token);
        const std::optional<LoginLink> link = parseLoginLink(text);
        QCOMPARE(link.has_value(), accepted);
        if (link) {
            QCOMPARE(int(link->type), type);
            QCOMPARE(link->token, token);
        }
    }

    void storeOfAProfile()
    {
        using SignInRouting::storeBrandId;
        QCOMPARE(storeBrandId(Json{{"brand_id", "b-1"}}), QStringLiteral("b-1"));
        // A numeric id is turned into text rather than dropped.
        QCOMPARE(storeBrandId(Json{{"brand_id", 42}}), QStringLiteral("42"));
        // The word null as a string, in three spellings, an empty string and a default-built Json
        // all mean that there is no store, just as a missing member does below.
        for (const Json &none : {Json("null"), Json("NULL"), Json("Null"), Json(""), Json()})
            QCOMPARE(storeBrandId(Json{{"brand_id", none}}), QString());
        QCOMPARE(storeBrandId(Json::object()), QString());
    }

    void onboardingCountsOnlyTheBooleanTrue()
    {
        using SignInRouting::onboardingDone;
        QVERIFY(onboardingDone(Json{{"onboarding_completed", true}}));
        QVERIFY(!onboardingDone(Json{{"onboarding_completed", "true"}}));
        // The profile's own false does not overrule the brand's true: either one is enough.
        QVERIFY(
            onboardingDone(Json{{"onboarding_completed", false}, {"current_brand", {{"onboarding_completed", true}}}}));
        // Here current_brand is a string instead of an object; it must read as not done, without
        // an exception from looking inside it.
        QVERIFY(!onboardingDone(Json{{"current_brand", "yes"}}));
    }

    void mergedProfileFallsBackToTheSession()
    {
        const Json user = Json{{"id", "u"}, {"email", "new@shop.test"}};
        const Json metadata = Json{{"name", "Somsri"}, {"picture", "https://pic"}};
        // The profile brings only a phone, so the e-mail has to come from the user, and the name
        // and picture from the metadata, where they stand under the shorter keys "name" and
        // "picture".
        const Json merged = SignInRouting::mergeProfile(Json{{"phone", "081"}}, user, metadata);
        QCOMPARE(merged.value("email", Json()), Json("new@shop.test"));
        QCOMPARE(merged.value("full_name", Json()), Json("Somsri"));
        QCOMPARE(merged.value("avatar_url", Json()), Json("https://pic"));
        QCOMPARE(merged.value("phone", Json()), Json("081"));
        // The three members are written even when nothing has them.
        const Json bare = SignInRouting::mergeProfile(Json::object(), Json::object(), Json::object());
        // contains() asks only whether the members are there, so this holds whatever value they
        // were given.
        QVERIFY(bare.contains("email") && bare.contains("full_name") && bare.contains("avatar_url"));
        // The word null is no picture either, even with blanks around it and in capitals.
        QVERIFY(!SignInRouting::hasAvatar(Json{{"avatar_url", " NULL "}}));
    }

    void shopPhone()
    {
        using namespace SignInRouting;
        // A blank shop phone falls back to the owner's, and whichever number is used comes out
        // trimmed.
        QCOMPARE(effectiveShopPhone(QStringLiteral("  "), QStringLiteral(" 0812345678 ")),
                 QStringLiteral("0812345678"));
        QCOMPARE(effectiveShopPhone(QStringLiteral(" 02-111 "), QStringLiteral("0812345678")),
                 QStringLiteral("02-111"));

        const QString owner = QStringLiteral("081-234-5678");
        QVERIFY(showOwnerPhoneSuggestion(owner, QString()));
        // Digits are compared, not text: the owner's number reduces to 0812345678, which begins
        // with 0812, whereas as typed it begins with "081-".
        QVERIFY(showOwnerPhoneSuggestion(owner, QStringLiteral("0812")));   // digits begin the owner's
        QVERIFY(!showOwnerPhoneSuggestion(owner, QStringLiteral("0899")));  // they differ
        QVERIFY(!showOwnerPhoneSuggestion(owner, owner));                   // already the same
        QVERIFY(!showOwnerPhoneSuggestion(QStringLiteral("-"), QString())); // owner phone without a digit
        // An owner's phone of blanks counts as none, so the hint must not mention a number to tap.
        QCOMPARE(shopPhoneHint(QStringLiteral(" ")), QStringLiteral("กรอกเบอร์โทรร้าน"));
        QCOMPARE(shopPhoneHint(owner), QStringLiteral("กรอกเบอร์ร้าน หรือแตะเลือกเบอร์ตัวเอง"));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestLoginRules)
#include "tst_login_rules.moc"
