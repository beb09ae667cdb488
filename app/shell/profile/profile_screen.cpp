/*
 * Shows the signed-in user's card and settings tiles, and runs the actions behind them: changing
 * the picture, answering an invitation, leaving a store and signing out. The state lives in a few
 * members (_profile, _avatarBytes, _uploading, _loading, _notifications), and refresh rebuilds the
 * whole body from them, so a change is made by setting the members first and calling refresh
 * after. _load fills them from the cache, then from the back end, and the actions that change the
 * profile on the server end in another _load or in a new login. The work runs in coroutines that
 * can outlive the widget, so they hold a QPointer and test it after an await before touching
 * members.
 */
#include "app/shell/profile/profile_screen.h"
#include "app/store/staff_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_toast.h"
#include "app/kit/crop/avatar_crop_dialog.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/session/api_service.h"
#include "app/session/profile_cache_service.h"
#include "app/session/storage_service.h"
#include "app/shell/avatar_url.h"
#include "app/shell/avatar_view.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/shell/help_support_screen.h"
#include "app/shell/profile/account_actions.h"
#include "app/shell/profile/account_page_parts.h"
#include "app/shell/profile/account_settings_screen.h"
#include "app/shell/profile/privacy_security_screen.h"
#include "app/shell/profile/profile_requests.h"
#include "app/shell/shell_icons.h"
#include "app/shell/sign_out.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Handed to signOutHere as its time limit when the user logs out from this screen.
constexpr std::chrono::seconds kLogoutTimeout{4};

// The green card behind the user's picture and name.
class GradientCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs corner to corner, so its angle follows the card's proportions as the
        // card is resized.
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, AppColors::brand);
        fill.setColorAt(1, AppColors::brandDeep);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), AppMetrics::radiusLarge, AppMetrics::radiusLarge);
        painter.setBrush(AppColors::withAlpha(AppColors::surface, 0.08));
        painter.setClipRect(rect());
        // The faint circle is centred near the top right corner and reaches past both edges: at a
        // width of 600 its centre is x 560 and its right side 670, so only part of it shows.
        painter.drawEllipse(QPointF(width() - 40, 10), 110, 110);
    }
};

// The picture of the card: tappable, with a camera badge, a spinner while uploading.
class AvatarButton : public QAbstractButton {
public:
    explicit AvatarButton(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        // The picture takes 60 by 60 from (0, 2); the extra width leaves room for the badge, which
        // spans x 44 to 66 and y 42 to 64. Changing one of these sizes means changing the offsets
        // in paintEvent too.
        setFixedSize(68, 64);
        setCursor(Qt::PointingHandCursor);
        view = new AvatarView(60, true, this);
        view->setObjectName(QStringLiteral("ProfileAvatar"));
        view->setPlaceholderColours(AppColors::textOnBrand, AppColors::brandDeep);
        // Without this the child view would take the mouse presses and the button would not emit
        // clicked.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->move(0, 2);
    }
    AvatarView *view;
    bool uploading = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (uploading) {
            painter.setBrush(AppColors::withAlpha(AppColors::shadow, 0.45));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(0, 2, 60, 60));
            painter.setPen(QPen(AppColors::textOnBrand, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, so this is a three-quarter circle.
            // It starts at a fixed angle and no timer turns it.
            painter.drawArc(QRectF(20, 22, 20, 20), 0, 270 * 16);
        }
        const QRectF badge(44, 42, 22, 22);
        painter.setPen(QPen(AppColors::surface, 2));
        painter.setBrush(AppColors::brandDeep);
        painter.drawEllipse(badge);
        painter.setPen(AppColors::textOnBrand);
        painter.setFont(AppFonts::icon(13));
        painter.drawText(badge, Qt::AlignCenter, theme::iconText(ShellIcons::cameraAlt));
    }
};

} // namespace

bool ProfileScreen::showsLeaveStore(const Json &profile)
{
    // Both conditions are needed: the user has a store of their own and is now working in a
    // different one. With own_brand_id 3 and brand_id 7 the tile shows; with 3 and 3 it does not.
    return jsonMember(profile, "own_brand").is_object() &&
           jsonText(profile, "brand_id") != jsonText(profile, "own_brand_id");
}

QString ProfileScreen::roleBadgeText(const Json &profile)
{
    const QString role = jsonText(profile, "role");
    // A role of "owner" gives "PLATTERA OWNER"; a profile without a role gives "PLATTERA FREE
    // USER".
    return QStringLiteral("PLATTERA ") + (role.isEmpty() ? QStringLiteral("FREE USER") : role.toUpper());
}

ProfileScreen::ProfileScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    // The order of insertion matters: refresh picks index 0 for the loader and index 1 for the
    // page.
    _stack = new QStackedWidget;
    auto *loader = new QWidget;
    auto *centre = new QVBoxLayout(loader);
    auto *loading = new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera"));
    loading->setObjectName(QStringLiteral("ProfileLoading"));
    centre->addWidget(loading, 0, Qt::AlignCenter);
    _stack->addWidget(loader);

    _page = new AccountPage(QStringLiteral("โปรไฟล์และการตั้งค่า"), kMaxWidth);
    // Going back pops only when this screen sits inside the navigator's current page. Shown any
    // other way, there is nothing of its own to pop, so the button opens the drawer instead.
    _page->setOnBack([this] {
        Navigator *navigator = Navigator::root();
        if (navigator && navigator->canPop() && navigator->currentPage() && navigator->currentPage()->isAncestorOf(this))
            navigator->pop();
        else
            AppSidebar::openDrawer(this, QStringLiteral("profile"));
    });
    _stack->addWidget(_page);
    // Loads are not kept apart: a pull during a load starts another, and the later one wins.
    new PullToRefresh(_page->scrollArea(), [this] { return _load(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
    // The first refresh builds a body from empty state, so the page is complete before either load
    // answers. The two loads are then started without being awaited and may finish in either
    // order.
    refresh();
    _loadSettings();
    _load();
}

void ProfileScreen::_message(const QString &text, bool error)
{
    if (error)
        AppToast::error(this, text);
    else
        AppToast::success(this, text);
}

void ProfileScreen::refresh()
{
    // The body is rebuilt even while the loader is in front, so switching to the page needs no
    // further work.
    _stack->setCurrentIndex(_loading ? 0 : 1);
    if (_body) {
        // Deletion is deferred because refresh can be reached from a handler of a widget inside
        // the old body, which must survive until that handler returns. Hiding it at once keeps the
        // old and new bodies from showing together.
        _body->hide();
        _body->deleteLater();
    }
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("ProfileBody"));
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceM);
    column->addWidget(buildCard());
    column->addWidget(buildTiles());
    // Index 0 keeps the body ahead of whatever else the page's content layout holds, including the
    // old body still waiting to be deleted.
    _page->content()->insertWidget(0, _body);
}

QWidget *ProfileScreen::buildCard()
{
    // Before the first profile arrives this is a null value, and the texts below fall back to
    // their placeholders.
    const Json profile = _profile ? *_profile : Json();
    auto *card = new GradientCard;
    card->setObjectName(QStringLiteral("ProfileCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(16);
    auto *avatar = new AvatarButton;
    avatar->setObjectName(QStringLiteral("ProfileAvatarButton"));
    avatar->uploading = _uploading;
    // A disabled button emits no clicks, so a second picture cannot be started from here during an
    // upload.
    avatar->setEnabled(!_uploading);
    // Bytes held in memory win over the copy inside the profile, so a newly cropped picture shows
    // before the server knows of it.
    QByteArray bytes = _avatarBytes;
    if (bytes.isEmpty())
        bytes = decodeAvatarBase64(jsonText(profile, "avatar_base64"));
    // While uploading, the bytes and the address are both left empty; the refresh that follows the
    // upload brings the picture back.
    avatar->view->setPicture(_uploading ? QByteArray() : bytes, jsonText(profile, "local_avatar_path"),
                             _uploading ? QString() : resolveAvatarUrl(profile, ApiService::baseUrl()));
    // This pointer goes stale with the old body, so each rebuild has to set it again.
    _avatar = avatar->view;
    connect(avatar, &QAbstractButton::clicked, this, [this] { _pickAvatar(); });
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString fullName = jsonText(profile, "full_name");
    QLabel *name = textLabel(fullName.isEmpty() ? QStringLiteral("ผู้ใช้งาน") : fullName, 20, QFont::Bold,
                             AppColors::textOnBrand);
    name->setObjectName(QStringLiteral("ProfileName"));
    texts->addWidget(name);
    const QString email = jsonText(profile, "email");
    // An empty email reads as "loading", which also covers the time before any profile is there.
    QLabel *mail = textLabel(email.isEmpty() ? QStringLiteral("กำลังโหลด...") : email, 13, QFont::Normal,
                             AppColors::withAlpha(AppColors::textOnBrand, 0.9));
    mail->setObjectName(QStringLiteral("ProfileEmail"));
    texts->addWidget(mail);
    QLabel *badge = accountBadge(roleBadgeText(profile), AppColors::textOnBrand,
                                 AppColors::withAlpha(AppColors::surface, 0.22));
    badge->setObjectName(QStringLiteral("ProfileRoleBadge"));
    texts->addSpacing(4);
    texts->addWidget(badge);
    row->addLayout(texts, 1);
    return card;
}

QWidget *ProfileScreen::buildTiles()
{
    const Json profile = _profile ? *_profile : Json();
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceS);
    QLabel *section = textLabel(QStringLiteral("การตั้งค่า"), 15, QFont::DemiBold, AppColors::textPrimary);
    section->setContentsMargins(4, 8, 0, 0);
    column->addWidget(section);

    QVBoxLayout *tiles = nullptr;
    QWidget *card = accountCard(&tiles);
    tiles->setSpacing(2);
    // Creates a tile, connects its tap and appends it, so the order of the calls below is the
    // order on screen. It captures locals by reference and must not be kept beyond this function;
    // the onTap handlers are copied into the connections and may capture only what outlives it.
    const auto add = [&](const char *name, char16_t icon, const QColor &tint, const QString &title,
                         const QString &subtitle, QWidget *trailing, auto onTap) {
        auto *tile = new SettingTile(icon, AppColors::withAlpha(tint, 0.12), tint, title, subtitle, trailing);
        tile->setObjectName(QLatin1String(name));
        connect(tile, &QAbstractButton::clicked, this, onTap);
        tiles->addWidget(tile);
        return tile;
    };
    add("AccountSettingsTile", ShellIcons::manageAccounts, AppColors::brandDeep, QStringLiteral("ตั้งค่าบัญชี"),
        QStringLiteral("ชื่อที่แสดงและข้อมูลเข้าสู่ระบบ"), nullptr, [this] { openAccountSettings(); });
    add("PrivacyTile", ShellIcons::security, AppColors::info,
        QStringLiteral("ความเป็นส่วนตัวและความปลอดภัย (Delete Account)"),
        QStringLiteral("ข้อมูลส่วนตัวและความปลอดภัย ขอลบข้อมูลบัญชี"), nullptr, [this] { openPrivacy(); });

    auto *language = new QWidget;
    auto *chip = new QHBoxLayout(language);
    chip->setContentsMargins(10, 4, 12, 4);
    chip->setSpacing(4);
    chip->addWidget(new IconLabel(ShellIcons::lock, 14, AppColors::textSecondary));
    chip->addWidget(textLabel(QStringLiteral("ไทย"), 13, QFont::DemiBold, AppColors::textSecondary));
    language->setObjectName(QStringLiteral("LanguageChip"));
    language->setAttribute(Qt::WA_StyledBackground);
    language->setStyleSheet(QStringLiteral("#LanguageChip { background: %1; border-radius: 12px; }")
                                .arg(AppColors::surfaceMuted.name()));
    // The chip is only a label; letting presses through makes a tap on it count as a tap on the
    // tile.
    language->setAttribute(Qt::WA_TransparentForMouseEvents);
    add("LanguageTile", ShellIcons::language, AppColors::indigo, QStringLiteral("ภาษา"),
        QStringLiteral("ภาษาหลักของระบบ"), language,
        [this] { _message(QStringLiteral("ระบบรองรับเฉพาะภาษาไทยในขณะนี้")); });

    auto *toggle = new QCheckBox;
    toggle->setObjectName(QStringLiteral("NotificationSwitch"));
    // The state is set before the signal is connected. The other way round, a rebuild with
    // notifications on would call _toggleNotification, writing the preference and showing a toast
    // nobody asked for.
    toggle->setChecked(_notifications);
    toggle->setCursor(Qt::PointingHandCursor);
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { _toggleNotification(on); });
    // A tap elsewhere on the tile flips the switch, and the switch's own toggled signal does the
    // work. Both ways of tapping therefore reach _toggleNotification once.
    QAbstractButton *notify = add("NotificationTile", ShellIcons::notifications, AppColors::warning,
                                  QStringLiteral("การแจ้งเตือน"), QStringLiteral("เตือนรายการและเป้าหมายที่กำหนดไว้"),
                                  toggle, [toggle] { toggle->toggle(); });
    Q_UNUSED(notify);

    add("HelpTile", icons::helpOutline, AppColors::emerald, QStringLiteral("ความช่วยเหลือและการสนับสนุน"),
        QStringLiteral("คำถามที่พบบ่อยและการติดต่อ"), nullptr, [this] {
            if (Navigator *navigator = Navigator::root())
                navigator->push(new HelpSupportScreen);
        });
    // The list is rebuilt on refresh, so this tile appears or goes away as soon as a load brings a
    // changed store.
    if (showsLeaveStore(profile)) {
        add("LeaveStoreTile", ShellIcons::exitToApp, AppColors::warning,
            QStringLiteral("ออกจากร้าน ") + jsonText(jsonMember(profile, "current_brand"), "name"),
            QStringLiteral("สลับกลับไปยังร้านของคุณ"), nullptr, [this] { _leaveStore(); });
    }
    column->addWidget(card);

    auto *logout = new QPushButton(QStringLiteral("ออกจากระบบ"));
    logout->setObjectName(QStringLiteral("ProfileLogoutButton"));
    logout->setProperty("variant", QStringLiteral("danger"));
    logout->setMinimumHeight(48);
    logout->setCursor(Qt::PointingHandCursor);
    connect(logout, &QPushButton::clicked, this, [this] { _logout(); });
    column->addSpacing(AppMetrics::spaceS);
    column->addWidget(logout);
    return holder;
}

void ProfileScreen::openAccountSettings()
{
    Navigator *navigator = Navigator::root();
    if (!navigator)
        return;
    // The screen gets the shared pointer, not a copy, so edits it makes to the map are visible
    // here once profileChanged triggers a refresh.
    auto *screen = new AccountSettingsScreen(_profile);
    QPointer<ProfileScreen> self(this);
    // saved fetches the profile again from the back end, while profileChanged below only redraws
    // what is already in memory.
    connect(screen, &AccountSettingsScreen::saved, this, [self] {
        if (self)
            self->_load();
    });
    connect(screen, &AccountSettingsScreen::profileChanged, this, [self] {
        if (self)
            self->refresh();
    });
    navigator->push(screen);
}

void ProfileScreen::openPrivacy()
{
    // Unlike the account settings, this screen receives its own copy, so later changes to _profile
    // do not reach it.
    if (Navigator *navigator = Navigator::root())
        navigator->push(new PrivacySecurityScreen(_profile ? *_profile : Json()));
}

QCoro::Task<> ProfileScreen::_loadSettings()
{
    // The user can leave while a read is pending. The QPointer turns null when the widget is
    // destroyed, which is why it is tested after the awaits and before any member is used.
    QPointer<ProfileScreen> self(this);
    try {
        const QString brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return;
        const QByteArray stored = decodeAvatarBase64(co_await ProfileCacheService::loadAvatar(brandId));
        if (!self)
            co_return;
        // Notifications count as on until the user has stored a choice.
        _notifications = PreferencesStore::instance().getBool(kNotificationsKey).value_or(true);
        // An empty result is ignored, so it cannot wipe a picture that _load has meanwhile put
        // there.
        if (!stored.isEmpty())
            _avatarBytes = stored;
        refresh();
    } catch (const std::exception &) {
        // The switch and the picture keep what they show.
    }
}

QCoro::Task<> ProfileScreen::_load()
{
    // Runs in two stages: the cached profile is shown first if there is one, then the back end's
    // answer replaces it. If the second stage fails, the cached page stays up and a toast gives
    // the reason.
    QPointer<ProfileScreen> self(this);
    try {
        const QString brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return;
        _brandId = brandId;
        if (_avatarBytes.isEmpty()) {
            const QByteArray stored = decodeAvatarBase64(co_await ProfileCacheService::loadAvatar(brandId));
            if (!self)
                co_return;
            // Tested again because _loadSettings or a picture change may have filled the bytes
            // during the await, and theirs must not be overwritten.
            if (_avatarBytes.isEmpty())
                _avatarBytes = stored;
        }
        const std::optional<CachedProfile> cached = co_await ProfileCacheService::load(brandId);
        if (!self)
            co_return;
        if (cached) {
            _name = jsonText(*cached, "full_name");
            _phone = jsonText(*cached, "phone");
            if (_avatarBytes.isEmpty())
                _avatarBytes = decodeAvatarBase64(jsonText(*cached, "avatar_base64"));
            _profile = std::make_shared<Json>(*cached);
            // Clearing the flag here lifts the loader without waiting for the network.
            _loading = false;
            refresh();
        }

        const HttpResponse response = co_await ProfileRequests::getProfile();
        if (!self)
            co_return;
        const Json reply = ProfileRequests::replyObject(response);
        // Stricter than ProfileRequests::succeeded: only status 200 is accepted, so a 204 is
        // treated as a failure even though it is below 300.
        if (response.statusCode != 200 || jsonMember(reply, "success") != Json(true))
            throw ProfileFailure(ProfileRequests::errorText(reply, QStringLiteral("โหลดโปรไฟล์ไม่สำเร็จ")));
        Json fetched = jsonMember(reply, "profile");
        if (!fetched.is_object())
            throw ProfileFailure(ProfileRequests::errorText(reply, QStringLiteral("โหลดโปรไฟล์ไม่สำเร็จ")));

        // The local picture is kept if the server has one, or if an upload is running, since the
        // server may not have the new address yet. The bytes are put into the fetched profile so
        // that the cache saved below includes them.
        if (!resolveAvatarUrl(fetched, ApiService::baseUrl()).isEmpty() || _uploading) {
            if (!_avatarBytes.isEmpty())
                fetched["avatar_base64"] = _avatarBytes.toBase64().toStdString();
        } else {
            // The server has no picture, so the local one is dropped from memory, the profile, the
            // preference and the avatar cache. Leaving one of these behind could bring the old
            // picture back on a later load.
            _avatarBytes.clear();
            fetched["avatar_url"] = nullptr;
            fetched["avatar_base64"] = nullptr;
            fetched["local_avatar_path"] = nullptr;
            PreferencesStore::instance().remove(kAvatarPreference);
            co_await ProfileCacheService::saveAvatar(brandId, QString());
            if (!self)
                co_return;
        }
        // What is displayed is the result of the save, whereas the name and phone kept for later
        // updates come from the server's own reply.
        const CachedProfile merged = co_await ProfileCacheService::save(brandId, fetched);
        if (!self)
            co_return;
        _name = jsonText(fetched, "full_name");
        _phone = jsonText(fetched, "phone");
        if (_profile)
            *_profile = merged; // the same map the pushed screens hold
        else
            _profile = std::make_shared<Json>(merged);
        const bool invited = !jsonMember(fetched, "invited_brand").is_null();
        _loading = false;
        refresh();
        // The flag limits the dialog to once for the life of this screen, so pulling to refresh
        // does not ask again.
        if (invited && !_invitationShown) {
            _invitationShown = true;
            // The zero timer opens the dialog from the event loop, after this coroutine has moved
            // on, instead of inside the load. With this as context, the call is dropped if the
            // screen is destroyed first.
            QTimer::singleShot(0, this, [this] { _showInvitationDialog(); });
        }
    } catch (...) {
        // std::current_exception gives the exception only inside the handler, so the text is taken
        // here. The toast is skipped if the screen has gone.
        const QString text = failureText(std::current_exception());
        if (self)
            _message(text, true);
    }
    // Reached with _loading still set when there was no cache and the request failed. Without this
    // step the loader would stay up for good.
    if (self && _loading) {
        _loading = false;
        refresh();
    }
}

QCoro::Task<> ProfileScreen::_pickAvatar()
{
    if (_uploading)
        co_return;
    QPointer<ProfileScreen> self(this);
    const std::optional<PickedImage> picked = co_await pickImage(1600, 95);
    // Cancelling the picker, or the crop dialog below, ends the change quietly with nothing stored
    // or sent.
    if (!picked || !self)
        co_return;
    const std::optional<QByteArray> cropped = co_await showAvatarCropDialog(this, picked->bytes);
    if (!cropped || !self)
        co_return;
    co_await _changeAvatar(*cropped);
}

QCoro::Task<> ProfileScreen::_changeAvatar(QByteArray cropped)
{
    QPointer<ProfileScreen> self(this);
    try {
        const QString text = QString::fromLatin1(cropped.toBase64());
        const QString brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return;
        // The picture is stored on the device and shown before the upload starts, so the user sees
        // progress at once. Upload, profile update and reload then follow in that order, because
        // the update needs the address the upload returns.
        co_await ProfileCacheService::saveAvatar(brandId, text);
        if (!self)
            co_return;
        PreferencesStore::instance().setString(kAvatarPreference, text);
        _avatarBytes = cropped;
        _uploading = true;
        refresh();

        // A brand id of "12" uploads into the folder "12"; without a brand the shared folder
        // "avatars" is used.
        const QString folder = brandId.isEmpty() ? QStringLiteral("avatars") : brandId;
        const QString fileName =
            QStringLiteral("avatar_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch()); // the back end expects .jpg
        const QString url = co_await ProfileRequests::upload(cropped, fileName, folder);
        if (!self)
            co_return;
        Json body = Json::object();
        body["action"] = "update";
        // _name and _phone are what the last _load stored; the update repeats them beside the new
        // address.
        body["full_name"] = _name.toStdString();
        body["phone"] = _phone.toStdString();
        body["avatar_url"] = url.toStdString();
        body["avatarUrl"] = url.toStdString();
        co_await ProfileRequests::patch(std::move(body), QStringLiteral("ทำรายการไม่สำเร็จ"));
        if (!self)
            co_return;
        // The map is changed in place so that screens holding the same pointer see the new
        // picture. Both spellings of the address are set, matching the request body.
        if (_profile) {
            (*_profile)["avatar_url"] = url.toStdString();
            (*_profile)["avatarUrl"] = url.toStdString();
            (*_profile)["avatar_base64"] = text.toStdString();
            co_await ProfileCacheService::save(brandId, *_profile);
            if (!self)
                co_return;
        }
        _message(QStringLiteral("เปลี่ยนรูปโปรไฟล์เรียบร้อยแล้ว"));
        // Cleared before the reload: its refresh would otherwise draw the card as still uploading,
        // and _load treats the flag as a reason to keep the local picture.
        _uploading = false;
        co_await _load();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            _message(text, true);
    }
    // Still set only when something above failed; the refresh removes the spinner and enables the
    // button again.
    if (self && _uploading) {
        _uploading = false;
        refresh();
    }
}

QCoro::Task<> ProfileScreen::_showInvitationDialog()
{
    QPointer<ProfileScreen> self(this);
    const Json profile = _profile ? *_profile : Json();
    const QString store = jsonText(jsonMember(profile, "invited_brand"), "name");
    // The role by the Thai name the owner chose it under, not the back end's code.
    const QString role = store::inviteRoleLabel(jsonText(profile, "invited_role").trimmed().toLower());
    // The texts are captured by value and the handlers inside use only the dialog, so the builder
    // does not depend on this screen's members.
    const auto build = [store, role]() -> QWidget * {
        auto *dialog = new QWidget;
        dialog->setObjectName(QStringLiteral("InvitationDialog"));
        dialog->setAutoFillBackground(true);
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, AppColors::surface);
        dialog->setPalette(palette);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 20, 20, 20);
        column->setSpacing(14);
        auto *head = new QHBoxLayout;
        auto *icon = new IconLabel(ShellIcons::groupAdd, 24, AppColors::brandDeep);
        icon->setTile(AppColors::brandLight, 46, 14);
        head->addWidget(icon);
        head->addWidget(textLabel(QStringLiteral("คำเชิญร่วมงานใหม่!"), 18, QFont::Bold, AppColors::textPrimary), 1);
        auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surfaceMuted, 34);
        close->setObjectName(QStringLiteral("InvitationClose"));
        QObject::connect(close, &QAbstractButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog); });
        head->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(head);
        auto *body = new QLabel;
        body->setObjectName(QStringLiteral("InvitationText"));
        body->setWordWrap(true);
        body->setTextFormat(Qt::RichText);
        body->setFont(AppFonts::ui(15));
        // The label renders rich text, so both names are escaped: a store called "A<b>" shows
        // literally instead of turning into markup. The three-argument arg replaces all places in
        // one pass, so a "%2" inside a store name is left alone.
        body->setText(QStringLiteral("คุณได้รับคำเชิญให้เข้าร่วมกับร้าน<br><b>%1</b><br>ในตำแหน่ง <b style=\"color:%2\">%3</b>")
                          .arg(store.toHtmlEscaped(), AppColors::brandDeep.name(), role.toHtmlEscaped()));
        body->setAlignment(Qt::AlignCenter);
        column->addWidget(body);
        auto *buttons = new QHBoxLayout;
        auto *reject = new QPushButton(QStringLiteral("ปฏิเสธ"));
        reject->setObjectName(QStringLiteral("InvitationReject"));
        reject->setProperty("variant", QStringLiteral("secondary"));
        auto *accept = new QPushButton(QStringLiteral("ยอมรับคำเชิญ"));
        accept->setObjectName(QStringLiteral("InvitationAccept"));
        accept->setDefault(true);
        for (QPushButton *button : {reject, accept}) {
            button->setMinimumHeight(44);
            buttons->addWidget(button, 1);
        }
        // The popped texts are not just labels: _invitation sends them unchanged as the request's
        // action, so they must match what the back end expects.
        QObject::connect(reject, &QPushButton::clicked, dialog,
                         [dialog] { ResponsiveModal::pop(dialog, "reject_invitation"); });
        QObject::connect(accept, &QPushButton::clicked, dialog,
                         [dialog] { ResponsiveModal::pop(dialog, "accept_invitation"); });
        column->addLayout(buttons);
        return dialog;
    };
    ResponsiveModalOptions options;
    // A tap outside does not close the dialog, so the invitation is not dismissed by accident.
    options.barrierDismissible = false;
    const Json answer = co_await showResponsiveModal(build, this, 440, options);
    // The close button pops without a value, so the answer is not a string and no request is sent.
    // The invitation stays unanswered on the server.
    if (!self || !answer.is_string())
        co_return;
    co_await _invitation(QString::fromStdString(answer.get<std::string>()));
}

QCoro::Task<> ProfileScreen::_invitation(QString action)
{
    QPointer<ProfileScreen> self(this);
    try {
        Json body{{"action", action.toStdString()}};
        const Json reply = co_await ProfileRequests::patch(std::move(body),
                                                           QStringLiteral("ทำรายการไม่สำเร็จ"));
        if (!self)
            co_return;
        // Joining another store can make the current session unusable; the back end says so with
        // this flag, and the user is sent to log in instead of having the profile reloaded.
        if (jsonMember(reply, "requiresRelogin") == Json(true)) {
            co_await _forceLogin(QStringLiteral("เข้าร่วมร้านสำเร็จ กรุณาเข้าสู่ระบบใหม่เพื่อโหลดข้อมูลร้านค้า"));
            co_return;
        }
        _message(action == QLatin1String("reject_invitation") ? QStringLiteral("ปฏิเสธคำเชิญแล้ว")
                                                               : QStringLiteral("ทำรายการสำเร็จ"));
        co_await _load();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            _message(text, true);
    }
}

QCoro::Task<> ProfileScreen::_leaveStore()
{
    QPointer<ProfileScreen> self(this);
    ConfirmSpec spec;
    spec.icon = ShellIcons::exitToApp;
    spec.accent = AppColors::warning;
    spec.title = QStringLiteral("ออกจากร้านนี้?");
    spec.subtitle = QStringLiteral("ยืนยันการออกจากสังกัดร้านค้า");
    spec.body = QStringLiteral("แอปจะล้างข้อมูลออฟไลน์ทั้งหมด แล้วให้คุณเข้าสู่ระบบใหม่เพื่อความปลอดภัย");
    spec.confirmText = QStringLiteral("ออกจากร้าน");
    // The screen may be destroyed while the dialog is open, so even a confirmed answer is followed
    // by the check before anything is sent.
    if (!co_await confirmDialog(this, spec) || !self)
        co_return;
    try {
        Json body{{"action", "leave_store"}};
        // The server is asked first. If it refuses, patch throws and the forced login below is not
        // reached, so the user stays signed in with a toast.
        co_await ProfileRequests::patch(std::move(body), QStringLiteral("ทำรายการไม่สำเร็จ"));
        if (!self)
            co_return;
        co_await _forceLogin(QStringLiteral("ออกจากร้านแล้ว กรุณาเข้าสู่ระบบใหม่"));
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (self)
            _message(text, true);
    }
}

QCoro::Task<> ProfileScreen::_forceLogin(QString message)
{
    QPointer<ProfileScreen> self(this);
    // The account step has to finish before the login page is shown; both the invitation and the
    // leave-store path end here.
    co_await AccountActions::_forceLogin();
    if (!self)
        co_return;
    SignOut::showLoginPage();
    // The toast is given no parent from this screen, and message is a by-value parameter held in
    // the coroutine's frame, so nothing after showLoginPage relies on the widget.
    AppToast::success(nullptr, message);
}

QCoro::Task<> ProfileScreen::_logout()
{
    QPointer<ProfileScreen> self(this);
    ConfirmSpec spec;
    spec.icon = ShellIcons::logout;
    spec.accent = AppColors::error;
    spec.title = QStringLiteral("ออกจากระบบ?");
    spec.subtitle = QStringLiteral("ยืนยันการออกจากระบบบัญชี");
    spec.body = QStringLiteral("คุณต้องการออกจากระบบบัญชีนี้ใช่หรือไม่?");
    spec.confirmText = QStringLiteral("ยืนยันออกจากระบบ");
    if (!co_await confirmDialog(this, spec) || !self)
        co_return;
    // The login page is opened only after this returns, with the wait limited by the timeout
    // passed in.
    co_await SignOut::signOutHere(kLogoutTimeout);
    if (self)
        SignOut::showLoginPage();
}

void ProfileScreen::_toggleNotification(bool value)
{
    // The member is kept in step with the stored preference because refresh builds a new switch
    // from it. No refresh is needed here, as the switch that sent the signal already shows the
    // value.
    _notifications = value;
    PreferencesStore::instance().setBool(kNotificationsKey, value);
    _message(value ? QStringLiteral("เปิดการแจ้งเตือนแล้ว") : QStringLiteral("ปิดการแจ้งเตือนแล้ว"));
}

} // namespace app
