/*
 * Shows a store's staff and open invitations as cards and lets the user invite or remove people.
 * The screen's list comes from a GET on the staff endpoint; inviting and searching POST to it and
 * removing sends a DELETE, and after a successful invitation or removal the list is fetched again
 * instead of being edited in place. The dialog first searches for an account, then invites the one
 * it found, and hands true back to the screen that opened it. Failed requests are thrown as
 * exceptions and caught in the coroutine the user started, which shows them as a toast. Either
 * widget can be destroyed while a request is pending, so the coroutines hold a QPointer to it and
 * test that before using members again.
 */
#include "app/store/staff_management_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/store/staff_rules.h"
#include "app/store/store_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;
using pos::posButton;
using pos::PosButtonKind;

namespace {

// The background needs the HexArgb form because a plain QColor::name() yields only #rrggbb and
// would drop the 12% alpha, leaving text and background in the same solid colour.
QLabel *chip(const QString &text, const QColor &tint)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;font-size:11px;"
                                        "font-weight:600;")
                             .arg(AppColors::withAlpha(tint, 0.12).name(QColor::HexArgb), tint.name()));
    return label;
}

// Without a picture address, a person icon at half the size stands in: for 44 the icon is 22
// inside a 44 by 44 box, so rows line up with or without a picture.
QWidget *avatar(const QString &url, int size)
{
    if (url.isEmpty()) {
        auto *icon = new IconLabel(theme::MaterialIcons::person, size / 2, AppColors::textMuted);
        icon->setTile(AppColors::divider, size, size / 2);
        icon->setFixedSize(size, size);
        return icon;
    }
    return productPicture(url, size);
}

// Builds one row of the list. The active flag picks the state chip and the tooltip of the remove
// button; what removal does is left to the callback, so the card needs no access to the screen.
QWidget *memberCard(const Json &member, bool active, std::function<void()> onRemove)
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("StaffCard"));
    card->setShadowEnabled(false);
    card->setRadius(14);
    card->setBorderColour(AppColors::border);
    card->setPadding(QMargins(12, 10, 12, 10));
    auto *row = new QHBoxLayout(card);
    row->setSpacing(12);
    row->addWidget(avatar(jsonText(member, "avatar_url"), 44));
    auto *text = new QVBoxLayout;
    // The title falls back from full name to email to a generic word for an employee, so a member
    // with neither still gets a readable row.
    QString title = jsonText(member, "full_name");
    if (title.isEmpty())
        title = jsonText(member, "email");
    if (title.isEmpty())
        title = QStringLiteral("พนักงาน");
    QLabel *name = textLabel(title, 15, QFont::DemiBold, AppColors::textPrimary);
    name->setObjectName(QStringLiteral("StaffName"));
    text->addWidget(name);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    chips->addWidget(chip(staffRoleLabel(staffRoleOf(member)), AppColors::info));
    QLabel *state = active ? chip(QStringLiteral("✓ ใช้งานอยู่"), AppColors::success)
                           : chip(QStringLiteral("⏱ รอตอบรับ"), AppColors::warning);
    state->setObjectName(QStringLiteral("StaffState"));
    chips->addWidget(state);
    chips->addStretch(1);
    text->addLayout(chips);
    // Stretch 1 gives the text column the spare width, which keeps the remove button at the right
    // edge.
    row->addLayout(text, 1);
    auto *remove = new QPushButton(QString(QChar(StoreIcons::deleteOutline)));
    remove->setObjectName(QStringLiteral("StaffRemove"));
    takesNoKeyboard(remove);
    remove->setToolTip(active ? QStringLiteral("นำออกจากร้าน") : QStringLiteral("ยกเลิกคำเชิญ"));
    remove->setFixedSize(40, 40);
    remove->setStyleSheet(QStringLiteral("QPushButton{font-family:'Material Icons';font-size:20px;border:none;"
                                         "border-radius:12px;background:%1;color:%2;padding:0;min-height:40px;max-height:40px;}")
                              .arg(AppColors::withAlpha(AppColors::error, 0.08).name(QColor::HexArgb),
                                   AppColors::error.name()));
    // With the card as context object, the connection ends when render() discards the card. The
    // callback is moved into the lambda, so it lives as long as the connection.
    QObject::connect(remove, &QPushButton::clicked, card, [onRemove = std::move(onRemove)] { onRemove(); });
    row->addWidget(remove);
    return card;
}

} // namespace

StaffManagementScreen::StaffManagementScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("จัดการพนักงาน"), QStringLiteral("จัดการสิทธิ์และข้อมูลพนักงาน"), StoreIcons::group,
                     QStringLiteral("settings"), parent)
{
    setObjectName(QStringLiteral("StaffManagementScreen"));
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    QVBoxLayout *rows = nullptr;
    QScrollArea *scroll = scrollColumn(rows, 10);
    scroll->setObjectName(QStringLiteral("StaffList"));
    // render() fills this layout, so it has to be set before the first _load() starts.
    _list = rows;
    column->addWidget(scroll, 1);
    (new PullToRefresh(scroll, [this] { return _load(); }))->setBusy([this] { return _loading; });
    addFloatingButton([this] { _inviteDialog(); })->setToolTip(QStringLiteral("เชิญพนักงาน"));
    // Comes before _load() because a QCoro task runs at once up to its first suspension. In the
    // opposite order, a load that finished without suspending would have its content or failure
    // view replaced by the loading view.
    showLoading();
    _load();
}

// Sends one staff action and returns the reply body. It is called without a screen object, by the
// dialog too, so it touches no members and callers guard their own lifetime. Success is judged by
// staffActionDone() from status and body together; anything else becomes an InventoryError with
// the reply's message or a general fallback.
QCoro::Task<Json> StaffManagementScreen::_post(Json body)
{
    const std::optional<QString> token = co_await inventoryToken();
    const InventoryReply reply = co_await sendInventoryRequest("POST", ApiService::staff(), token.value_or(QString()), body);
    if (!staffActionDone(reply.status, reply.body))
        throw InventoryError(reply.errorOr(QStringLiteral("ทำรายการไม่สำเร็จ")));
    co_return reply.body;
}

// Fetches the members and redraws. It serves the first load, the retry, the pull to refresh and
// the reload after an invitation or removal. The brand id, token and reply are kept in locals
// until all waiting is over, so members change only if the screen still exists.
QCoro::Task<> StaffManagementScreen::_load()
{
    QPointer<StaffManagementScreen> self(this);
    _loading = true;
    try {
        const QString brandId = co_await StorageService::getBrandId();
        const std::optional<QString> token = co_await inventoryToken();
        const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::staff(), token.value_or(QString()));
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("โหลดรายชื่อไม่สำเร็จ")));
        if (self) {
            // The brand id is replaced together with the list, since render() tests each member
            // against it to tell active staff from invitations. A reply whose data is not an array
            // leaves the list empty and leads to the empty state.
            _brandId = brandId;
            const Json &data = jsonMember(reply.body, "data");
            _members.clear();
            if (data.is_array())
                for (const Json &member : data)
                    _members.push_back(member);
            _loadedOnce = true;
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; the pull to refresh reads this flag as its busy
    // state and would stay busy if an error skipped it.
    _loading = false;
    // The full failure view with its retry appears only while no load has ever succeeded. Later
    // failures show just the toast, and the members from the last good load are drawn again.
    if (!_loadedOnce) {
        showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { _load(); });
        co_return;
    }
    render();
    showContent();
}

// Rebuilds the whole list from _members and _brandId. The old rows are cleared first, otherwise
// each reload would append a second set of cards.
void StaffManagementScreen::render()
{
    clearLayout(_list);
    if (_members.empty()) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("StaffEmpty"));
        auto *column = new QVBoxLayout(box);
        column->addSpacing(60);
        auto *icon = new IconLabel(StoreIcons::group, 44, AppColors::textMuted);
        icon->setTile(AppColors::divider, 96, 48);
        icon->setFixedSize(96, 96);
        column->addWidget(icon, 0, Qt::AlignCenter);
        column->addWidget(textLabel(QStringLiteral("ยังไม่มีพนักงานในร้าน"), 17, QFont::DemiBold, AppColors::textPrimary), 0,
                          Qt::AlignCenter);
        column->addWidget(textLabel(QStringLiteral("กดปุ่มด้านล่างเพื่อเชิญทีมงานเข้าร่วม"), 13, QFont::Normal,
                                    AppColors::textSecondary),
                          0, Qt::AlignCenter);
        _list->addWidget(box);
    }
    for (const Json &member : _members) {
        const bool active = hasStoreAccess(member, _brandId);
        // The lambda keeps its own copy of the member, because a later load clears _members and a
        // reference into it would dangle.
        _list->addWidget(memberCard(member, active, [this, member] { _remove(member); }));
    }
    // Leaves 80 pixels after the last card so it can be scrolled clear of the floating invite
    // button; the stretch then holds a short list at the top.
    _list->addSpacing(80);
    _list->addStretch(1);
}

// Opens the dialog and waits for its answer.
QCoro::Task<> StaffManagementScreen::_inviteDialog()
{
    QPointer<StaffManagementScreen> self(this);
    ModalBuilder builder = []() -> QWidget * { return new StaffInviteDialog; };
    const Json answer = co_await showResponsiveModal(std::move(builder), this, 420);
    // Only a boolean true, which invite() passes on success, leads to the toast and reload. The
    // type is tested first so that get<bool>() is never asked to convert another kind of value.
    if (!self || !(answer.is_boolean() && answer.get<bool>()))
        co_return;
    AppToast::success(this, QStringLiteral("ส่งคำเชิญเรียบร้อยแล้ว"));
    co_await _load();
}

// Asks for confirmation, sends the DELETE and reloads. The member is taken by value so the
// coroutine owns it while the confirmation and the request are pending, even if the list is
// rebuilt meanwhile.
QCoro::Task<> StaffManagementScreen::_remove(Json member)
{
    QPointer<StaffManagementScreen> self(this);
    // Decided once, before the first wait, so the question and the closing toast agree even if a
    // refresh changes _brandId in between.
    const bool invitation = !hasStoreAccess(member, _brandId);
    QString who = jsonText(member, "full_name");
    if (who.isEmpty())
        who = jsonText(member, "email");
    const bool yes = co_await confirmDialog(
        this, StoreIcons::deleteOutline, invitation ? QStringLiteral("ยกเลิกคำเชิญ?") : QStringLiteral("นำพนักงานออก?"), who,
        QStringLiteral("พนักงานนี้จะไม่สามารถเข้าถึงข้อมูลร้านนี้ได้อีกต่อไป"), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยัน"), true);
    if (!self || !yes)
        co_return;
    try {
        const std::optional<QString> token = co_await inventoryToken();
        Json body = Json::object();
        // The id is copied as a JSON value, so a number stays a number and a string stays a string
        // in the request.
        body["employeeId"] = jsonMember(member, "id");
        const InventoryReply reply =
            co_await sendInventoryRequest("DELETE", ApiService::staff(), token.value_or(QString()), body);
        if (!staffActionDone(reply.status, reply.body))
            throw InventoryError(reply.errorOr(QStringLiteral("ลบไม่สำเร็จ")));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
        // After a failure the list stays as it was; the success toast and the reload below are
        // skipped.
        co_return;
    }
    if (!self)
        co_return;
    AppToast::success(this, invitation ? QStringLiteral("ยกเลิกคำเชิญแล้ว") : QStringLiteral("นำพนักงานออกแล้ว"));
    co_await _load();
}

// ---- invite dialog ----

StaffInviteDialog::StaffInviteDialog(QWidget *parent) : QWidget(parent)
{
    // Lays out the email field and search button, then a box for the found account with its role
    // choice and invite button. The frame also hands back the dialog body, which is needed for the
    // Enter key further down.
    setObjectName(QStringLiteral("StaffInviteDialog"));
    pos::PosDialogBody *body = nullptr;
    QVBoxLayout *column = pos::posDialogFrame(this, QMargins(22, 20, 22, 20), 12, &body);
    auto *head = new QHBoxLayout;
    head->addWidget(pos::posDialogHeader(StoreIcons::personAdd, QStringLiteral("เชิญพนักงาน"),
                                         QStringLiteral("ค้นหาอีเมลเพื่อส่งคำเชิญเข้าร่วมร้าน")),
                    1);
    QPushButton *close = pos::posCloseButton(QStringLiteral("StaffInviteClose"));
    // Pops without the true that invite() passes, so closing is not reported as a sent invitation.
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    _email = new QLineEdit;
    _email->setObjectName(QStringLiteral("StaffInviteEmail"));
    _email->setPlaceholderText(QStringLiteral("ใส่อีเมลพนักงาน"));
    _email->setMinimumHeight(44);
    column->addWidget(_email);
    _searchButton = posButton(QStringLiteral("ค้นหาบัญชี"), PosButtonKind::Outline);
    _searchButton->setObjectName(QStringLiteral("StaffInviteSearch"));
    connect(_searchButton, &QPushButton::clicked, this, [this] { search(); });
    column->addWidget(_searchButton);

    _foundBox = new QWidget;
    auto *found = new QVBoxLayout(_foundBox);
    found->setContentsMargins(0, 6, 0, 0);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::divider.name()));
    found->addWidget(line);
    auto *card = new QHBoxLayout;
    card->addWidget(avatar(QString(), 44));
    auto *names = new QVBoxLayout;
    _foundName = textLabel(QString(), 15, QFont::DemiBold, AppColors::textPrimary);
    _foundName->setObjectName(QStringLiteral("StaffFoundName"));
    _foundMail = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
    _foundMail->setObjectName(QStringLiteral("StaffFoundEmail"));
    names->addWidget(_foundName);
    names->addWidget(_foundMail);
    card->addLayout(names, 1);
    found->addLayout(card);
    found->addWidget(textLabel(QStringLiteral("ระบุตำแหน่ง"), 13, QFont::DemiBold, AppColors::textPrimary));
    _roleBox = new QComboBox;
    _roleBox->setObjectName(QStringLiteral("StaffInviteRole"));
    // Each entry shows a translated label but carries the raw role as item data, and that raw
    // value is what the invitation sends.
    for (const char *role : {"staff", "cashier", "chef"})
        _roleBox->addItem(inviteRoleLabel(QString::fromLatin1(role)), QString::fromLatin1(role));
    // Connected after the entries are added, so the automatic selection of the first one does not
    // reach this handler and _role keeps its initial value until the selection changes. An index
    // without data, such as -1, gives an empty string and falls back to "staff".
    connect(_roleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString role = _roleBox->itemData(index).toString();
        _role = role.isEmpty() ? QStringLiteral("staff") : role;
    });
    found->addWidget(_roleBox);
    _inviteButton = posButton(QStringLiteral("ส่งคำเชิญเข้าร่วมร้าน"), PosButtonKind::Dark);
    _inviteButton->setObjectName(QStringLiteral("StaffInviteSend"));
    connect(_inviteButton, &QPushButton::clicked, this, [this] { invite(); });
    found->addWidget(_inviteButton);
    column->addWidget(_foundBox);
    // Enter follows the dialog's progress: it searches while there is no found account and sends
    // the invitation once there is one.
    body->setOnEnter([this] {
        if (_found.is_object())
            invite();
        else
            search();
    });
    // Called after all the widgets exist because it uses both buttons and the found box; with no
    // account yet, it hides that box.
    refresh();
    _email->setFocus();
}

// Derives the widgets' state from _busy, _invited and _found, so it has to be called after any of
// them changes.
void StaffInviteDialog::refresh()
{
    _searchButton->setEnabled(!_busy);
    _inviteButton->setEnabled(!_busy && !_invited);
    _inviteButton->setText(_busy ? QStringLiteral("กำลังส่ง...") : QStringLiteral("ส่งคำเชิญเข้าร่วมร้าน"));
    _foundBox->setVisible(_found.is_object());
    if (_found.is_object()) {
        const QString name = jsonText(_found, "full_name");
        _foundName->setText(name.isEmpty() ? QStringLiteral("ยังไม่ระบุชื่อ") : name);
        _foundMail->setText(_foundEmail);
    }
}

// Looks up the account for the typed email and stores it for invite().
QCoro::Task<> StaffInviteDialog::search()
{
    if (_busy)
        co_return;
    QPointer<StaffInviteDialog> self(this);
    // Set before the first wait, so a second click or Enter during the request returns at the
    // guard above.
    _busy = true;
    refresh();
    const QString email = _email->text().trimmed();
    try {
        Json body = Json::object();
        body["action"] = "search";
        body["email"] = email.toStdString();
        const Json reply = co_await StaffManagementScreen::_post(std::move(body));
        const Json &profile = jsonMember(reply, "profile");
        // A reply that passed _post() but holds no profile object is treated as a failure, so
        // _found is only ever assigned an object here.
        if (!profile.is_object())
            throw InventoryError(QStringLiteral("ทำรายการไม่สำเร็จ"));
        if (self) {
            // Copied out because profile refers into the local reply, which ends with this
            // coroutine.
            _found = profile;
            // The invitation goes to this account, whatever the field holds later.
            const QString shown = jsonText(profile, "email").trimmed();
            // The account's own email wins over the typed one; if the reply's is missing or blank
            // after trimming, the trimmed input taken before the request is used.
            _foundEmail = shown.isEmpty() ? email : shown;
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    _busy = false;
    refresh();
}

// Sends the invitation for the found account with the chosen role. The guard refuses a request
// already running, an invitation already sent and a dialog with no account found, which matters
// because Enter can call this without the button.
QCoro::Task<> StaffInviteDialog::invite()
{
    if (_busy || _invited || !_found.is_object())
        co_return;
    QPointer<StaffInviteDialog> self(this);
    _busy = true;
    refresh();
    try {
        Json body = Json::object();
        body["action"] = "invite";
        body["email"] = _foundEmail.toStdString();
        body["role"] = _role.toStdString();
        co_await StaffManagementScreen::_post(std::move(body));
        if (self) {
            // State is settled before the pop, since closing may destroy the dialog; the co_return
            // after it touches no members. With _invited set, the button stays disabled and
            // another call returns at the guard.
            _busy = false;
            _invited = true;
            refresh();
            ResponsiveModal::pop(this, true);
        }
        co_return;
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Only failures get here. Clearing _busy enables the button again, and as _invited is still
    // false the user can retry with the same account.
    _busy = false;
    refresh();
}

} // namespace app::store
