/*
 * Shows the store's settings in a form that the owner may change and others may only read. The
 * constructor builds the page and starts _loadSessionAndFetch, which gets the token and hands over
 * to _fetchSettings; that fills the fields and sets _saved, the copy against which unsaved edits
 * are measured. _saveSettings checks the fields, posts them and moves _saved forward. The methods
 * that wait are coroutines on a widget that may be closed meanwhile, so they hold a QPointer and
 * test it after a wait. The logo takes its own path, through a local file per brand and the
 * preferences.
 */
#include "app/store/store_settings_screen.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/field_limits.h"
#include "app/core/safe_file_name.h"
#include "app/inventory/inventory_error.h"
#include "app/kit/name_length.h"
#include "app/kit/reveal_field.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/crop/image_cropper_helper.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/navigator.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_content_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/printing/printer_service.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/shell/shell_icons.h"
#include "app/store/brand_settings.h"
#include "app/store/pos_options_settings_screen.h"
#include "app/store/staff_management_screen.h"
#include "app/store/store_admin_page.h"
#include "app/store/store_icons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

// Completed with the brand id, so each brand on the device has its own logo path in the
// preferences.
const QString kLogoPathPrefix = QStringLiteral("store_logo_path_");

QLineEdit *lineField(const QString &name, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// A bold label above the field and an optional grey help line.
QWidget *labelled(const QString &label, QWidget *field, const QString &help = QString())
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLabel(label, 13, QFont::DemiBold, AppColors::textPrimary));
    column->addWidget(field);
    if (!help.isEmpty()) {
        QLabel *line = textLabel(help, 11, QFont::Normal, AppColors::textSecondary);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    return box;
}

// The border is the same in both states, so switching the choice changes colours without shifting
// the layout.
QString branchChoiceStyle(bool on)
{
    return QStringLiteral("QPushButton{border-radius:10px;padding:9px;font-weight:600;border:1px solid %1;"
                          "background:%2;color:%3;}")
        .arg(AppColors::border.name(), on ? AppColors::darkTile.name() : AppColors::surface.name(),
             on ? AppColors::textOnBrand.name() : AppColors::textPrimary.name());
}

QPushButton *menuButton(char16_t icon, const QString &label, const QColor &tint)
{
    auto *button = new QPushButton(QString(QChar(icon)) + QStringLiteral("  ") + label);
    button->setMinimumHeight(56);
    button->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid %1;border-radius:14px;"
                                         "font-size:15px;font-weight:600;color:%2;}")
                              .arg(AppColors::border.name(), tint.name()));
    return button;
}

} // namespace

StoreSettingsScreen::StoreSettingsScreen(QString brandId, int initialTab, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId))
{
    Q_UNUSED(initialTab); // the store information page is the only one
    setObjectName(QStringLiteral("StoreSettingsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 0);
    _saveButton = new QPushButton(QString(QChar(theme::MaterialIcons::check)));
    _saveButton->setObjectName(QStringLiteral("StoreSettingsSave"));
    _saveButton->setToolTip(QStringLiteral("บันทึก"));
    _saveButton->setFixedSize(44, 44);
    _saveButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:12px;"
                                              "font-family:'Material Icons';font-size:24px;padding:0;min-height:44px;max-height:44px;}")
                                   .arg(AppColors::darkTile.name()));
    connect(_saveButton, &QPushButton::clicked, this, [this] { _saveSettings(); });
    // Every press saves: a double click's second half, after a quick save has ended, is not a press.
    actOncePerDoubleClick(_saveButton);
    auto *header = new KelvaroPageHeader(theme::MaterialIcons::storefront, QStringLiteral("ตั้งค่าร้านค้า"),
                                         QStringLiteral("ข้อมูลร้าน ใบกำกับภาษี และการตั้งค่าการขาย"), {}, _saveButton);
    header->setPageLead(QStringLiteral("settings"));
    column->addWidget(header);
    // The indices used with _stack follow the order of addition below: 0 loader, 1 form, 2 failed
    // read with a retry.
    _stack = new QStackedWidget;
    auto *loader = new QWidget;
    auto *loaderLayout = new QVBoxLayout(loader);
    loaderLayout->addWidget(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera")), 0, Qt::AlignCenter);
    _stack->addWidget(loader);
    _stack->addWidget(buildStoreTab());
    auto *failure = new QWidget;
    auto *failureLayout = new QVBoxLayout(failure);
    // The retry fetches only the settings again, with the _token already stored, because this card
    // appears after a token was found.
    auto *failureCard = new MessageCard(kNotRead, [this] { _fetchSettings(); });
    failureCard->setObjectName(QStringLiteral("StoreSettingsReadFailed"));
    failureCard->retryButton()->setObjectName(QStringLiteral("StoreSettingsRetry"));
    failureLayout->addWidget(failureCard);
    failureLayout->addStretch(1);
    _stack->addWidget(failure);
    column->addWidget(_stack, 1);
    outer->addWidget(new ResponsiveContentShell(page));
    // Locked until _fetchSettings has an owner's reply. This must come before the load, because a
    // QCoro task starts running at the call and could already have unlocked the fields.
    setEditable(false);
    _loadSessionAndFetch();
}

QWidget *StoreSettingsScreen::buildStoreTab()
{
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(24);

    auto *menu = new QHBoxLayout;
    QPushButton *checkout = menuButton(theme::MaterialIcons::pointOfSale, QStringLiteral("คิดเงิน"), AppColors::brandDeep);
    QPushButton *receipt = menuButton(StoreIcons::receipt, QStringLiteral("ใบเสร็จ"), AppColors::info);
    QPushButton *staff = menuButton(StoreIcons::group, QStringLiteral("พนักงาน"), AppColors::indigo);
    checkout->setObjectName(QStringLiteral("StoreQuickCheckout"));
    receipt->setObjectName(QStringLiteral("StoreQuickReceipt"));
    staff->setObjectName(QStringLiteral("StoreQuickStaff"));
    connect(checkout, &QPushButton::clicked, this,
            [this] { openInventoryPage(this, new PosOptionsSettingsScreen(_brandId)); });
    // This page is reached by route name, so nothing happens without a root navigator; the other
    // two buttons build their page here.
    connect(receipt, &QPushButton::clicked, this, [] {
        if (Navigator *navigator = Navigator::root())
            navigator->pushNamed(QStringLiteral("/receipt_settings"));
    });
    connect(staff, &QPushButton::clicked, this, [this] { openInventoryPage(this, new StaffManagementScreen); });
    for (QPushButton *button : {checkout, receipt, staff})
        menu->addWidget(button, 1);
    column->addLayout(menu);

    // Store information.
    auto *info = new FormCard;
    info->column()->addWidget(textLabel(QStringLiteral("ข้อมูลร้านค้า"), 17, QFont::Bold, AppColors::textPrimary));
    auto *infoRow = new QHBoxLayout;
    auto *logoColumn = new QVBoxLayout;
    _logo = new QLabel;
    _logo->setObjectName(QStringLiteral("StoreLogo"));
    _logo->setFixedSize(72, 72);
    _logo->setAlignment(Qt::AlignCenter);
    _logo->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:16px;background:%2;")
                             .arg(AppColors::border.name(), AppColors::surfaceMuted.name()));
    // The built-in logo stands here until a picked, stored or downloaded one replaces it.
    _logo->setPixmap(QPixmap(PrinterService::builtInLogoPath()).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logoColumn->addWidget(_logo);
    auto *pick = new QPushButton(QString(QChar(StoreIcons::edit)));
    pick->setObjectName(QStringLiteral("StoreLogoPick"));
    pick->setToolTip(QStringLiteral("เปลี่ยนโลโก้"));
    pick->setFixedSize(72, 28);
    pick->setStyleSheet(QStringLiteral("QPushButton{font-family:'Material Icons';font-size:16px;border-radius:8px;"
                                       "border:1px solid %1;background:white;color:%2;padding:0;min-height:26px;max-height:26px;}")
                            .arg(AppColors::border.name(), AppColors::textPrimary.name()));
    connect(pick, &QPushButton::clicked, this, [this] { _pickLogo(); });
    _logoPick = pick;
    logoColumn->addWidget(pick);
    logoColumn->addStretch(1);
    infoRow->addLayout(logoColumn);
    auto *fields = new QVBoxLayout;
    _name = lineField(QStringLiteral("StoreName"), QString());
    _phone = lineField(QStringLiteral("StorePhone"), QStringLiteral("08x-xxx-xxxx"));
    _promptPay = lineField(QStringLiteral("StorePromptPay"), QString());
    capNameLength(_name);
    fields->addWidget(labelled(QStringLiteral("ชื่อร้านค้า *"), _name));
    _nameError = textLabel(kStoreNameRequired, 12, QFont::Normal, AppColors::error);
    _nameError->setObjectName(QStringLiteral("StoreNameError"));
    _nameError->hide();
    // The message goes away as soon as the name changes; the next save checks again.
    connect(_name, &QLineEdit::textChanged, _nameError, &QWidget::hide);
    fields->addWidget(_nameError);
    fields->addWidget(labelled(QStringLiteral("เบอร์โทรศัพท์ติดต่อ"), _phone));
    fields->addWidget(labelled(QStringLiteral("PromptPay ID (เบอร์โทร / เลขบัตร)"), _promptPay));
    _promptPayError = fieldErrorLabel(QStringLiteral("StorePromptPayError"));
    fields->addWidget(_promptPayError);
    infoRow->addLayout(fields, 1);
    info->column()->addLayout(infoRow);
    column->addWidget(info);

    // Tax invoice data.
    auto *tax = new FormCard;
    tax->column()->addWidget(
        textLabel(QStringLiteral("ข้อมูลสำหรับออกใบกำกับภาษี"), 17, QFont::Bold, AppColors::textPrimary));
    QLabel *line = textLabel(QStringLiteral("ข้อมูลผู้ประกอบการสำหรับออกใบกำกับภาษีอย่างย่อและเต็มรูปตามเกณฑ์สรรพากร"), 12,
                             QFont::Normal, AppColors::textSecondary);
    line->setWordWrap(true);
    tax->column()->addWidget(line);
    _companyName = lineField(QStringLiteral("StoreCompanyName"),
                             QStringLiteral("เช่น บริษัท บ้านสวน จำกัด (เว้นว่างเพื่อใช้ชื่อร้าน)"));
    tax->column()->addWidget(labelled(QStringLiteral("ชื่อจดทะเบียนภาษี / นิติบุคคล"), _companyName,
                                      QStringLiteral("หากเป็นบุคคลธรรมดา ให้ระบุชื่อ-นามสกุลของผู้จดทะเบียน")));
    _taxId = lineField(QStringLiteral("StoreTaxId"), QStringLiteral("เช่น 0105559000000"));
    // A validator restricts typing, not setText, so a stored value that doesn't fit still appears
    // in the field.
    _taxId->setValidator(new QRegularExpressionValidator(typedDigitsPattern(13), _taxId));
    tax->column()->addWidget(labelled(QStringLiteral("เลขประจำตัวผู้เสียภาษี (13 หลัก)"), _taxId));
    tax->column()->addWidget(textLabel(QStringLiteral("รูปแบบสาขา"), 13, QFont::DemiBold, AppColors::textPrimary));
    auto *branchRow = new QHBoxLayout;
    _headOfficeButton = new QPushButton(QStringLiteral("สำนักงานใหญ่ (00000)"));
    _headOfficeButton->setObjectName(QStringLiteral("StoreHeadOffice"));
    _branchButton = new QPushButton(QStringLiteral("สาขา (Branch)"));
    _branchButton->setObjectName(QStringLiteral("StoreBranch"));
    // Only the flag and the branch code are copied back from the changed form; the other fields
    // stay as typed.
    connect(_headOfficeButton, &QPushButton::clicked, this, [this] {
        StoreSettingsForm current = form();
        current.chooseHeadOffice();
        _headOffice = true;
        _branchNumber->setText(current.branchNumber);
        refreshBranch();
    });
    // A typed code such as 00012 is kept and a blank becomes 00001. After a detour through head
    // office the field holds 00000, so it comes back as 00001 and the typed code is gone.
    connect(_branchButton, &QPushButton::clicked, this, [this] {
        StoreSettingsForm current = form();
        current.chooseBranch();
        _headOffice = false;
        _branchNumber->setText(current.branchNumber);
        refreshBranch();
    });
    branchRow->addWidget(_headOfficeButton, 1);
    branchRow->addWidget(_branchButton, 1);
    tax->column()->addLayout(branchRow);
    _branchNumber = lineField(QStringLiteral("StoreBranchNumber"), QStringLiteral("เช่น 00001"));
    _branchNumber->setValidator(new QRegularExpressionValidator(typedDigitsPattern(5), _branchNumber));
    _branchBox = labelled(QStringLiteral("รหัสสาขา (5 หลัก)"), _branchNumber,
                          QStringLiteral("รหัสสาขา 5 หลักตามที่จดทะเบียนภาษีมูลค่าเพิ่ม"));
    tax->column()->addWidget(_branchBox);
    _address = new QPlainTextEdit;
    _address->setObjectName(QStringLiteral("StoreAddress"));
    _address->setPlaceholderText(QStringLiteral("เลขที่ อาคาร ถนน ตำบล/แขวง อำเภอ/เขต จังหวัด รหัสไปรษณีย์"));
    _address->setFixedHeight(70);
    // Otherwise Tab would insert a tab character into the address instead of moving on.
    _address->setTabChangesFocus(true);
    tax->column()->addWidget(labelled(QStringLiteral("ที่อยู่สถานประกอบการจดทะเบียน"), _address,
                                      QStringLiteral("ที่อยู่ตาม ภ.พ.20 สำหรับพิมพ์ลงบนใบกำกับภาษี")));
    column->addWidget(tax);
    column->addStretch(1);

    // Enter in a single-line field saves. For the tax ID and branch code Qt emits returnPressed
    // only while the validator accepts the text.
    for (QLineEdit *field : {_name, _phone, _promptPay, _companyName, _taxId, _branchNumber})
        connect(field, &QLineEdit::returnPressed, this, [this] { _saveSettings(); });

    QVBoxLayout *rows = nullptr;
    QScrollArea *scroll = scrollColumn(rows, 0);
    rows->addWidget(host);
    // Needs the two buttons and _branchBox, so it runs after they are built.
    refreshBranch();
    return scroll;
}

// Reads the widgets into a plain form, the one shape used for comparing, checking and sending. The
// texts aren't trimmed here, so a trailing space counts as an unsaved change although body() drops
// it before sending.
StoreSettingsForm StoreSettingsScreen::form() const
{
    StoreSettingsForm form;
    form.name = _name->text();
    // Numbers typed on a Thai keyboard layout are kept in ASCII digits, as receipts and the QR read them.
    form.phone = asciiDigits(_phone->text());
    form.promptPay = asciiDigits(_promptPay->text());
    form.companyName = _companyName->text();
    form.taxId = asciiDigits(_taxId->text());
    form.branchNumber = asciiDigits(_branchNumber->text());
    form.address = _address->toPlainText();
    form.headOffice = _headOffice;
    return form;
}

void StoreSettingsScreen::applyForm(const StoreSettingsForm &form)
{
    _name->setText(form.name);
    _phone->setText(form.phone);
    _promptPay->setText(form.promptPay);
    _companyName->setText(form.companyName);
    _taxId->setText(form.taxId);
    _branchNumber->setText(form.branchNumber);
    _address->setPlainText(form.address);
    // The flag is set before refreshBranch, which styles the buttons and shows the code field from
    // it.
    _headOffice = form.headOffice;
    refreshBranch();
}

void StoreSettingsScreen::refreshBranch()
{
    _headOfficeButton->setStyleSheet(branchChoiceStyle(_headOffice));
    _branchButton->setStyleSheet(branchChoiceStyle(!_headOffice));
    // Hidden for head office, whose code is fixed at 00000 in the body.
    _branchBox->setVisible(!_headOffice);
}

// Opens or locks the inputs. The save button isn't among them: someone without rights can still
// press it and is told why by _saveSettings.
void StoreSettingsScreen::setEditable(bool editable)
{
    for (QLineEdit *field : {_name, _phone, _promptPay, _companyName, _taxId, _branchNumber})
        field->setEnabled(editable);
    _address->setEnabled(editable);
    _headOfficeButton->setEnabled(editable);
    _logoPick->setVisible(editable);
    _branchButton->setEnabled(editable);
}

bool StoreSettingsScreen::_hasUnsavedChanges() const
{
    // A picked logo counts until a save has dealt with it, even when no text was changed.
    return _pickedLogo.has_value() || !(form() == _saved) || _logoUrl != _savedLogoUrl;
}

// A lookup that throws is treated like a missing token. Then the form page is shown with a notice,
// still locked by the constructor, and no settings are requested.
QCoro::Task<> StoreSettingsScreen::_loadSessionAndFetch()
{
    QPointer<StoreSettingsScreen> self(this);
    std::optional<QString> token;
    try {
        token = co_await inventoryToken();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (!token) {
        AppToast::error(this, QStringLiteral("ไม่พบการล็อกอิน กรุณาเข้าสู่ระบบใหม่"));
        _stack->setCurrentIndex(1);
        co_return;
    }
    _token = *token;
    co_await _fetchSettings();
}

// The reply is gathered into locals and ok is set last, so anything that throws on the way, such
// as a phone stored as a number, leaves ok false. The fields and _saved are touched only once the
// whole record has been read; a failed read shows the retry card and clears _read.
QCoro::Task<> StoreSettingsScreen::_fetchSettings()
{
    QPointer<StoreSettingsScreen> self(this);
    _stack->setCurrentIndex(0);
    Json brand;
    bool owner = false;
    StoreSettingsForm loaded;
    bool ok = false;
    try {
        const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::settings(), _token);
        const Json &success = jsonMember(reply.body, "success");
        // A 200 whose `success` is not true is a failure like any other, not an endless loader; so is a
        // `brand` that holds no settings, whose empty form would be saved over the store's.
        const std::optional<Json> record = jsonMember(reply.body, "brand").is_object()
                                               ? BrandSettings::fromReply(reply.body)
                                               : std::nullopt;
        if (reply.status == 200 && success.is_boolean() && success.get<bool>() && record) {
            brand = *record;
            loaded = StoreSettingsForm::fromRecord(brand);
            const Json &isOwner = jsonMember(reply.body, "isOwner");
            owner = isOwner.is_boolean() && isOwner.get<bool>();
            ok = true;
        }
    } catch (const std::exception &) {
    }
    // The request may outlive the screen; past this point members are used.
    if (!self)
        co_return;
    // Tells _saveSettings whether the form holds the store's own data.
    _read = ok;
    if (!ok) {
        _stack->setCurrentIndex(2);
        co_return;
    }
    applyForm(loaded);
    // As the fields read it back, so a number stored in Thai digits is no unsaved change.
    _saved = form();
    const Json &logo = jsonMember(brand, "logo_url");
    _logoUrl = logo.is_null() ? std::nullopt : std::optional<QString>(jsonText(logo));
    _savedLogoUrl = _logoUrl;
    _owner = owner;
    // Unlocked before the focus call, since a disabled field can't take the focus.
    setEditable(owner);
    _stack->setCurrentIndex(1);
    if (owner)
        _name->setFocus();
    BrandSettings::takeRecord(_brandId, brand);
    // Not awaited: the form is usable at once, and the picture follows when it arrives.
    _cacheLogoFromUrl(_logoUrl.value_or(QString()));
}

// Saves and returns true only when the back end answered 200, which requestLeave relies on before
// closing. The refusals come in order: unread form, no rights, a save already running, then bad
// fields; each returns false without sending.
QCoro::Task<bool> StoreSettingsScreen::_saveSettings()
{
    // Unread, the form is not the store's, and a refusal for want of rights would mislead.
    if (!_read) {
        if (_stack->currentIndex() != 0) // still loading: nothing to say yet
            AppToast::error(this, kNotRead);
        co_return false;
    }
    if (!_owner) {
        AppToast::error(this, QStringLiteral("คุณไม่มีสิทธิ์แก้ไขข้อมูลร้าน"));
        co_return false;
    }
    if (_saving)
        co_return false;
    // The store's name is required: a blank one is refused here, beside the field, and nothing is sent.
    const bool nameMissing = _name->text().trimmed().isEmpty();
    _nameError->setVisible(nameMissing);
    // A PromptPay ID that makes no QR is refused here, not found out at the checkout.
    const std::optional<QString> promptPayProblem = form().promptPayProblem();
    showFieldError(_promptPayError, promptPayProblem);
    // Both checks have run by now, so both messages can show at once; the view moves to the name
    // first.
    if (nameMissing) {
        revealField(_name, _nameError);
        co_return false;
    }
    if (promptPayProblem) {
        revealField(_promptPay, _promptPayError);
        co_return false;
    }
    QPointer<StoreSettingsScreen> self(this);
    // Copied because the screen may be gone when the reply arrives, and mergeStoreData below still
    // has to record the accepted values.
    const QString brandId = _brandId;
    _saving = true;
    _saveButton->setEnabled(false);
    // One snapshot serves the request and later _saved. The fields stay editable during the wait,
    // so text typed meanwhile still differs from _saved and counts as unsaved.
    const StoreSettingsForm current = form();
    const Json body = current.body();
    bool done = false;
    try {
        const InventoryReply reply = co_await sendInventoryRequest("POST", ApiService::settings(), _token, body);
        // Only exactly 200 passes. A 403, for example, goes to the catch below, leaves _saved as
        // it was and ends with done false.
        if (reply.status != 200)
            throw InventoryError(QStringLiteral("บันทึกข้อมูลล้มเหลว Status: %1").arg(reply.status));
        BrandSettings::mergeStoreData(brandId, body);
        // The body carries no picture, so a picked logo goes to the local file, and only after the
        // settings were accepted.
        if (self && _pickedLogo) {
            _saveLocalLogoBytes(*_pickedLogo);
            // Written: the picked logo is no longer pending.
            _pickedLogo.reset();
        }
        if (self) {
            _saved = current;
            AppToast::success(this, QStringLiteral("บันทึกข้อมูลเรียบร้อย"));
        }
        done = true;
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาด: ") + inventoryErrorMessage(error));
    }
    // Reached after success and after a caught error, so the button works again either way.
    if (self) {
        _saving = false;
        _saveButton->setEnabled(true);
    }
    co_return done;
}

// The back keys and the mouse's back button end here. Without edits the page closes at once;
// otherwise the user chooses to save, discard or stay.
QCoro::Task<> StoreSettingsScreen::requestLeave()
{
    QPointer<StoreSettingsScreen> self(this);
    if (!_hasUnsavedChanges()) {
        _leaveSettings();
        co_return;
    }
    if (_leaving)
        co_return;
    // Set before the wait, so a second back press while the question is open doesn't stack another
    // dialog. It is cleared as soon as the answer is in.
    _leaving = true;
    const std::optional<bool> answer = co_await askDialog(
        this, ShellIcons::warningAmber, QStringLiteral("ยังไม่ได้บันทึกข้อมูล"), QStringLiteral("มีการเปลี่ยนแปลงที่ยังไม่ได้บันทึก"),
        QStringLiteral("ต้องการบันทึกก่อนออกจากหน้านี้หรือไม่?"), QStringLiteral("ทิ้งการเปลี่ยนแปลง"), QStringLiteral("บันทึก"),
        false);
    if (!self)
        co_return;
    _leaving = false;
    // Escape or a tap beside the question stays on the screen: only "ทิ้งการเปลี่ยนแปลง" drops the edits.
    if (!answer)
        co_return;
    // The first button text, for discarding, answers false; the second, for saving, answers true.
    const bool save = *answer;
    if (!save) {
        _leaveSettings();
        co_return;
    }
    // Leaving with "บันทึก" closes only after the save went through; a failed save keeps the edits.
    const bool saved = co_await _saveSettings();
    if (self && saved)
        _leaveSettings();
}

void StoreSettingsScreen::keyPressEvent(QKeyEvent *event)
{
    // Alt must be the only modifier for the arrow to count as back; a plain Left stays an ordinary
    // key.
    const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back) {
        requestLeave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StoreSettingsScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        requestLeave();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// When this page is the only one, there is nothing to pop, so the start route takes its place.
void StoreSettingsScreen::_leaveSettings()
{
    Navigator *navigator = Navigator::root();
    if (!navigator)
        return;
    if (navigator->canPop())
        navigator->pop();
    else
        navigator->pushReplacementNamed(QStringLiteral("/"));
}

// Creates the folder as a side effect, so the caller can write at once. The brand id goes through
// safeFileName before it becomes part of the path, and the name ends in .webp whatever format the
// bytes have.
QString StoreSettingsScreen::_localLogoFile(const QString &brandId)
{
    const QString folder = PrinterService::logoFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("logo_") + safeFileName(brandId, QStringLiteral("brand-")) +
                                 QStringLiteral(".webp"));
}

void StoreSettingsScreen::_saveLocalLogoBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const QString path = _localLogoFile(_brandId);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves the earlier logo in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    // Stored only after the commit, so the preference names a file that has been written in full.
    PreferencesStore::instance().setString(kLogoPathPrefix + _brandId, path);
    QPixmap picture;
    if (picture.loadFromData(bytes))
        _logo->setPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The address is taken by value because the caller passes a temporary, which would be gone after
// the first wait. Either the stored file is shown, or the picture is downloaded and stored; on
// failure the label keeps what it shows.
QCoro::Task<> StoreSettingsScreen::_cacheLogoFromUrl(QString url)
{
    QPointer<StoreSettingsScreen> self(this);
    auto &prefs = PreferencesStore::instance();
    const QString stored = prefs.getString(kLogoPathPrefix + _brandId).value_or(QString());
    const QString urlKey = QStringLiteral("store_logo_url_") + _brandId;
    // A logo that changed on the back end is downloaded again; the same one is kept.
    const bool sameLogo = prefs.getString(urlKey).value_or(QString()) == url.trimmed();
    // With no address on the back end and none remembered, both sides compare as empty, so a logo
    // picked on this device is still shown.
    if (!stored.isEmpty() && QFileInfo::exists(stored) && sameLogo) {
        QPixmap picture(stored);
        if (!picture.isNull())
            _logo->setPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        co_return;
    }
    if (!isDownloadableLogoUrl(url))
        co_return;
    try {
        HttpRequest request;
        request.url = QUrl(url.trimmed());
        request.timeout = std::chrono::seconds(8);
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        // A reply after the screen has closed is dropped without writing the file or the
        // preference.
        if (!self || response.statusCode != 200 || response.body.isEmpty())
            co_return;
        _saveLocalLogoBytes(response.body);
        // Remembered after the bytes are handled, so a request that failed leaves the old address
        // and the next load tries again.
        prefs.setString(urlKey, url.trimmed());
    } catch (const std::exception &) {
        // No local logo: receipts print the built-in one.
    }
}

// Picks and crops a logo but only previews it: the bytes wait in _pickedLogo until _saveSettings
// takes them, and leaving before that asks about unsaved changes.
QCoro::Task<> StoreSettingsScreen::_pickLogo()
{
    if (!_owner)
        co_return;
    QPointer<StoreSettingsScreen> self(this);
    try {
        const std::optional<PickedImage> picked = co_await pickImage();
        // Cancelling the picker ends here quietly, and cancelling the cropper does so below, with
        // the earlier logo kept.
        if (!self || !picked)
            co_return;
        std::optional<ProcessedImage> image = co_await ImageCropperHelper::cropAndProcessImage(
            this, picked->path, QStringLiteral("ครอปโลโก้ร้าน (1:1)"), 1.0,
            QStringLiteral("จัดตำแหน่งและปรับขนาดโลโก้ร้านให้อยู่ในกรอบ 1:1"));
        if (!self || !image)
            co_return;
        // The processed bytes are kept, not the picked file, so the save doesn't depend on that
        // file any more.
        _pickedLogo = image->bytes;
        QPixmap picture;
        if (picture.loadFromData(image->bytes))
            _logo->setPixmap(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        AppToast::success(this, QStringLiteral("เลือกโลโก้เรียบร้อย กดบันทึกเพื่อใช้งาน"));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาดในการเลือกรูปภาพ: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace app::store
