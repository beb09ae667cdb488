// The fields of each step of the login page.
#include "app/shell/login/login_page.h"

#include "app/kit/spaced_digits.h"
#include "app/kit/elided_label.h"
#include "app/shell/login/auth_look.h"
#include "app/shell/login/login_page_state.h"
#include "app/shell/login/login_validation.h"
#include "app/shell/login/sign_in_routing.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace Icons = theme::MaterialIcons;

namespace {

// The field shows its controller's text and writes typing back to it.
void bind(QLineEdit *edit, TextFieldController &controller)
{
    // The text is copied in before the signals are connected, so filling a new field does not
    // write back to the controller.
    edit->setText(controller.text());
    QObject::connect(edit, &QLineEdit::textChanged, &controller, &TextFieldController::setText);
    // Lets the state change the shown text. The check matters while typing: a letter put into the
    // middle of a word goes to the controller and comes back here, and setText() with the same
    // text would still move the cursor to the end. With `edit` as context the connection ends with
    // the field, while the controller lives on in the state.
    QObject::connect(&controller, &TextFieldController::textChanged, edit, [edit](const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    });
}

// One label carries the icon and the title in two fonts, hence rich text. The title is escaped so
// that an ampersand in it is shown and not read as markup.
QLabel *sectionTitle(char16_t icon, const QString &text)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"font-family:'Material Icons'; font-size:18px; color:%1;\">%2</span>"
                                  "&nbsp;&nbsp;<span>%3</span>")
                       .arg(AppColors::brandDeep.name(), theme::iconText(icon), text.toHtmlEscaped()));
    label->setProperty("textRole", QStringLiteral("section"));
    return label;
}

} // namespace

// Adds a caption and a field to the column and registers the field with the page. The order of
// calls is the order of `_fields`, whose first entry gets the focus, so the topmost field has to
// be added first. The edit is returned so that the caller can add hints or a placeholder.
QLineEdit *LoginPage::addField(QVBoxLayout *column, const QString &label, char16_t icon,
                               TextFieldController &controller, const QString &objectName, bool password)
{
    auto *caption = new QLabel(label);
    caption->setFont(AppFonts::ui(13, QFont::Medium));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textSecondary.name()));
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    edit->setMinimumHeight(AuthLook::kFieldHeight);
    edit->addAction(AuthLook::glyphIcon(icon, AppColors::textMuted, 20), QLineEdit::LeadingPosition);
    // Kanit's default mask glyph is large; the plain bullet sits on the line like text.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    bind(edit, controller);
    // The eye has no icon yet and the field still shows plain text. The refresh() that ends
    // buildStep() sets both from _showPassword, going by this list, so a password field left out
    // of it would stay readable.
    if (password) {
        QAction *eye = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        eye->setObjectName(objectName + QStringLiteral("Eye"));
        connect(eye, &QAction::triggered, _state, &LoginPageState::_toggleShowPassword);
        _passwordFields.append({edit, eye});
    }
    // Enter in any field does what the main button does.
    connect(edit, &QLineEdit::returnPressed, this, &LoginPage::submit);
    _fields << edit;

    auto *box = new QVBoxLayout;
    box->setSpacing(6);
    box->addWidget(caption);
    box->addWidget(edit);
    column->addLayout(box);
    return edit;
}

// The code step and the owner-and-shop step have builders of their own; the other steps are put
// together here. Sign-in, registration and recovery bind to one _emailController, and sign-in,
// registration and the new password to one _passwordController, so these steps share a single text
// instead of each keeping a copy.
QWidget *LoginPage::buildFields(AuthStep step)
{
    if (step == AuthStep::checkEmail)
        return buildCheckEmailFields();
    if (LoginPageState::isOwnerAndShopStep(step))
        return buildOwnerAndShopFields();

    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceM);
    LoginPageState &s = *_state;
    switch (step) {
    case AuthStep::login: {
        addField(column, QStringLiteral("อีเมล"), Icons::mailOutline, s._emailController, QStringLiteral("EmailField"))
            ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        addField(column, QStringLiteral("รหัสผ่าน"), Icons::lockOutline, s._passwordController,
                 QStringLiteral("PasswordField"), true);
        auto *forgot = AuthLook::linkButton(QStringLiteral("ลืมรหัสผ่าน?"), QStringLiteral("ForgotPasswordLink"), 13);
        connect(forgot, &QPushButton::clicked, _state, [this] { _state->_setStep(AuthStep::recovery); });
        column->addWidget(forgot, 0, Qt::AlignRight);
        break;
    }
    case AuthStep::register_:
        addField(column, QStringLiteral("อีเมล"), Icons::mailOutline, s._emailController, QStringLiteral("EmailField"))
            ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        addField(column, QStringLiteral("รหัสผ่าน"), Icons::lockOutline, s._passwordController,
                 QStringLiteral("PasswordField"), true);
        addField(column, QStringLiteral("ยืนยันรหัสผ่าน"), Icons::lockOutline, s._confirmPasswordController,
                 QStringLiteral("ConfirmPasswordField"), true);
        break;
    case AuthStep::recovery:
        addField(column, QStringLiteral("อีเมลที่ใช้สมัคร"), Icons::mailOutline, s._emailController,
                 QStringLiteral("EmailField"))
            ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        break;
    case AuthStep::resetPassword:
        addField(column, QStringLiteral("รหัสผ่านใหม่"), Icons::lockOutline, s._passwordController,
                 QStringLiteral("PasswordField"), true);
        addField(column, QStringLiteral("ยืนยันรหัสผ่านใหม่"), Icons::lockOutline, s._confirmPasswordController,
                 QStringLiteral("ConfirmPasswordField"), true);
        break;
    // A step without a case gets an empty widget, so buildStep() has something to add to its
    // column.
    default:
        break;
    }
    return fields;
}

QWidget *LoginPage::buildCheckEmailFields()
{
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceM);

    auto *emailBox = new QFrame;
    emailBox->setObjectName(QStringLiteral("CheckEmailBox"));
    emailBox->setStyleSheet(
        QStringLiteral("#CheckEmailBox { background: %1; border-radius: 14px; }").arg(AppColors::brandLight.name()));
    auto *emailRow = new QHBoxLayout(emailBox);
    emailRow->setContentsMargins(14, 10, 8, 10);
    auto *mail = new QLabel;
    mail->setPixmap(AuthLook::glyphIcon(Icons::markEmailRead, AppColors::brandDeep, 20).pixmap(20, 20));
    emailRow->addWidget(mail);
    // Trimmed for display only; the controller's text is left as it is. The connection below keeps
    // the label current when the text changes during this step, since refresh() does not touch it.
    auto *address = new ElidedLabel(_state->_emailController.text().trimmed());
    address->setObjectName(QStringLiteral("CheckEmailAddress"));
    connect(&_state->_emailController, &TextFieldController::textChanged, address,
            [address](const QString &email) { address->setFullText(email.trimmed()); });
    address->setFont(AppFonts::ui(14, QFont::Medium));
    emailRow->addWidget(address, 1);
    auto *edit = AuthLook::linkButton(QStringLiteral("แก้ไขอีเมล"), QStringLiteral("EditEmailButton"), 13);
    // The step to return to is decided at the click, not when the row is built: an _otpType of
    // "recovery" leads back to recovery, any other value to registration.
    connect(edit, &QPushButton::clicked, _state, [this] {
        _state->_setStep(_state->_otpType == QLatin1String("recovery") ? AuthStep::recovery : AuthStep::register_);
    });
    emailRow->addWidget(edit);
    column->addWidget(emailBox);

    auto *caption = new QLabel(QStringLiteral("กรอกรหัสยืนยัน OTP จากอีเมล"));
    caption->setProperty("textRole", QStringLiteral("body"));
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);

    // Made by hand because it has no caption or icon and its own size. It therefore has to do what
    // addField() does for the others: bind to its controller, send Enter to submit() and join
    // `_fields`, which gives it the focus.
    auto *code = new QLineEdit;
    code->setObjectName(QStringLiteral("OtpField"));
    code->setMaxLength(LoginValidation::kMaxOtpLength);
    code->setAlignment(Qt::AlignCenter);
    code->setInputMethodHints(Qt::ImhPreferNumbers);
    code->setPlaceholderText(QStringLiteral("กรอกรหัสยืนยัน"));
    code->setMinimumHeight(58);
    // The house sheet sets the fields' size; the code is set large and spaced out, the hint is not.
    code->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 600;"));
    bind(code, _state->_otpController);
    spaceOutTypedText(code, 8);
    connect(code, &QLineEdit::returnPressed, this, &LoginPage::submit);
    _fields << code;
    column->addWidget(code);

    auto *resendRow = new QHBoxLayout;
    resendRow->addWidget(new QLabel(_state->_otpType == QLatin1String("recovery")
                                        ? QStringLiteral("รหัสมีอายุ 10 นาที")
                                        : QStringLiteral("เช็คกล่องจดหมาย/สแปม")));
    resendRow->itemAt(0)->widget()->setProperty("textRole", QStringLiteral("caption"));
    resendRow->addStretch();
    auto *resend = AuthLook::linkButton(QStringLiteral("ส่งรหัสใหม่อีกครั้ง"), QStringLiteral("ResendOtpButton"), 13);
    connect(resend, &QPushButton::clicked, _state, [this] { _state->start(&LoginPageState::_resendOtp); });
    _busyDisabled << resend;
    resendRow->addWidget(resend);
    column->addLayout(resendRow);
    return fields;
}

// The order of calls is the order on screen and in `_fields`, so the owner's name is the field
// that gets the focus. The shop phone has its own builder because it comes with the suggestion
// button.
QWidget *LoginPage::buildOwnerAndShopFields()
{
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceM);
    LoginPageState &s = *_state;

    column->addWidget(sectionTitle(Icons::person, QStringLiteral("ข้อมูลเจ้าของร้าน")));
    addField(column, QStringLiteral("ชื่อ-นามสกุล"), Icons::badge, s._ownerNameController,
             QStringLiteral("OwnerNameField"))
        ->setPlaceholderText(QStringLiteral("เช่น นายตัวอย่าง ทดลองใช้"));
    QLineEdit *ownerPhone = addField(column, QStringLiteral("เบอร์โทรศัพท์ส่วนตัว"), Icons::phone, s._ownerPhoneController,
                                     QStringLiteral("OwnerPhoneField"));
    ownerPhone->setPlaceholderText(QStringLiteral("เช่น 08X-XXX-XXXX"));
    ownerPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    column->addSpacing(AppMetrics::spaceXs);
    column->addWidget(sectionTitle(Icons::storefront, QStringLiteral("ข้อมูลร้านค้า")));
    addField(column, QStringLiteral("ชื่อร้าน"), Icons::storefront, s._shopNameController, QStringLiteral("ShopNameField"))
        ->setPlaceholderText(QStringLiteral("เช่น ร้านอาหารตัวอย่าง สาขา 1"));
    column->addWidget(_shopPhoneField());
    return fields;
}

// Sets the three pointers that refreshOwnerAndShop() needs together. The suggested number, the
// placeholder and the button's visibility are left to that method, which refresh() calls at the
// end of the build.
QWidget *LoginPage::_shopPhoneField()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _shopPhone = addField(column, QStringLiteral("เบอร์โทรร้าน (แสดงบนใบเสร็จ)"), Icons::call,
                          _state->_shopPhoneController, QStringLiteral("ShopPhoneField"));
    _shopPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _shopPhone->setClearButtonEnabled(true);
    // The page and the controller both outlive the step, so each new build of it would add one
    // more connection. UniqueConnection prevents that, and it works only with a member function,
    // not with a lambda. On other steps the call still arrives but ends at the null check in
    // refreshOwnerAndShop().
    connect(&_state->_shopPhoneController, &TextFieldController::textChanged, this, &LoginPage::refreshOwnerAndShop,
            Qt::UniqueConnection);

    // The owner's phone offered for the shop: the number and a tag, one tap to take it.
    _suggestion = new QPushButton;
    _suggestion->setObjectName(QStringLiteral("OwnerPhoneSuggestion"));
    _suggestion->setCursor(Qt::PointingHandCursor);
    _suggestion->setProperty("variant", QStringLiteral("secondary"));
    _suggestion->setMinimumHeight(44);
    auto *row = new QHBoxLayout(_suggestion);
    row->setContentsMargins(12, 0, 10, 0);
    row->setSpacing(8);
    auto *phoneIcon = new QLabel;
    phoneIcon->setPixmap(AuthLook::glyphIcon(Icons::phone, AppColors::brandDeep, 18).pixmap(18, 18));
    _suggestionNumber = new QLabel;
    _suggestionNumber->setObjectName(QStringLiteral("OwnerPhoneSuggestionNumber"));
    _suggestionNumber->setFont(AppFonts::ui(14, QFont::Medium));
    auto *tag = new QLabel(QStringLiteral("เบอร์ตัวเอง (แตะเพื่อใส่)"));
    tag->setProperty("textRole", QStringLiteral("chip"));
    // The labels let the mouse through, so a click on the number or the tag lands on the button
    // beneath them.
    for (QLabel *label : {phoneIcon, _suggestionNumber, tag})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(phoneIcon);
    row->addWidget(_suggestionNumber);
    row->addStretch();
    row->addWidget(tag, 0, Qt::AlignVCenter);
    // The page does not copy the number itself. When the state changes the shop's phone, bind()
    // updates the field and the connection above runs refreshOwnerAndShop().
    connect(_suggestion, &QPushButton::clicked, _state, &LoginPageState::_useOwnerPhoneForShop);
    column->addWidget(_suggestion);
    return holder;
}

// Decides from the two phone numbers what the shop's part shows. It runs from refresh() and
// whenever the shop's phone changes, which can be on a step that has none of these widgets.
void LoginPage::refreshOwnerAndShop()
{
    if (!_shopPhone || !_suggestion || !_suggestionNumber)
        return;
    const QString owner = _state->_ownerPhoneController.text();
    const QString shop = _state->_shopPhoneController.text();
    _shopPhone->setPlaceholderText(SignInRouting::shopPhoneHint(owner));
    // Only the shown number is trimmed: an owner's phone of " 081 " appears as "081", while both
    // SignInRouting calls get it with its spaces.
    _suggestionNumber->setText(owner.trimmed());
    _suggestion->setVisible(SignInRouting::showOwnerPhoneSuggestion(owner, shop));
}

} // namespace app
