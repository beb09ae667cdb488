/*
 * Lets the user change the account's password, read the privacy policy and ask for the account to
 * be deleted, on one scrolling page. The constructor builds the cards and binds Enter to the
 * password button. The password change runs on the page itself under the _saving flag, while the
 * other two actions open a modal built by a local lambda, and the deletion request goes on from
 * the modal's answer. The password and deletion work is passed to AccountActions, whose exceptions
 * become error toasts, and a QPointer guards the use of the page after those waits.
 */
#include "app/shell/profile/privacy_security_screen.h"

#include "app/core/json_text.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/shell/profile/account_actions.h"
#include "app/shell/profile/account_page_parts.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/shell_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Draws an icon-font character into a QIcon, for places that take an icon rather than a widget,
// such as line-edit actions and buttons. The character is drawn while the pixmap still counts raw
// pixels, so it is centred in the full 40 by 40 box; the ratio of 2.0 set afterwards makes that a
// 20 by 20 icon at double resolution.
QIcon glyph(char16_t code, const QColor &colour)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(AppFonts::icon(34));
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, theme::iconText(code));
    // Painting has to end before the pixmap's ratio is changed and the pixmap is copied into the
    // icon.
    painter.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// The reason box of the deletion dialog: Enter sends (the dialog's main button), Shift+Enter breaks a line.
class ReasonEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Key_Return is the main key and Key_Enter the one on the keypad. Without Shift the base class
    // is not called, so no line break goes in, and the ignored event travels to the parent widget.
    // With Shift, as with other keys, normal editing applies.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            event->ignore(); // on to the dialog
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// An information row of the protection card; the policy row opens its dialog.
class InfoRow : public QWidget {
public:
    // One colour drives the whole row: at full strength for the icon and the badge text, and at
    // 0.12 opacity for the tile and the badge behind them. A row given no onTap keeps the ordinary
    // cursor.
    InfoRow(char16_t icon, const QString &title, const QString &badge, const QColor &badgeColour,
            const QString &description, std::function<void()> onTap = {})
        : _onTap(std::move(onTap))
    {
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        auto *tile = new IconLabel(icon, 20, badgeColour);
        tile->setTile(AppColors::withAlpha(badgeColour, 0.12), 40, 12);
        row->addWidget(tile, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *top = new QHBoxLayout;
        QLabel *heading = textLabel(title, 14, QFont::DemiBold, AppColors::textPrimary);
        heading->setWordWrap(true);
        top->addWidget(heading, 1);
        top->addWidget(accountBadge(badge, badgeColour, AppColors::withAlpha(badgeColour, 0.12)), 0, Qt::AlignTop);
        texts->addLayout(top);
        QLabel *text = textLabel(description, 12, QFont::Normal, AppColors::textSecondary);
        text->setWordWrap(true);
        texts->addWidget(text);
        row->addLayout(texts, 1);
    }

protected:
    // Qt sends the release to the widget that was pressed even when the pointer has moved off it.
    // The rectangle test therefore lets the user cancel by dragging away before letting go.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (_onTap && rect().contains(event->position().toPoint()))
            _onTap();
    }

private:
    // Empty for rows that just inform. An empty std::function tests false, which the constructor
    // and the release handler both rely on.
    std::function<void()> _onTap;
};

} // namespace

// The text is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Being static, the function can be called from the dialog's lambda, which
// captures nothing.
const QString &PrivacySecurityScreen::policyText()
{
    static const QString text = QStringLiteral(
        "POS Plattera ให้ความสำคัญสูงสุดกับความเป็นส่วนตัวและความปลอดภัยของข้อมูลของคุณ\n\n"
        "1. การเก็บรวบรวมข้อมูล: เราเก็บเฉพาะข้อมูลที่จำเป็นต่อการให้บริการระบบ POS เช่น ชื่อ อีเมล "
        "เบอร์โทรศัพท์ และข้อมูลการขายของร้านค้า\n\n"
        "2. การใช้งานข้อมูล: ข้อมูลของคุณถูกใช้เพื่อประมวลผลคำสั่งซื้อ จัดทำรายงานยอดขาย และบริหารจัดการร้านค้าเท่านั้น "
        "เราจะไม่เผยแพร่หรือขายข้อมูลให้แก่บุคคลภายนอก\n\n"
        "3. การปกป้องข้อมูล: ข้อมูลถูกเข้ารหัสระหว่างการส่งด้วย TLS 1.3 และจัดเก็บบนฐานข้อมูลคลาวด์ที่มีการสำรองข้อมูล "
        "และระบบความปลอดภัยตามมาตรฐานสากล");
    return text;
}

// The profile is held by value: the page reads the e-mail from it and writes nothing back that the
// caller would need to see.
PrivacySecurityScreen::PrivacySecurityScreen(Json profile, QWidget *parent) : QWidget(parent), _profile(std::move(profile))
{
    setObjectName(QStringLiteral("PrivacySecurityScreen"));
    auto *page = new AccountPage(QStringLiteral("ความเป็นส่วนตัวและความปลอดภัย"), kMaxWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    QVBoxLayout *content = page->content();
    content->addWidget(buildHeader());
    content->addWidget(accountSectionTitle(ShellIcons::lock, QStringLiteral("เปลี่ยนรหัสผ่านบัญชี")));
    content->addWidget(buildPasswordCard());
    content->addWidget(accountSectionTitle(ShellIcons::shield, QStringLiteral("การปกป้องข้อมูลและการเข้ารหัส")));
    content->addWidget(buildProtectionCard());
    content->addWidget(accountSectionTitle(ShellIcons::policy, QStringLiteral("การจัดการบัญชีและสิทธิข้อมูลส่วนบุคคล")));
    content->addWidget(buildDeletionCard());
    content->addStretch();
    // This and the focus call must come after buildPasswordCard(), which creates _update and
    // _current.
    submitOnEnter(this, _update);
    _current->setFocus();
}

// Builds the header card. With no e-mail in the profile it shows a general account label instead
// of an empty line.
QWidget *PrivacySecurityScreen::buildHeader()
{
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *icon = new IconLabel(ShellIcons::shield, 26, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 52, 16);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(textLabel(QStringLiteral("ความปลอดภัยของบัญชี"), 17, QFont::Bold, AppColors::textPrimary));
    const QString email = jsonText(_profile, "email");
    QLabel *mail = textLabel(email.isEmpty() ? QStringLiteral("บัญชีของคุณ") : email, 13, QFont::Normal,
                             AppColors::textSecondary);
    mail->setObjectName(QStringLiteral("PrivacyHeaderEmail"));
    texts->addWidget(mail);
    row->addLayout(texts, 1);
    column->addLayout(row);
    return card;
}

// Makes one password input: masked text, a lock icon in front and an eye button at the end. The
// eye's object name is the field's name plus "Eye", for example "NewPasswordFieldEye", so the eyes
// of the three fields can be told apart.
QLineEdit *PrivacySecurityScreen::passwordField(const QString &objectName, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    // The property takes a character code; 8226 is U+2022, the round bullet, so the mask does not
    // depend on the widget style's default.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    field->addAction(glyph(ShellIcons::lock, AppColors::textMuted), QLineEdit::LeadingPosition);
    QAction *eye = field->addAction(glyph(icons::visibility, AppColors::textSecondary), QLineEdit::TrailingPosition);
    eye->setObjectName(objectName + QStringLiteral("Eye"));
    // `field` is the context object and also owns the action, so the connection and both captured
    // pointers end together.
    connect(eye, &QAction::triggered, field, [field, eye] {
        // `hidden` is the state before the click. A masked field becomes readable and gets the
        // visibilityOff icon; the next click finds Normal and reverses both.
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(glyph(hidden ? icons::visibilityOff : icons::visibility, AppColors::textSecondary));
    });
    return field;
}

// Creates the three fields and the button in the members that _updatePassword() and refresh() use
// without a null test, so it must run before either of them.
QWidget *PrivacySecurityScreen::buildPasswordCard()
{
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    column->setSpacing(8);
    const auto caption = [](const QString &text) {
        return textLabel(text, 13, QFont::Medium, AppColors::textSecondary);
    };
    column->addWidget(caption(QStringLiteral("รหัสผ่านปัจจุบัน")));
    _current = passwordField(QStringLiteral("CurrentPasswordField"), QStringLiteral("ใส่รหัสผ่านเดิม"));
    column->addWidget(_current);
    column->addWidget(caption(QStringLiteral("รหัสผ่านใหม่ (อย่างน้อย 6 ตัวอักษร)")));
    _new = passwordField(QStringLiteral("NewPasswordField"), QStringLiteral("ใส่รหัสผ่านใหม่"));
    column->addWidget(_new);
    column->addWidget(caption(QStringLiteral("ยืนยันรหัสผ่านใหม่")));
    _confirm = passwordField(QStringLiteral("ConfirmPasswordField"), QStringLiteral("กรอกรหัสผ่านใหม่อีกครั้ง"));
    column->addWidget(_confirm);
    _update = new QPushButton;
    _update->setObjectName(QStringLiteral("UpdatePasswordButton"));
    _update->setMinimumHeight(48);
    _update->setCursor(Qt::PointingHandCursor);
    connect(_update, &QPushButton::clicked, this, [this] { _updatePassword(); });
    column->addSpacing(4);
    column->addWidget(_update);
    // The button was created without text. This call gives it its first label, and so has to
    // follow the creation of _update.
    refresh();
    return card;
}

// Builds three information rows. The first two are given no callback and stay passive; the third
// passes a lambda that opens the policy dialog.
QWidget *PrivacySecurityScreen::buildProtectionCard()
{
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    column->addWidget(new InfoRow(ShellIcons::lock, QStringLiteral("การเชื่อมต่อปลอดภัยระดับสูง (TLS 1.3)"),
                                  QStringLiteral("เปิดใช้งาน"), AppColors::success,
                                  QStringLiteral("ข้อมูลทั้งหมดถูกเข้ารหัสขณะส่งผ่านเครือข่ายอย่างปลอดภัย")));
    column->addWidget(new InfoRow(ShellIcons::verifiedUser, QStringLiteral("การจัดเก็บ Token ใน Secure Storage"),
                                  QStringLiteral("ปลอดภัย"), AppColors::info,
                                  QStringLiteral("ข้อมูลเซสชันถูกปกป้องด้วยฮาร์ดแวร์ KeyStore / Keychain")));
    auto *policy = new InfoRow(ShellIcons::policy, QStringLiteral("นโยบายการคุ้มครองข้อมูลส่วนบุคคล (PDPA)"),
                               QStringLiteral("อ่านนโยบาย"), AppColors::success,
                               QStringLiteral("ข้อมูลร้านค้าและรายการขายได้รับการคุ้มครองตามกฎหมาย PDPA"),
                               [this] { _showPdpaPolicyDialog(); });
    policy->setObjectName(QStringLiteral("PdpaPolicyRow"));
    column->addWidget(policy);
    return card;
}

// Builds the card that explains account deletion. Its button sends nothing itself: it opens the
// dialog in _requestAccountDeletion(), where the user confirms or backs out.
QWidget *PrivacySecurityScreen::buildDeletionCard()
{
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *icon = new IconLabel(ShellIcons::deleteForever, 22, AppColors::error);
    icon->setTile(AppColors::withAlpha(AppColors::error, 0.1), 44, 14);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    QLabel *title = textLabel(QStringLiteral("ขอลบข้อมูลและบัญชีผู้ใช้ (Delete Account)"), 15, QFont::DemiBold,
                              AppColors::textPrimary);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel *line = textLabel(QStringLiteral("ส่งคำขอลบข้อมูลส่วนตัวและบัญชีผู้ใช้อย่างถาวร (Permanent Account Deletion)"),
                             12, QFont::Normal, AppColors::textSecondary);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    column->addLayout(row);
    auto *request = new QPushButton(QStringLiteral("ส่งคำขอลบบัญชีผู้ใช้ (Delete Account)"));
    request->setObjectName(QStringLiteral("DeleteAccountButton"));
    request->setProperty("variant", QStringLiteral("dangerOutline"));
    // A single arg() call replaces both %1 marks, so the text and the border share the error
    // colour.
    request->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; background: transparent; "
                                          "border-radius: 14px; }")
                               .arg(AppColors::error.name()));
    request->setIcon(glyph(ShellIcons::warningAmber, AppColors::error));
    request->setMinimumHeight(46);
    request->setCursor(Qt::PointingHandCursor);
    connect(request, &QPushButton::clicked, this, [this] { _requestAccountDeletion(); });
    column->addWidget(request);
    return card;
}

// Derives the button's label and enabled state from _saving. Nothing watches the flag, so each
// change of it has to be followed by a call to this method.
void PrivacySecurityScreen::refresh()
{
    _update->setEnabled(!_saving);
    _update->setText(_saving ? QStringLiteral("กำลังอัปเดต...") : QStringLiteral("✓  อัปเดตรหัสผ่านใหม่"));
}

// Checks the input, then changes the password. The checks come before _saving is raised, so their
// early returns need no cleanup. The fields are emptied after a success; after a failure they keep
// their text for another try.
QCoro::Task<> PrivacySecurityScreen::_updatePassword()
{
    if (_saving)
        co_return;
    const QString current = _current->text();
    const QString fresh = _new->text();
    // The optional holds a message when the new password or its confirmation is refused. This test
    // comes before the one for the current password, so when both are wrong the user sees the
    // message about the new one.
    if (const std::optional<QString> error = AccountActions::validateNewPassword(fresh, _confirm->text())) {
        AppToast::error(this, *error);
        co_return;
    }
    // Trimming serves this test alone: three spaces count as missing, but a password such as " abc
    // " is sent with its spaces.
    if (current.trimmed().isEmpty()) {
        AppToast::error(this, AccountActions::kCurrentPasswordMissing);
        co_return;
    }
    _saving = true;
    refresh();
    // The page may be destroyed while the request runs, and the pointer then turns null. The code
    // after the wait tests it before touching the fields, showing a toast or lowering the flag.
    QPointer<PrivacySecurityScreen> self(this);
    try {
        co_await AccountActions::changePassword(jsonText(_profile, "email"), current, fresh);
        if (self) {
            _current->clear();
            _new->clear();
            _confirm->clear();
            AppToast::success(this, QStringLiteral("เปลี่ยนรหัสผ่านสำเร็จเรียบร้อยแล้ว"));
        }
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            AppToast::error(this, text);
    }
    // Runs after success and failure alike, so the button comes back either way.
    if (self) {
        _saving = false;
        refresh();
    }
}

// Opens a dialog that asks for an optional reason, then sends the request if the user confirmed.
// `build` makes the dialog's widgets, and the result comes back as Json from the value given to
// ResponsiveModal::pop().
QCoro::Task<> PrivacySecurityScreen::_requestAccountDeletion()
{
    QPointer<PrivacySecurityScreen> self(this);
    const auto build = []() -> QWidget * {
        auto *dialog = new QWidget;
        dialog->setObjectName(QStringLiteral("AccountDeletionDialog"));
        dialog->setAutoFillBackground(true);
        // The palette is copied, changed and set back. Together with auto-fill this paints the
        // dialog in the surface colour, since a plain QWidget does not fill its own background by
        // default.
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, AppColors::surface);
        dialog->setPalette(palette);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 22, 24, 20);
        column->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        auto *icon = new IconLabel(ShellIcons::deleteForever, 24, AppColors::error);
        icon->setTile(AppColors::withAlpha(AppColors::error, 0.1), 46, 14);
        head->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(QStringLiteral("ขอลบข้อมูลบัญชี?"), 18, QFont::Bold, AppColors::textPrimary));
        texts->addWidget(textLabel(QStringLiteral("คำขอลบข้อมูลบัญชีตาม PDPA"), 12, QFont::Normal, AppColors::textSecondary));
        head->addLayout(texts, 1);
        column->addLayout(head);
        QLabel *body = textLabel(
            QStringLiteral("เมื่อส่งคำขอแล้ว ทีมงานจะตรวจสอบและลบข้อมูลบัญชีของคุณภายใน 30 วันตามข้อกำหนด PDPA"), 14,
            QFont::Normal, AppColors::textSecondary);
        body->setWordWrap(true);
        column->addWidget(body);
        auto *reason = new ReasonEdit;
        reason->setObjectName(QStringLiteral("DeletionReasonField"));
        reason->setPlaceholderText(QStringLiteral("เหตุผลในการขอลบข้อมูล (ไม่บังคับ)"));
        reason->setFixedHeight(72);
        // Tab moves on to the buttons instead of inserting a tab character, so the dialog can be
        // worked from the keyboard.
        reason->setTabChangesFocus(true);
        column->addWidget(reason);
        auto *buttons = new QHBoxLayout;
        auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
        cancel->setObjectName(QStringLiteral("DeletionCancel"));
        cancel->setProperty("variant", QStringLiteral("secondary"));
        auto *confirm = new QPushButton(QStringLiteral("ยืนยันส่งคำขอ"));
        confirm->setObjectName(QStringLiteral("DeletionConfirm"));
        confirm->setProperty("variant", QStringLiteral("danger"));
        confirm->setDefault(true);
        for (QPushButton *button : {cancel, confirm}) {
            button->setMinimumHeight(44);
            buttons->addWidget(button, 1);
        }
        // The two buttons answer with different kinds of value: cancel gives false, confirm gives
        // an object. The kind is what is tested after the dialog, so a reason left empty still
        // counts as a confirmation.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog, false); });
        QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, reason] {
            ResponsiveModal::pop(dialog, Json{{"reason", reason->toPlainText().toStdString()}});
        });
        column->addLayout(buttons);
        reason->setFocus();
        return dialog;
    };
    const Json answer = co_await showResponsiveModal(build, this, 460);
    // The page is tested as well, because it may have gone while the dialog was open. An answer of
    // false, or another value that is not an object, ends the request here.
    if (!self || !answer.is_object())
        co_return;
    // The success text is the one returned by AccountActions, while the failure text is made from
    // the exception. Either is shown just when the page still exists.
    try {
        const QString message = co_await AccountActions::requestAccountDeletion(jsonText(answer, "reason"));
        if (self)
            AppToast::success(this, message);
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            AppToast::error(this, text);
    }
}

// Shows the policy text in a modal. The answer is ignored and no member is used after the wait, so
// this coroutine needs no QPointer.
QCoro::Task<> PrivacySecurityScreen::_showPdpaPolicyDialog()
{
    const auto build = []() -> QWidget * {
        auto *dialog = new QWidget;
        dialog->setObjectName(QStringLiteral("PdpaPolicyDialog"));
        dialog->setAutoFillBackground(true);
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, AppColors::surface);
        dialog->setPalette(palette);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 22, 24, 20);
        column->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        auto *icon = new IconLabel(ShellIcons::policy, 24, AppColors::brandDeep);
        icon->setTile(AppColors::brandLight, 46, 14);
        head->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(QStringLiteral("นโยบายความเป็นส่วนตัว"), 18, QFont::Bold, AppColors::textPrimary));
        texts->addWidget(textLabel(QStringLiteral("ข้อกำหนดและนโยบาย PDPA"), 12, QFont::Normal, AppColors::textSecondary));
        head->addLayout(texts, 1);
        column->addLayout(head);
        QLabel *text = textLabel(policyText(), 14, QFont::Normal, AppColors::textSecondary);
        text->setObjectName(QStringLiteral("PdpaPolicyText"));
        text->setWordWrap(true);
        auto *scroll = new QScrollArea;
        // A resizable widget takes the viewport's width, and the label wraps to it, so the long
        // text scrolls down instead of sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(text);
        scroll->setMinimumHeight(220);
        // The stretch gives spare height to the text and leaves the heading and the button at
        // their own size.
        column->addWidget(scroll, 1);
        auto *ok = new QPushButton(QStringLiteral("เข้าใจแล้ว"));
        ok->setObjectName(QStringLiteral("PdpaPolicyOk"));
        ok->setMinimumHeight(46);
        ok->setDefault(true);
        // The value does no more than close the dialog; the await below discards it.
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog, true); });
        column->addWidget(ok);
        return dialog;
    };
    co_await showResponsiveModal(build, this, 520);
}

} // namespace app
