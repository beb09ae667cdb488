/*
 * Shows and edits one account's profile on a single scrolling page. The constructor builds the
 * cards from the shared profile map, calls refresh() to fill the name, picture and save button,
 * then starts loading the cached avatar. Saving, answering an invitation and leaving a store are
 * coroutines that send a patch through ProfileRequests and report failures with a toast. A save
 * and an ordinary invitation answer also write to the shared map, so its other holders see the
 * change. _saving marks a request in flight, and a QPointer taken before the first wait tells a
 * coroutine whether the page still exists.
 */
#include "app/shell/profile/account_settings_screen.h"

#include "app/core/entry_rules.h"
#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/name_length.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/page_navigation.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/session/profile_cache_service.h"
#include "app/session/storage_service.h"
#include "app/shell/avatar_url.h"
#include "app/shell/avatar_view.h"
#include "app/shell/profile/account_actions.h"
#include "app/shell/profile/account_page_parts.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/shell_icons.h"
#include "app/shell/sign_out.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Makes the small caption above an input on the personal card. Wrapping is on so that a long
// caption grows downwards instead of forcing the column wider.
QLabel *fieldCaption(const QString &text)
{
    QLabel *caption = textLabel(text, 13, QFont::Medium, AppColors::textSecondary);
    caption->setWordWrap(true);
    return caption;
}

} // namespace

// Upper-casing first makes the owner test ignore case: "owner" and an empty role both give the
// Thai owner label, while "staff" comes out as "STAFF".
QString AccountSettingsScreen::roleText(const Json &profile)
{
    const QString role = jsonText(profile, "role").toUpper();
    return role.isEmpty() || role == QLatin1String("OWNER") ? QStringLiteral("เจ้าของร้าน (Owner)") : role;
}

// Unlike roleText(), this gives the bare role word, so an owner reads "OWNER" in the header and
// the longer Thai label in the store card. An empty role counts as owner in both.
QString AccountSettingsScreen::roleBadge(const Json &profile)
{
    const QString role = jsonText(profile, "role").toUpper();
    return role.isEmpty() ? QStringLiteral("OWNER") : role;
}

// Tells whether the account is working in a store other than its own, which makes the leave-store
// card appear. With own_brand_id "A" and brand_id "B" it is true; with "A" and "A" it is false. A
// null own_brand_id gives false too, since there is then no own store to go back to.
bool AccountSettingsScreen::showsStoreCard(const Json &profile)
{
    const Json &own = jsonMember(profile, "own_brand_id");
    return !own.is_null() && jsonText(own) != jsonText(profile, "brand_id");
}

// The order of the build calls is the order on screen. The shared pointer is kept rather than a
// copy of the map, because a save or an answered invitation must change the map the caller holds.
AccountSettingsScreen::AccountSettingsScreen(std::shared_ptr<Json> profile, QWidget *parent)
    : QWidget(parent), _profile(std::move(profile))
{
    setObjectName(QStringLiteral("AccountSettingsScreen"));
    // A null pointer becomes a default Json here and in the builders, so they fall back to their
    // default texts instead of dereferencing nothing.
    const Json map = _profile ? *_profile : Json();
    _page = new AccountPage(QStringLiteral("ตั้งค่าบัญชี"), kMaxWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    QVBoxLayout *content = _page->content();
    content->addWidget(buildHeader());
    content->addWidget(accountSectionTitle(icons::person, QStringLiteral("ข้อมูลส่วนบุคคล")));
    content->addWidget(buildPersonal());
    content->addWidget(accountSectionTitle(ShellIcons::storefront, QStringLiteral("ข้อมูลร้านค้าและสิทธิ์การใช้งาน")));
    content->addWidget(buildStore());
    // The holder is added even without an invitation; it is then hidden and takes no room. Keeping
    // the pointer lets _handleInvitation() take the section away, title included, without
    // rebuilding the page.
    _invitation = buildInvitation();
    content->addWidget(_invitation);
    if (showsStoreCard(map)) {
        content->addWidget(accountSectionTitle(ShellIcons::exitToApp, QStringLiteral("การจัดการร้านค้า")));
        content->addWidget(buildLeaveStore());
    }
    _save = new QPushButton(QStringLiteral("บันทึกการเปลี่ยนแปลง"));
    _save->setObjectName(QStringLiteral("AccountSaveButton"));
    _save->setMinimumHeight(50);
    _save->setCursor(Qt::PointingHandCursor);
    // The returned task can be dropped: a QCoro task starts running at the call and goes on after
    // its handle is gone, so a plain click handler can launch it.
    connect(_save, &QPushButton::clicked, this, [this] { _saveChanges(); });
    content->addSpacing(AppMetrics::spaceS);
    content->addWidget(_save);
    content->addStretch();
    submitOnEnter(this, _save);
    // This has to wait until the header, the name field and the button exist: it copies the
    // field's text into the header label, which was created empty, and sets the button's state.
    refresh();
    _name->setFocus();
    // Finishes later and calls refresh() itself. Until then the avatar has no local bytes, just
    // the URL from the profile.
    _loadLocalAvatar();
}

// Builds the identity card. The name and picture are left blank for refresh() to fill, while the
// e-mail and role badge are set once and do not follow later changes to the map.
QWidget *AccountSettingsScreen::buildHeader()
{
    const Json map = _profile ? *_profile : Json();
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    _avatar = new AvatarView(56, true);
    _avatar->setObjectName(QStringLiteral("AccountAvatar"));
    row->addWidget(_avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _headerName = textLabel(QString(), 18, QFont::Bold, AppColors::textPrimary);
    _headerName->setObjectName(QStringLiteral("AccountHeaderName"));
    texts->addWidget(_headerName);
    const QString email = jsonText(map, "email");
    QLabel *mail = textLabel(email.isEmpty() ? QStringLiteral("กำลังโหลด...") : email, 13, QFont::Normal,
                             AppColors::textSecondary);
    mail->setObjectName(QStringLiteral("AccountHeaderEmail"));
    texts->addWidget(mail);
    QLabel *badge = accountBadge(roleBadge(map), AppColors::brandDeep, AppColors::brandLight);
    badge->setObjectName(QStringLiteral("AccountRoleBadge"));
    texts->addWidget(badge);
    row->addLayout(texts, 1);
    column->addLayout(row);
    return card;
}

// Builds the editable card and sets _name, _nameError and _phone, which refresh() and
// _saveChanges() use. The e-mail is drawn with labels in a box rather than as an input, so it
// cannot be typed in and takes no part in a save.
QWidget *AccountSettingsScreen::buildPersonal()
{
    const Json map = _profile ? *_profile : Json();
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    column->addWidget(fieldCaption(QStringLiteral("ชื่อ-นามสกุล / ชื่อที่แสดงในระบบ")));
    _name = new QLineEdit(jsonText(map, "full_name"));
    _name->setObjectName(QStringLiteral("AccountNameField"));
    _name->setPlaceholderText(QStringLiteral("ระบุชื่อ-นามสกุลของคุณ"));
    capNameLength(_name);
    // The handler uses _nameError, which is created a few lines further down. This works because
    // the initial text went in through the QLineEdit constructor, before the connection, so the
    // signal first comes with a later edit. Each edit clears the old error and mirrors the name in
    // the header.
    connect(_name, &QLineEdit::textChanged, this, [this] {
        _nameError->hide();
        refresh();
    });
    column->addWidget(_name);
    _nameError = textLabel(kNameRequired, 12, QFont::Normal, AppColors::error);
    _nameError->setObjectName(QStringLiteral("AccountNameError"));
    // Stays hidden until _saveChanges() finds the trimmed name empty.
    _nameError->hide();
    column->addWidget(_nameError);
    column->addWidget(fieldCaption(QStringLiteral("เบอร์โทรศัพท์ติดต่อ")));
    _phone = new QLineEdit(jsonText(map, "phone"));
    _phone->setObjectName(QStringLiteral("AccountPhoneField"));
    _phone->setPlaceholderText(QStringLiteral("08X-XXX-XXXX"));
    // This is a hint to the input method about which keyboard to offer, not a validator;
    // _saveChanges() accepts the phone in whatever form it was typed.
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(_phone);
    column->addWidget(fieldCaption(QStringLiteral("อีเมลประจำบัญชี (ไม่สามารถเปลี่ยนได้)")));
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("AccountEmailBox"));
    // With this attribute the stylesheet paints the box's background and border. The id selector
    // keeps the rule on the box itself, so the labels and icons inside get no frame of their own.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#AccountEmailBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(new IconLabel(icons::mailOutline, 18, AppColors::textMuted));
    const QString email = jsonText(map, "email");
    row->addWidget(textLabel(email.isEmpty() ? QStringLiteral("กำลังโหลด...") : email, 14, QFont::Normal,
                             AppColors::textSecondary),
                   1);
    row->addWidget(new IconLabel(ShellIcons::lock, 16, AppColors::textMuted));
    column->addWidget(box);
    return card;
}

QWidget *AccountSettingsScreen::buildStore()
{
    const Json map = _profile ? *_profile : Json();
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    // Adds one row: icon and label on the left, the value pushed to the right by the stretch, and
    // a copy button when asked for. Capturing by reference works because the calls all happen
    // before buildStore() returns.
    const auto infoRow = [&](char16_t icon, const QString &label, const QString &value, const QColor &colour,
                             bool copy) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new IconLabel(icon, 18, AppColors::textSecondary));
        row->addWidget(textLabel(label, 13, QFont::Normal, AppColors::textSecondary));
        row->addStretch();
        QLabel *shown = textLabel(value, 14, QFont::DemiBold, colour);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(shown);
        if (copy) {
            auto *button = new IconTileButton(ShellIcons::contentCopy, AppColors::brandDeep, AppColors::brandLight, 30);
            button->setObjectName(QStringLiteral("CopyBrandIdButton"));
            button->setToolTip(QStringLiteral("คัดลอก"));
            // The value is captured by copy, since the click comes long after the reference passed
            // to infoRow has ended.
            connect(button, &QAbstractButton::clicked, this, [this, value] { _copyToClipboard(value); });
            row->addWidget(button);
        }
        column->addLayout(row);
    };
    const QString brandId = jsonText(map, "brand_id");
    infoRow(ShellIcons::storefront, QStringLiteral("รหัสร้านค้า (Brand ID)"),
            brandId.isEmpty() ? QStringLiteral("-") : brandId, AppColors::textPrimary, true);
    infoRow(ShellIcons::verifiedUser, QStringLiteral("ระดับสิทธิ์ในระบบ"), roleText(map), AppColors::textPrimary, false);
    infoRow(icons::checkCircle, QStringLiteral("สถานะบัญชี"), QStringLiteral("เปิดใช้งานปกติ (Active)"),
            AppColors::success, false);
    return card;
}

// Returns a holder in both cases, so the constructor can add it without a test. With an invitation
// it contains the title and a card with the inviting store's name, the offered role and two
// buttons; with a null invited_brand it is empty and hidden.
QWidget *AccountSettingsScreen::buildInvitation()
{
    const Json map = _profile ? *_profile : Json();
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("AccountInvitation"));
    auto *outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    if (jsonMember(map, "invited_brand").is_null()) {
        holder->hide();
        return holder;
    }
    outer->addWidget(accountSectionTitle(ShellIcons::groupAdd, QStringLiteral("คำเชิญร่วมงาน")));
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    auto *row = new QHBoxLayout;
    row->addWidget(textLabel(QStringLiteral("คำเชิญจากร้าน ") + jsonText(jsonMember(map, "invited_brand"), "name"), 15,
                             QFont::DemiBold, AppColors::textPrimary),
                   1);
    // An invitation with an empty role is shown as "STAFF"; a role such as "cashier" is shown as
    // "CASHIER".
    const QString role = jsonText(map, "invited_role").toUpper();
    row->addWidget(accountBadge(role.isEmpty() ? QStringLiteral("STAFF") : role, AppColors::brandDeep,
                                AppColors::brandLight));
    column->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto *reject = new QPushButton(QStringLiteral("ปฏิเสธ"));
    reject->setObjectName(QStringLiteral("AccountInvitationReject"));
    reject->setProperty("variant", QStringLiteral("secondary"));
    auto *accept = new QPushButton(QStringLiteral("ยอมรับคำเชิญ"));
    accept->setObjectName(QStringLiteral("AccountInvitationAccept"));
    for (QPushButton *button : {reject, accept}) {
        button->setMinimumHeight(42);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button, 1);
    }
    // Both answers run the same coroutine. The string is the action sent in the request, and it
    // later chooses the toast.
    connect(reject, &QPushButton::clicked, this, [this] { _handleInvitation(QStringLiteral("reject_invitation")); });
    connect(accept, &QPushButton::clicked, this, [this] { _handleInvitation(QStringLiteral("accept_invitation")); });
    column->addLayout(buttons);
    outer->addWidget(card);
    return holder;
}

// Builds the card for an account working in another store, named from current_brand. Its button
// opens the confirmation in _leaveStore(), so the first press sends nothing.
QWidget *AccountSettingsScreen::buildLeaveStore()
{
    const Json map = _profile ? *_profile : Json();
    QVBoxLayout *column = nullptr;
    QWidget *card = accountCard(&column);
    card->setObjectName(QStringLiteral("AccountStoreCard"));
    column->addWidget(textLabel(QStringLiteral("ปัจจุบันคุณกำลังทำงานที่ร้าน ") +
                                    jsonText(jsonMember(map, "current_brand"), "name"),
                                15, QFont::DemiBold, AppColors::textPrimary));
    QLabel *note = textLabel(QStringLiteral("คุณสามารถออกจากร้านนี้เพื่อสลับกลับไปยังร้านค้าหลักของคุณได้ตลอดเวลา"), 13,
                             QFont::Normal, AppColors::textSecondary);
    note->setWordWrap(true);
    column->addWidget(note);
    auto *leave = new QPushButton(QStringLiteral("ออกจากร้านนี้"));
    leave->setObjectName(QStringLiteral("AccountLeaveStoreButton"));
    leave->setProperty("variant", QStringLiteral("secondary"));
    leave->setMinimumHeight(42);
    connect(leave, &QPushButton::clicked, this, [this] { _leaveStore(); });
    column->addWidget(leave);
    return card;
}

// Brings the widgets in line with the typed name, _saving and the avatar. The pointers start as
// null and are tested here, so a call made before some of the widgets exist skips those.
void AccountSettingsScreen::refresh()
{
    const QString name = _name ? _name->text() : QString();
    if (_headerName)
        _headerName->setText(name.isEmpty() ? QStringLiteral("ผู้ใช้งาน") : name);
    if (_save) {
        _save->setEnabled(!_saving);
        _save->setText(_saving ? QStringLiteral("กำลังบันทึก...") : QStringLiteral("บันทึกการเปลี่ยนแปลง"));
    }
    // Hands over both sources, the locally cached bytes and the profile's URL, and leaves the
    // choice to AvatarView.
    if (_avatar) {
        const QString url = _profile ? jsonText(*_profile, "avatar_url").trimmed() : QString();
        _avatar->setPicture(_avatarBytes, QString(), url);
    }
}

void AccountSettingsScreen::toast(const QString &text, bool error)
{
    if (error)
        AppToast::error(this, text);
    else
        AppToast::success(this, text);
}

// Looks for a cached picture under the stored brand id: first the one inside the cached profile,
// then, if that is absent or decodes to nothing, the avatar cached separately.
QCoro::Task<> AccountSettingsScreen::_loadLocalAvatar()
{
    // The page can be destroyed during a co_await, which would leave `this` dangling. The QPointer
    // turns null in that case, so it is tested after a wait and before a member is touched.
    QPointer<AccountSettingsScreen> self(this);
    try {
        const QString brandId = co_await StorageService::getBrandId();
        const std::optional<CachedProfile> cached = co_await ProfileCacheService::load(brandId);
        if (!self)
            co_return;
        QByteArray bytes = cached ? decodeAvatarBase64(jsonText(*cached, "avatar_base64")) : QByteArray();
        if (bytes.isEmpty())
            bytes = decodeAvatarBase64(co_await ProfileCacheService::loadAvatar(brandId));
        if (!self)
            co_return;
        _avatarBytes = bytes;
        refresh();
    } catch (const std::exception &) {
        // The header keeps its icon.
    }
}

// Validates the form, sends it, then updates the shared map and the local cache, in that order. A
// throw from the request jumps past the map writes, so a refused save leaves the shared profile as
// it was and the page open with the typed text.
QCoro::Task<> AccountSettingsScreen::_saveChanges()
{
    // The flag is raised before the first wait, so a second call made while a request is running
    // returns here and sends nothing.
    if (_saving)
        co_return;
    _saving = true;
    refresh();
    QPointer<AccountSettingsScreen> self(this);
    const QString name = _name->text().trimmed();
    // The phone is kept as typed (an extension, a foreign number, a short service number), only its Thai
    // digits sent as ASCII ones.
    const QString phone = asciiDigits(_phone->text().trimmed());
    // A blank name is not a change the back end keeps: refused here rather than reported as saved.
    if (name.isEmpty()) {
        // The flag is already up at this point, so this early exit has to lower it or the button
        // would stay disabled.
        _saving = false;
        _nameError->setVisible(true);
        _name->setFocus();
        refresh();
        co_return;
    }
    // The picture is not edited on this page. The value from the map is sent back under both key
    // spellings, so the update carries the current one along.
    const Json avatar = _profile ? jsonMember(*_profile, "avatar_url") : Json();
    try {
        const QString brandId = co_await StorageService::getBrandId();
        Json body = Json::object();
        body["action"] = "update";
        body["full_name"] = name.toStdString();
        body["phone"] = phone.toStdString();
        body["avatar_url"] = avatar;
        body["avatarUrl"] = avatar;
        co_await ProfileRequests::patch(std::move(body), QStringLiteral("บันทึกข้อมูลไม่สำเร็จ"));
        if (!self)
            co_return;
        // The map is changed in place so that its other holders see the new name and phone, and
        // the same map is then cached under the brand id read above.
        if (_profile) {
            (*_profile)["full_name"] = name.toStdString();
            (*_profile)["phone"] = phone.toStdString();
            co_await ProfileCacheService::save(brandId, *_profile);
        }
        // Writing the cache was another wait, so the page is tested again. The signal goes out
        // before the page is closed, while its sender is still there.
        if (self) {
            toast(QStringLiteral("บันทึกข้อมูลบัญชีเรียบร้อยแล้ว"), false);
            emit saved();
            // Still saving while the page slides away: a late press sends nothing more.
            closeCurrentPage(this);
            co_return;
        }
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            toast(text, true);
    }
    // Reached after a failure, the success path having returned above: the button is enabled again
    // for another try.
    if (self) {
        _saving = false;
        refresh();
    }
}

// Sends the answer to an invitation, with the save button disabled meanwhile. `action` is taken by
// value because it is read again after the request, when a reference to the caller's temporary
// would be dead.
QCoro::Task<> AccountSettingsScreen::_handleInvitation(QString action)
{
    _saving = true;
    refresh();
    QPointer<AccountSettingsScreen> self(this);
    try {
        Json body{{"action", action.toStdString()}};
        const Json reply = co_await ProfileRequests::patch(std::move(body),
                                                           QStringLiteral("ดำเนินการไม่สำเร็จ"));
        if (!self)
            co_return;
        // When the reply sets requiresRelogin to true, the session is ended instead: the map is
        // left alone and profileChanged() is not sent.
        if (jsonMember(reply, "requiresRelogin") == Json(true)) {
            co_await _forceLogin(QStringLiteral("ตอบรับคำเชิญสำเร็จ กรุณาเข้าสู่ระบบใหม่เพื่อเริ่มใช้งาน"));
            co_return;
        }
        // buildInvitation() hides the section for a null invited_brand, so clearing it here keeps
        // the answered invitation from coming back when a page is built from this map again.
        if (_profile)
            (*_profile)["invited_brand"] = nullptr;
        if (self) {
            if (_invitation)
                _invitation->hide();
            emit profileChanged();
            toast(action == QLatin1String("accept_invitation") ? QStringLiteral("เข้าร่วมร้านค้าเรียบร้อยแล้ว")
                                                               : QStringLiteral("ปฏิเสธคำเชิญแล้ว"),
                  false);
        }
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            toast(text, true);
    }
    if (self) {
        _saving = false;
        refresh();
    }
}

// Asks first, then sends leave_store and goes to the login page. _saving is raised after the
// question, so backing out of the dialog needs no cleanup.
QCoro::Task<> AccountSettingsScreen::_leaveStore()
{
    QPointer<AccountSettingsScreen> self(this);
    const QString store = _profile ? jsonText(jsonMember(*_profile, "current_brand"), "name") : QString();
    ConfirmSpec spec;
    spec.icon = ShellIcons::exitToApp;
    spec.accent = AppColors::warning;
    spec.title = QStringLiteral("ออกจาก ") + (store.isEmpty() ? QStringLiteral("ร้านนี้") : store) + QStringLiteral("?");
    spec.subtitle = QStringLiteral("ยืนยันการออกจากสังกัดร้านค้า");
    spec.body = QStringLiteral("ระบบจะสลับกลับไปยังร้านค้าหลักของคุณ และให้คุณเข้าสู่ระบบใหม่อีกครั้งเพื่อความปลอดภัย");
    spec.confirmText = QStringLiteral("ยืนยันออกจากร้าน");
    // The order of the operands matters: the dialog is awaited first and the page tested after it,
    // since the page may have gone while the dialog was open. Either a no or a vanished page ends
    // here with nothing sent.
    if (!co_await confirmDialog(this, spec) || !self)
        co_return;
    _saving = true;
    refresh();
    try {
        Json body{{"action", "leave_store"}};
        co_await ProfileRequests::patch(std::move(body), QStringLiteral("ออกจากร้านไม่สำเร็จ"));
        if (!self)
            co_return;
        // Awaited inside the try block, so a throw from the login step is reported by the same
        // handler as a failed request.
        co_await _forceLogin(QStringLiteral("ออกจากร้านแล้ว กรุณาเข้าสู่ระบบใหม่"));
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            toast(text, true);
    }
    if (self) {
        _saving = false;
        refresh();
    }
}

// Shared by leaving a store and by invitation answers that need a new login. The message is taken
// by value because it is used after the wait.
QCoro::Task<> AccountSettingsScreen::_forceLogin(QString message)
{
    QPointer<AccountSettingsScreen> self(this);
    co_await AccountActions::_forceLogin();
    if (!self)
        co_return;
    // The toast comes after the login page and is given no widget, so it is not tied to this
    // screen, which is being left.
    SignOut::showLoginPage();
    AppToast::success(nullptr, message);
}

// The copied text is repeated in the toast, so the user can see what is now on the clipboard.
void AccountSettingsScreen::_copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    AppToast::show(this, QStringLiteral("คัดลอก ") + QStringLiteral("Brand ID") + QStringLiteral(" แล้ว: ") + text,
                   ToastOptions{true, std::nullopt, ShellIcons::contentCopy});
}

} // namespace app
