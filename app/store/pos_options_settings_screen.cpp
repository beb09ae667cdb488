/*
 * Shows the checkout options as a column of cards and takes most changes along one path: a setter
 * updates `_options` and the device's preferences, render() rebuilds the cards, and the whole set
 * is posted to the cloud. Device values are drawn first and the back end's reply is laid over
 * them. Until one reply has been read, `_read` stays false and the switches and choices are
 * disabled. render() ends with changed(), on which an open sound list redraws itself from the same
 * `_options`. Methods that use the screen after a wait hold a QPointer to it, since it may be
 * deleted meanwhile.
 */
#include "app/store/pos_options_settings_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/data/app_notification_service.h"
#include "app/data/database_helper.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/responsive_content_shell.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/api_service.h"
#include "app/store/brand_settings.h"
#include "app/store/store_admin_page.h"
#include "app/store/store_icons.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

// The chosen button has one colour for border and background, so it looks filled; the others keep
// a visible border on the surface colour. The same sheet serves the choice buttons and the VAT
// mode tiles.
QString choiceStyle(bool on)
{
    return QStringLiteral("QPushButton{border-radius:10px;padding:8px;font-weight:600;border:1px solid %1;"
                          "background:%2;color:%3;}")
        .arg(on ? AppColors::darkTile.name() : AppColors::border.name(),
             on ? AppColors::darkTile.name() : AppColors::surface.name(),
             on ? AppColors::textOnBrand.name() : AppColors::textPrimary.name());
}

QPushButton *iconButton(char16_t icon, const QString &tooltip, const QString &name)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    // The sheet's sizes are those of the content box: 38 plus a 1 px border on both sides gives
    // the 40 set by setFixedSize. Change one and the other has to follow.
    button->setStyleSheet(QStringLiteral("QPushButton{font-family:'Material Icons';font-size:20px;border-radius:12px;"
                                         "border:1px solid %1;background:white;color:%2;padding:0;min-height:38px;"
                                         "max-height:38px;min-width:38px;max-width:38px;}")
                              .arg(AppColors::border.name(), AppColors::textPrimary.name()));
    return button;
}

Card *plainCard()
{
    auto *card = new Card;
    card->setShadowEnabled(false);
    card->setRadius(16);
    card->setBorderColour(AppColors::border);
    card->setPadding(QMargins(16, 14, 16, 14));
    return card;
}

// Icon tile, bold title and a grey subtitle of at most two lines.
QHBoxLayout *titleRow(char16_t icon, const QColor &tint, const QString &title, const QString &subtitle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *tile = new IconLabel(icon, 20, tint);
    tile->setTile(AppColors::withAlpha(tint, 0.12), 40, 12);
    tile->setFixedSize(40, 40);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *heading = textLabel(title, 15, QFont::DemiBold, AppColors::textPrimary);
    text->addWidget(heading);
    QLabel *line = textLabel(subtitle, 12, QFont::Normal, AppColors::textSecondary);
    line->setWordWrap(true);
    line->setMaximumHeight(34);
    text->addWidget(line);
    // The text is item 1 of the row, after the tile, and takes the spare width, which pushes
    // whatever a caller adds to the right edge. buildVatCard relies on this order when it inserts
    // its badge at index 2.
    row->addLayout(text, 1);
    return row;
}

QCheckBox *switchBox(bool value, const QString &name)
{
    auto *box = new QCheckBox;
    box->setObjectName(name);
    // The state is set before a caller connects to toggled. The other way round, each rebuild of a
    // card with a switch that is on would run its setter and start a sync.
    box->setChecked(value);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

PosOptionsSettingsScreen::PosOptionsSettingsScreen(QString brandId, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId))
{
    setObjectName(QStringLiteral("PosOptionsSettingsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 0);
    auto *header = new KelvaroPageHeader(theme::MaterialIcons::pointOfSale, QStringLiteral("ตั้งค่าหน้าคิดเงิน"),
                                         QStringLiteral("ตั้งค่าการแสดงผลและงานอัตโนมัติของ POS"));
    header->setPageLead(QStringLiteral("settings"));
    column->addWidget(header);
    QVBoxLayout *rows = nullptr;
    // `rows` comes back as the layout inside the scroll area. It is kept in `_cards`, the only
    // part of the page that render() empties and fills again.
    QScrollArea *scroll = scrollColumn(rows, 12);
    scroll->setObjectName(QStringLiteral("PosOptionsCards"));
    _cards = rows;
    column->addWidget(scroll, 1);
    // Below the cards, so that neither line moves them when it comes or goes.
    QLabel *loading = textLabel(QStringLiteral("กำลังโหลดการตั้งค่าของร้าน..."), 13, QFont::Normal, AppColors::textSecondary);
    loading->setObjectName(QStringLiteral("PosOptionsLoading"));
    _loadingLine = loading;
    column->addWidget(_loadingLine);
    // A retry runs the fetch alone, without reading the device's values again. A second press
    // while a request is under way returns at once on `_fetching`.
    auto *failure = new MessageCard(kNotRead, [this] { _fetchRemoteSettings(); });
    failure->setObjectName(QStringLiteral("PosOptionsReadFailed"));
    failure->retryButton()->setObjectName(QStringLiteral("PosOptionsRetry"));
    _readFailure = failure;
    column->addWidget(_readFailure);
    outer->addWidget(new ResponsiveContentShell(page));
    // The order matters from here: showReadState() needs the two lines made above and render()
    // needs `_cards`.
    showReadState();
    render();
    // The task is not awaited, as a constructor cannot wait. It runs at once up to its first real
    // wait, so the device's own values are on the cards before any reply arrives.
    _loadSettings();
}

void PosOptionsSettingsScreen::render()
{
    // All cards are dropped and built again from `_options`, so no card holds state of its own.
    // This is also how a refused change is undone: the setter leaves `_options` alone and calls
    // render(), and the switch is back where it was.
    clearLayout(_cards);
    _cards->addWidget(buildOptionCard(StoreIcons::image, QStringLiteral("แสดงรูปอาหาร"),
                                      QStringLiteral("เปิด/ปิดรูปสินค้าในหน้าคิดเงิน"), _options.showProductImages,
                                      QStringLiteral("OptionShowImages"), [this](bool on) { _setShowProductImages(on); }));
    _cards->addWidget(buildOptionCard(StoreIcons::viewList, QStringLiteral("แสดงชื่อสินค้า"),
                                      QStringLiteral("เปิด/ปิดชื่อสินค้า (ปิดได้เมื่อแสดงรูปเท่านั้น)"),
                                      _options.showProductNames, QStringLiteral("OptionShowNames"),
                                      [this](bool on) { _setShowProductNames(on); }));
    // The text given to _setSwitch does two jobs there: it selects the field of `_options` and,
    // with the brand id added, forms the preference key. A text that _setSwitch does not know
    // changes nothing, so a new switch needs a branch there too.
    _cards->addWidget(buildOptionCard(
        StoreIcons::qrCode, QStringLiteral("แสดงสินค้าที่มีบาร์โค้ด"),
        QStringLiteral("เปิดเพื่อแสดง หรือปิดเพื่อซ่อนสินค้าบาร์โค้ดในหน้าคิดเงิน"), _options.showBarcodeProducts,
        QStringLiteral("OptionShowBarcode"), [this](bool on) { _setSwitch(QStringLiteral("pos_show_barcode_products"), on); }));
    _cards->addWidget(buildOptionCard(StoreIcons::print, QStringLiteral("พิมพ์เมื่อออเดอร์เข้า"),
                                      QStringLiteral("ใช้กับออเดอร์ใหม่จากโต๊ะ/QR"), _options.autoPrintNewOrder,
                                      QStringLiteral("OptionAutoPrint"),
                                      [this](bool on) { _setSwitch(QStringLiteral("auto_print_new_order"), on); }));
    _cards->addWidget(buildChoiceCard(StoreIcons::qrCode, QStringLiteral("โหมด QR โต๊ะ"),
                                      QStringLiteral("เลือก QR ติดโต๊ะ หรือ QR เปลี่ยนเมื่อคิดเงิน"),
                                      {{QStringLiteral("rotating"), QStringLiteral("เปลี่ยนทุกรอบ")},
                                       {QStringLiteral("static"), QStringLiteral("ติดโต๊ะ")}},
                                      _options.tableQrMode, QStringLiteral("OptionQrMode"),
                                      [this](QString mode) { _setTableQrMode(mode); }));
    _cards->addWidget(buildVatCard());
    // Choice values are strings, so the count goes out as "1" or "2" and comes back through
    // toInt(). A current value equal to none of the choices would leave both buttons unmarked.
    _cards->addWidget(buildChoiceCard(StoreIcons::receipt, QStringLiteral("จำนวนใบเสร็จ"),
                                      QStringLiteral("เลือกจำนวนใบที่พิมพ์ต่อครั้ง"),
                                      {{QStringLiteral("1"), QStringLiteral("1 ใบ")}, {QStringLiteral("2"), QStringLiteral("2 ใบ")}},
                                      QString::number(_options.receiptCopies), QStringLiteral("OptionCopies"),
                                      [this](QString count) { _setReceiptCopies(count.toInt()); }));
    _cards->addWidget(buildChoiceCard(
        StoreIcons::gridView, QStringLiteral("ขนาดปุ่มสินค้า"),
        QStringLiteral("เลือกขนาดการแสดงผลของสินค้าในระบบ (POS, เมนูอาหาร, คลังสินค้า)"),
        {{QStringLiteral("small"), QStringLiteral("เล็ก")}, {QStringLiteral("normal"), QStringLiteral("ปกติ")},
         {QStringLiteral("large"), QStringLiteral("ใหญ่")}},
        _options.productSize, QStringLiteral("OptionSize"), [this](QString size) { _setProductSize(size); }));
    _cards->addWidget(buildOptionCard(theme::MaterialIcons::storefront, QStringLiteral("แสดงโลโก้บนใบเสร็จ"),
                                      QStringLiteral("ถ้าไม่มีโลโก้ร้าน ระบบจะใช้โลโก้แอป POS Plattera แทน"),
                                      _options.showReceiptLogo, QStringLiteral("OptionReceiptLogo"),
                                      [this](bool on) { _setSwitch(QStringLiteral("show_receipt_logo"), on); }));
    _cards->addWidget(buildNotificationCard());
    _cards->addSpacing(24);
    _cards->addStretch(1);
    // Sent last, when `_options` and the cards agree. The sound list listens to it and has no
    // other notice of a change.
    emit changed();
}

void PosOptionsSettingsScreen::showReadState()
{
    // The two flags give three states. Neither set: the loading line shows. `_fetched` without
    // `_read`: the failure card with its retry shows. `_read` set: both are hidden, whatever
    // `_fetched` says.
    _loadingLine->setVisible(!_read && !_fetched);
    _readFailure->setVisible(!_read && _fetched);
}

QWidget *PosOptionsSettingsScreen::buildOptionCard(char16_t icon, const QString &title, const QString &subtitle,
                                                   bool value, const QString &name, std::function<void(bool)> onChange)
{
    Card *card = plainCard();
    QHBoxLayout *row = titleRow(icon, AppColors::brandDeep, title, subtitle);
    QCheckBox *box = switchBox(value, name);
    // Enabled is decided only when the card is built, so a change of `_read` has no effect on
    // screen until render() runs again.
    box->setEnabled(_read);
    // The card is the context object, so the connection ends with it when the next render() throws
    // the card away.
    connect(box, &QCheckBox::toggled, card, [onChange = std::move(onChange)](bool on) { onChange(on); });
    row->addWidget(box, 0, Qt::AlignVCenter);
    card->setLayout(row);
    return card;
}

QWidget *PosOptionsSettingsScreen::buildChoiceCard(char16_t icon, const QString &title, const QString &subtitle,
                                                   const std::vector<std::pair<QString, QString>> &choices,
                                                   const QString &current, const QString &name,
                                                   std::function<void(QString)> onChoose)
{
    Card *card = plainCard();
    auto *column = new QVBoxLayout(card);
    column->addLayout(titleRow(icon, AppColors::brandDeep, title, subtitle));
    auto *buttons = new QHBoxLayout;
    for (const auto &[value, label] : choices) {
        auto *button = new QPushButton(label);
        // The name is made of the card's name and the value, for example "OptionQrMode_static", so
        // that each button can be found on its own.
        button->setObjectName(name + QLatin1Char('_') + value);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(choiceStyle(value == current));
        button->setEnabled(_read);
        // There is no check for the value already chosen: pressing the marked button runs the
        // setter again, and with it another sync.
        connect(button, &QPushButton::clicked, card, [onChoose, value] { onChoose(value); });
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    return card;
}

QWidget *PosOptionsSettingsScreen::buildVatCard()
{
    Card *card = plainCard();
    auto *column = new QVBoxLayout(card);
    // VAT has no on/off flag of its own; a rate above 0 means on. Switching it off therefore
    // stores the rate 0.
    const bool on = _options.vatRate > 0;
    const QString subtitle = _options.hasTaxId ? QStringLiteral("มีเลขประจำตัวผู้เสียภาษี: ") + _options.taxId +
                                                     QStringLiteral(" (เปิดใช้อัตโนมัติ)")
                                               : QStringLiteral("เปิดเมื่อร้านค้าจดทะเบียนภาษีมูลค่าเพิ่มในไทย");
    QHBoxLayout *row = titleRow(StoreIcons::receipt, on ? AppColors::success : AppColors::textMuted,
                                QStringLiteral("คิดภาษีมูลค่าเพิ่ม (VAT 7%)"), subtitle);
    if (_options.hasTaxId) {
        auto *badge = new QLabel(QStringLiteral("บังคับ ภ.พ.20"));
        badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:2px 8px;font-size:11px;"
                                            "font-weight:600;")
                                 .arg(AppColors::withAlpha(AppColors::warning, 0.14).name(QColor::HexArgb),
                                      AppColors::warning.name()));
        // Index 2 is the place after the tile and the text. The switch is added further down and
        // so ends up to the right of the badge.
        row->insertWidget(2, badge, 0, Qt::AlignTop);
    }
    QCheckBox *box = switchBox(on, QStringLiteral("OptionVat"));
    box->setEnabled(_read);
    // The switch stays enabled for a store with a tax id. _toggleVat refuses the change, tells the
    // cashier why and redraws the card.
    connect(box, &QCheckBox::toggled, card, [this](bool value) { _toggleVat(value); });
    row->addWidget(box, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The modes are offered only while VAT is on. The captions are fixed examples at 7%: a price
    // of 100 with VAT inside holds 100 / 1.07 = 93.46 as the base and 6.54 as VAT, and with VAT on
    // top it becomes 107.
    if (on) {
        auto *modes = new QHBoxLayout;
        for (const auto &[mode, title, caption] :
             {std::tuple{"included", "ราคารวม VAT", "100 = ฐาน 93.46 + VAT 6.54"},
              std::tuple{"excluded", "ราคาแยก VAT", "100 + VAT 7% = 107"}}) {
            // The title and caption are Thai in narrow literals and have to be read as UTF-8;
            // Latin-1 would garble them. The mode itself is plain ASCII, so fromLatin1 is enough
            // for it.
            auto *tile = new QPushButton(QString::fromUtf8(title) + QLatin1Char('\n') + QString::fromUtf8(caption));
            const QString value = QString::fromLatin1(mode);
            tile->setObjectName(QStringLiteral("OptionVatMode_") + value);
            tile->setStyleSheet(choiceStyle(_options.vatMode == value));
            tile->setEnabled(_read);
            // The present rate is passed along, so a press on a tile changes the mode and leaves
            // the rate as it is.
            connect(tile, &QPushButton::clicked, card, [this, value] { _saveVatSettings(value, _options.vatRate); });
            modes->addWidget(tile, 1);
        }
        column->addLayout(modes);
    }
    return card;
}

QWidget *PosOptionsSettingsScreen::buildNotificationCard()
{
    Card *card = plainCard();
    card->setObjectName(QStringLiteral("NotificationCard"));
    auto *column = new QVBoxLayout(card);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    // This button and the preview buttons do not wait for `_read`: they change none of the
    // options, so nothing of theirs can reach the store's settings.
    QPushButton *enable = pos::posButton(QStringLiteral("เปิดแจ้งเตือนเครื่องนี้"), pos::PosButtonKind::Dark, 42);
    enable->setObjectName(QStringLiteral("EnableDeviceNotifications"));
    connect(enable, &QPushButton::clicked, this, [this] { _enableDeviceNotifications(); });
    top->addWidget(enable, 1);
    QPushButton *test = iconButton(StoreIcons::notificationsActive, QStringLiteral("ทดสอบการแจ้งเตือน"),
                                   QStringLiteral("PreviewNotification"));
    connect(test, &QPushButton::clicked, this, [this] { _testNotification(); });
    top->addWidget(test);
    column->addLayout(top);

    QHBoxLayout *voice = titleRow(StoreIcons::volumeUp, AppColors::indigo, QStringLiteral("อ่านเสียงภาษาไทย"),
                                  QStringLiteral("พูดแจ้งเตือนเมื่อมีออเดอร์เข้าใหม่"));
    QPushButton *speak = iconButton(StoreIcons::volumeUp, QStringLiteral("ทดสอบเสียงอ่าน"), QStringLiteral("PreviewVoice"));
    connect(speak, &QPushButton::clicked, this, [this] { _testVoice(); });
    voice->addWidget(speak, 0, Qt::AlignVCenter);
    QCheckBox *voiceBox = switchBox(_options.voiceEnabled, QStringLiteral("OptionVoice"));
    voiceBox->setEnabled(_read);
    connect(voiceBox, &QCheckBox::toggled, this,
            [this](bool on) { _setSwitch(QStringLiteral("notification_voice_enabled"), on); });
    voice->addWidget(voiceBox, 0, Qt::AlignVCenter);
    column->addLayout(voice);

    // The readable name is used twice below. The box at the bottom always shows it, while the
    // row's subtitle shows it only when a sound has been chosen and asks for a choice otherwise.
    const QString readable = readableSoundName(_options.sound, _options.uploadedName);
    QHBoxLayout *sound = titleRow(StoreIcons::musicNote, AppColors::warning, QStringLiteral("เปิดใช้เสียงแจ้งเตือน"),
                                  _options.sound ? readable : QStringLiteral("เปิดเสียงและเลือกเสียงด้านล่าง"));
    QCheckBox *soundBox = switchBox(_options.soundEnabled, QStringLiteral("OptionSound"));
    soundBox->setEnabled(_read);
    connect(soundBox, &QCheckBox::toggled, this,
            [this](bool on) { _setSwitch(QStringLiteral("notification_sound_enabled"), on); });
    sound->addWidget(soundBox, 0, Qt::AlignVCenter);
    column->addLayout(sound);

    column->addWidget(textLabel(QStringLiteral("เสียงแจ้งเตือนระบบ"), 13, QFont::DemiBold, AppColors::textSecondary));
    auto *current = new QWidget;
    current->setObjectName(QStringLiteral("CurrentSoundBox"));
    current->setAttribute(Qt::WA_StyledBackground);
    current->setStyleSheet(QStringLiteral("#CurrentSoundBox{background:%1;border-radius:12px;}")
                               .arg(AppColors::surfaceMuted.name()));
    auto *box = new QHBoxLayout(current);
    // With no sound chosen, the first built-in one stands in as the current sound. The sound list
    // marks its first row by the same rule, so a change here has to be made there as well.
    const std::optional<QString> shown =
        _options.sound ? _options.sound : std::optional<QString>(QString::fromLatin1(builtinSounds().front().asset));
    // `shown` always holds a value, so an empty `_previewing` never equals it and the button shows
    // play while nothing is being previewed.
    QPushButton *play = iconButton(_previewing == shown ? StoreIcons::pause : StoreIcons::playArrow,
                                   QStringLiteral("ทดสอบเสียงปัจจุบัน"), QStringLiteral("PreviewCurrentSound"));
    connect(play, &QPushButton::clicked, this, [this, shown] { _togglePreviewSound(shown); });
    box->addWidget(play);
    auto *names = new QVBoxLayout;
    QLabel *name = textLabel(readable, 15, QFont::DemiBold, AppColors::textPrimary);
    name->setObjectName(QStringLiteral("CurrentSoundName"));
    names->addWidget(name);
    names->addWidget(textLabel(QStringLiteral("เสียงที่ใช้เตือนออเดอร์ใหม่เข้า"), 12, QFont::Normal, AppColors::textSecondary));
    box->addLayout(names, 1);
    QPushButton *change = pos::posButton(QStringLiteral("เปลี่ยนเสียง"), pos::PosButtonKind::Dark, 36);
    change->setObjectName(QStringLiteral("ChangeSound"));
    change->setEnabled(_read); // a sound chosen there is sent with the rest
    connect(change, &QPushButton::clicked, this, [this] { _showSoundSelectorDialog(); });
    box->addWidget(change);
    column->addWidget(current);
    return card;
}

// ---- loading ----

QCoro::Task<> PosOptionsSettingsScreen::_loadSettings()
{
    QPointer<PosOptionsSettingsScreen> self(this);
    // The device's values are drawn before the first wait, so the page has content even if the
    // database or the network is slow or fails.
    _options = loadLocalPosOptions(_brandId);
    render();
    std::optional<qint64> printerCopies;
    try {
        const Json row = co_await DatabaseHelper::instance().getPrinterSettings(_brandId);
        const Json &copies = jsonMember(row, "copies");
        // The count is parsed from its text, so a number and a numeric string are both accepted. A
        // null, other text or a failed read leaves `printerCopies` empty, and the stored
        // preference is then the only source.
        bool ok = false;
        const qint64 value = jsonText(copies).toLongLong(&ok);
        if (!copies.is_null() && ok)
            printerCopies = value;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    _options.receiptCopies =
        shownReceiptCopies(printerCopies, PreferencesStore::instance().getInt(PosOptionKeys::receiptCopies(_brandId)));
    render();
    // The fetch comes last, so the reply is laid over the printer's count. Run side by side, the
    // slower database read could overwrite a value the reply had just set.
    co_await _fetchRemoteSettings();
}

QCoro::Task<> PosOptionsSettingsScreen::_fetchRemoteSettings()
{
    // One fetch at a time: a second one could finish in the other order and put an older reply
    // over a newer one.
    if (_fetching)
        co_return;
    QPointer<PosOptionsSettingsScreen> self(this);
    const QString brandId = _brandId; // read now: the screen may be gone when the reply comes
    _fetching = true;
    // Cleared for a retry as well, so the failure card gives way to the loading line while the new
    // request runs.
    _fetched = false;
    showReadState();
    bool read = false;
    try {
        const std::optional<QString> token = co_await inventoryToken();
        // A missing session, a status other than 200 and a reply without settings are all thrown
        // into the catch below. The cause goes to the log, and the cashier sees the same failure
        // card for each.
        if (!token || token->isEmpty())
            throw std::runtime_error("no session");
        const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::settings(), *token);
        if (reply.status != 200)
            throw std::runtime_error("status " + std::to_string(reply.status));
        // The device's keys are written even when the screen has gone; the screen only shows them.
        PosOptions fetched = self ? _options : loadLocalPosOptions(brandId);
        // The reply is laid over a copy, so a refused reply leaves `_options` as it was. Only an
        // accepted one is copied back, and only if there is still a screen to show it.
        if (!applyRemotePosOptions(fetched, reply.body, brandId))
            throw std::runtime_error("the reply holds no store's settings");
        if (self)
            _options = fetched;
        read = true;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[SETTINGS] fetch failed:" << error.what();
    }
    // The flags below are members and have gone with the screen, so there is nothing to reset.
    if (!self)
        co_return;
    _fetching = false;
    _fetched = true;
    // Once true, `_read` stays true: a later failure does not lock controls whose values have
    // already been read.
    _read = _read || read;
    // The controls were built disabled, and only this rebuild enables them after the first good
    // reply.
    render();
    showReadState();
}

// ---- cloud sync ----

QCoro::Task<> PosOptionsSettingsScreen::_syncAllSettingsToCloud()
{
    // The body is the whole set: unread, it would carry this device's defaults over the store's values.
    if (!_read)
        co_return;
    QPointer<PosOptionsSettingsScreen> self(this);
    // The loader is made inside the builder, which is moved away, yet it has to be closed at the
    // end of this method. Both share the holder, and the QPointer in it turns null if the loader
    // is destroyed earlier.
    auto holder = std::make_shared<QPointer<QWidget>>();
    ResponsiveModalOptions modalOptions;
    // A tap beside the loader must not close it: while it is up, the cashier cannot change another
    // option in the middle of a sync.
    modalOptions.barrierDismissible = false;
    ModalBuilder builder = [holder]() -> QWidget * {
        auto *loader = new KelvaroLoading(false, QStringLiteral("กำลังซิงค์..."));
        loader->setObjectName(QStringLiteral("SyncLoading"));
        *holder = loader;
        return loader;
    };
    // The modal's task is deliberately not awaited. Waiting for it would block here until the
    // loader closes, and it is this method that closes it.
    showResponsiveModal(std::move(builder), this, 200, modalOptions);
    // The body is fixed before the first wait, so what is posted and what is merged after a good
    // reply are the same set, even if `_options` changes in between.
    const Json body = _options.syncBody();
    const QString brandId = _brandId;
    // Said to the cashier in Thai; the reply itself goes to the log only.
    std::optional<QString> failure;
    try {
        const std::optional<QString> token = co_await inventoryToken();
        if (!token || token->isEmpty()) {
            failure = QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่");
        } else {
            const InventoryReply reply = co_await sendInventoryRequest("POST", ApiService::settings(), *token, body);
            if (reply.status == 200) {
                // The local copy of the record takes the body only after a 200, so it does not
                // claim values the server refused. The brand id was copied above, so this works
                // after the screen has gone.
                BrandSettings::mergeOptions(brandId, body);
            } else {
                qDebug().noquote() << "[SETTINGS] sync refused:" << reply.status
                                   << QString::fromStdString(reply.body.dump());
                failure = QStringLiteral("เซิร์ฟเวอร์ไม่รับการตั้งค่า (รหัส %1) กรุณาลองใหม่อีกครั้ง").arg(reply.status);
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[SETTINGS] sync failed:" << error.what();
        failure = QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ กรุณาลองใหม่อีกครั้ง");
    }
    // A failed sync rolls nothing back: `_options` and the preferences keep the new value on this
    // device, and the next sync sends it again as part of the whole set. The toast needs the
    // screen; the log lines above do not.
    if (failure && self)
        AppToast::error(this, QStringLiteral("ซิงค์ข้อมูลไม่สำเร็จ: ") + *failure);
    // Run on success and failure alike and without asking for `self`: left open, the loader could
    // not be dismissed by a tap beside it.
    if (*holder)
        ResponsiveModal::pop(*holder);
}

// ---- setters ----
// Each refuses until the store's settings are read (isSettingsRead): its controls are disabled till then.

QCoro::Task<> PosOptionsSettingsScreen::_setSwitch(const QString &key, bool value)
{
    if (!_read)
        co_return;
    // `key` refers to a temporary of the caller, which may be gone once this coroutine first
    // waits. The copy lives as long as the coroutine does.
    const QString name = key;
    bool *field = nullptr;
    if (name == QLatin1String("pos_show_barcode_products"))
        field = &_options.showBarcodeProducts;
    else if (name == QLatin1String("auto_print_new_order"))
        field = &_options.autoPrintNewOrder;
    else if (name == QLatin1String("show_receipt_logo"))
        field = &_options.showReceiptLogo;
    else if (name == QLatin1String("notification_voice_enabled"))
        field = &_options.voiceEnabled;
    else if (name == QLatin1String("notification_sound_enabled"))
        field = &_options.soundEnabled;
    // An unknown key stops here, before anything is written, so no stray preference is created.
    if (!field)
        co_return;
    *field = value;
    // For a brand id "b1", the auto-print switch is stored as "auto_print_new_order_b1". This has
    // to stay the same key that PosOptionKeys gives for the option, or the value would not be
    // found on the next load.
    PreferencesStore::instance().setBool(name + QLatin1Char('_') + _brandId, value);
    render();
    co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_setShowProductImages(bool value)
{
    if (!_read)
        co_return;
    auto &prefs = PreferencesStore::instance();
    prefs.setBool(PosOptionKeys::showProductImages(_brandId), value);
    _options.showProductImages = value;
    // Hiding the pictures always brings the names back.
    if (!value) {
        // One rule is kept by this setter and _setShowProductNames together: pictures and names
        // are not both hidden, as a product button would then show neither. Here the names are
        // switched on and stored along with the pictures' change.
        _options.showProductNames = true;
        prefs.setBool(PosOptionKeys::showProductNames(_brandId), true);
    }
    render();
    co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_setShowProductNames(bool value)
{
    if (!_read)
        co_return;
    // The other half of that rule: with the pictures hidden, a request to hide the names is
    // dropped without storing or syncing. The box has already flipped under the finger, so the
    // cards are redrawn to put it back.
    if (!value && !_options.showProductImages) {
        render(); // the switch stays on
        co_return;
    }
    _options.showProductNames = value;
    PreferencesStore::instance().setBool(PosOptionKeys::showProductNames(_brandId), value);
    render();
    co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_setTableQrMode(QString mode)
{
    if (!_read)
        co_return;
    // Only the two known modes get through. Anything else is ignored without a redraw, as a choice
    // button keeps no state that would need putting back.
    if (mode != QLatin1String("static") && mode != QLatin1String("rotating"))
        co_return;
    _options.tableQrMode = mode;
    PreferencesStore::instance().setString(PosOptionKeys::tableQrMode(_brandId), mode);
    render();
    co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_setProductSize(QString size)
{
    if (!_read)
        co_return;
    _options.productSize = size;
    PreferencesStore::instance().setString(PosOptionKeys::productSize(_brandId), size);
    // The size is stored twice: under the brand's key and under one without a brand id. The second
    // is overwritten by each choice, whichever brand is open.
    PreferencesStore::instance().setString(PosOptionKeys::globalProductSize, size);
    render();
    co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_setReceiptCopies(int count)
{
    if (!_read)
        co_return;
    QPointer<PosOptionsSettingsScreen> self(this);
    const QString brandId = _brandId;
    // The count is brought to 1 or 2: 0 and 1 give 1, 2 and 3 give 2. A text that toInt() cannot
    // read arrives as 0 and so becomes 1.
    const int copies = count > 1 ? 2 : 1;
    _options.receiptCopies = copies;
    PreferencesStore::instance().setInt(PosOptionKeys::receiptCopies(brandId), copies);
    render();
    try {
        // The printer row holds a count as well, and _loadSettings reads it at the next opening,
        // so it has to follow the preference. Saving takes the whole row, so the ip and mac are
        // read first and handed back unchanged; without them the printer's address would be lost.
        const Json row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
        co_await DatabaseHelper::instance().savePrinterSettings(brandId, copies, jsonText(row, "ip"),
                                                                jsonText(row, "mac"));
    } catch (const std::exception &error) {
        // A failed write to the printer row does not stop the change: the preference is already
        // stored, and the sync below still runs.
        qDebug().noquote() << "[SETTINGS] printer copies not saved:" << error.what();
    }
    if (self)
        co_await _syncAllSettingsToCloud();
}

QCoro::Task<> PosOptionsSettingsScreen::_toggleVat(bool on)
{
    if (!_read)
        co_return;
    // For a store with a tax id, the switch changes nothing in either direction. Only switching
    // off brings the warning, and the redraw puts the box back to what the rate says.
    if (_options.hasTaxId) {
        if (!on)
            AppToast::warning(this, QStringLiteral("ร้านค้าได้ลงทะเบียนเลขประจำตัวผู้เสียภาษีไว้ ระบบบังคับคิด VAT 7% ตามกฎหมาย"));
        render();
        co_return;
    }
    // On means a rate of 7 and off means 0. No mode is passed, and _saveVatSettings settles it.
    co_await _saveVatSettings(std::nullopt, on ? 7.0 : 0.0);
}

QCoro::Task<> PosOptionsSettingsScreen::_saveVatSettings(std::optional<QString> mode, std::optional<double> rate)
{
    if (!_read)
        co_return;
    // Without a rate the present one is kept, and the result is held within 0 to 100: 120 becomes
    // 100 and -5 becomes 0.
    double value = std::clamp(rate.value_or(_options.vatRate), 0.0, 100.0);
    // A second guard for the tax id rule, behind the one in _toggleVat: whoever calls this, such a
    // store cannot end with a rate of 0. It gets 7 and the cashier is told.
    if (_options.hasTaxId && value <= 0) {
        AppToast::warning(this, QStringLiteral("ร้านค้าลงทะเบียนเลขประจำตัวผู้เสียภาษีไว้ ระบบบังคับคิด VAT 7%"));
        value = 7;
    }
    _options.vatRate = value;
    // Just two values can be stored: "excluded" when exactly that is given, and "included" for
    // anything else, an absent mode among them. VAT switched on through _toggleVat thus starts as
    // "included".
    _options.vatMode = mode == QStringLiteral("excluded") ? QStringLiteral("excluded") : QStringLiteral("included");
    PreferencesStore::instance().setDouble(BrandSettings::vatRateKey(_brandId), value);
    PreferencesStore::instance().setString(PosOptionKeys::vatMode(_brandId), _options.vatMode);
    render();
    co_await _syncAllSettingsToCloud();
}

// ---- order alert ----

QCoro::Task<> PosOptionsSettingsScreen::_enableDeviceNotifications()
{
    QPointer<PosOptionsSettingsScreen> self(this);
    bool enabled = false;
    try {
        enabled = co_await AppNotificationService::enableForCurrentDevice();
    } catch (const std::exception &error) {
        // A device without push messages answers with an error: it is said like a refusal.
        qDebug().noquote() << "[FCM] enable failed:" << error.what();
    }
    if (!self)
        co_return;
    if (enabled)
        AppToast::success(this, QStringLiteral("เปิดแจ้งเตือนสำหรับเครื่องนี้แล้ว"));
    else
        AppToast::warning(this, QStringLiteral("ยังเปิดแจ้งเตือนไม่ได้ กรุณาอนุญาต Notification ในการตั้งค่า"));
}

QCoro::Task<> PosOptionsSettingsScreen::_selectBuiltinSound(QString asset)
{
    if (!_read)
        co_return;
    auto &prefs = PreferencesStore::instance();
    // The same asset goes under the brand's key and the two device-wide keys.
    // _clearNotificationSound later compares those keys with the brand's to decide which of them
    // to remove, so they have to be written alike.
    prefs.setString(PosOptionKeys::soundPath(_brandId), asset);
    prefs.setString(PosOptionKeys::globalSoundPath, asset);
    prefs.setString(PosOptionKeys::lastSelectedSound, asset);
    // Choosing a sound also switches the sound on, in the preferences and in `_options`, so the
    // choice is not left silent by an earlier switch-off.
    prefs.setBool(PosOptionKeys::soundEnabled(_brandId), true);
    _options.sound = asset;
    _options.soundEnabled = true;
    render();
    co_await _syncAllSettingsToCloud();
}

bool PosOptionsSettingsScreen::_storeUploadedSound(const QString &sourcePath, const QByteArray &bytes,
                                                  const QString &pickedName)
{
    // Each step below that fails returns false before the preferences or `_options` are touched,
    // so the sound used until now stays in force.
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("notification_sounds"));
    if (!QDir().mkpath(folder))
        return false;
    const QString destination = QDir(folder).filePath(uploadedSoundFileName(_brandId, pickedName));
    QByteArray data = bytes;
    // A source path takes precedence: its contents replace `bytes`, which count only when the path
    // is empty.
    if (!sourcePath.isEmpty()) {
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        data = source.readAll();
    }
    // An empty file, or one from which nothing could be read, is refused before the destination is
    // opened.
    if (data.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the destination only on commit(). If the
    // disk fills up midway, an earlier upload of the same name survives whole.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return false;
    // Written only after the commit, so the preferences do not point to a file that was not fully
    // saved. They name the copy and not the picked file, which the user may move or delete.
    auto &prefs = PreferencesStore::instance();
    prefs.setString(PosOptionKeys::soundPath(_brandId), destination);
    prefs.setString(PosOptionKeys::globalSoundPath, destination);
    prefs.setString(PosOptionKeys::lastSelectedSound, destination);
    prefs.setBool(PosOptionKeys::soundEnabled(_brandId), true);
    _options.sound = destination;
    _options.soundEnabled = true;
    render();
    AppToast::success(this, QStringLiteral("บันทึกเสียงแจ้งเตือนไว้ในเครื่องแล้ว"));
    return true;
}

QCoro::Task<> PosOptionsSettingsScreen::_pickNotificationSound()
{
    QPointer<PosOptionsSettingsScreen> self(this);
    Json arguments = Json::object();
    // One group of file types for the chooser. The outer Json::array makes it a list holding a
    // single object with a label and its extensions.
    arguments["acceptedTypeGroups"] = Json::array(
        {Json{{"label", "เสียง"}, {"extensions", Json::array({"mp3", "m4a", "wav", "aac", "ogg"})}}});
    Json chosen;
    try {
        const engine::MethodChannel selector(QString::fromLatin1(plugins::channels::kFileSelector));
        chosen = co_await selector.invokeMethod(QStringLiteral("openFile"), std::move(arguments));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[SOUND] no file chosen:" << error.what();
        co_return;
    }
    // Anything but a non-empty string, such as a null, counts as no choice and ends without a
    // message. The chooser can stay open for long, so the screen is checked as well.
    if (!self || !chosen.is_string() || chosen.get<std::string>().empty())
        co_return;
    const QString path = QString::fromStdString(chosen.get<std::string>());
    // The empty byte array goes with a path: _storeUploadedSound reads the file itself. The picked
    // name is passed on for the name of the copy.
    _storeUploadedSound(path, QByteArray(), QFileInfo(path).fileName());
}

QCoro::Task<> PosOptionsSettingsScreen::_clearNotificationSound()
{
    auto &prefs = PreferencesStore::instance();
    // The brand's path has to be read before it is removed; it is what the device-wide keys are
    // compared with below. If, say, the first of them holds the same path and the second another
    // sound, only the first is removed.
    const std::optional<QString> cleared = prefs.getString(PosOptionKeys::soundPath(_brandId));
    prefs.remove(PosOptionKeys::soundPath(_brandId));
    prefs.remove(PosOptionKeys::soundBase64(_brandId));
    prefs.remove(PosOptionKeys::soundName(_brandId));
    // The device-wide keys were set by the same upload: left behind, the alert would keep playing the
    // sound the card no longer shows.
    if (cleared) {
        for (const QString &key : {PosOptionKeys::globalSoundPath, PosOptionKeys::lastSelectedSound})
            if (prefs.getString(key) == cleared)
                prefs.remove(key);
    }
    _options.sound.reset();
    _options.uploadedName.reset();
    // Only the preview of an upload is stopped; a built-in sound being previewed plays on. A timer
    // still pending for the stopped preview finds `_previewing` empty and does nothing.
    if (isUploadedSound(_previewing)) {
        AppNotificationService::stopNotificationSound();
        _previewing.reset();
    }
    render();
    co_return;
}

QCoro::Task<> PosOptionsSettingsScreen::_testNotification()
{
    QPointer<PosOptionsSettingsScreen> self(this);
    const AppNotificationService::PreviewOutcome outcome = co_await AppNotificationService::previewNotification();
    if (!self)
        co_return;
    // The banner says the alert is ready; what it could not sound is said beside it, in one message.
    QStringList silent;
    // A missing audio output and a sound that cannot be played have separate messages, as the
    // cashier has to act differently on each. A silent voice adds its own line, so one toast may
    // hold two reasons.
    if (outcome.sound != SoundPlay::Taken)
        silent << (outcome.sound == SoundPlay::NoOutput ? kNoSoundOutput : kSoundNotPlayable);
    if (!outcome.voiceSpoken)
        silent << kNoSpeechEngine;
    if (!silent.isEmpty())
        AppToast::error(this, silent.join(QLatin1Char('\n')));
}

QCoro::Task<> PosOptionsSettingsScreen::_testVoice()
{
    QPointer<PosOptionsSettingsScreen> self(this);
    const bool spoken = co_await AppNotificationService::previewThaiVoice();
    // Only a failure is reported: a voice that spoke has already been heard.
    if (self && !spoken)
        AppToast::error(this, kNoSpeechEngine);
}

QCoro::Task<> PosOptionsSettingsScreen::_togglePreviewSound(std::optional<QString> sound)
{
    QPointer<PosOptionsSettingsScreen> self(this);
    // Pressing the sound that is being previewed stops it. Any other sound goes on below and takes
    // its place.
    if (_previewing == sound) {
        co_await AppNotificationService::stopNotificationSound();
        if (self) {
            _previewing.reset();
            render();
        }
        co_return;
    }
    // Both are set before the wait, so the button turns to pause at once and this press has its
    // own number. If A starts as run 1 and B is pressed next as run 2, A's late answer sees 1
    // against 2 and leaves B's button alone.
    _previewing = sound;
    const int run = ++_previewRun;
    render();
    const SoundPlay played = co_await AppNotificationService::previewNotificationSound(sound.value_or(QString()));
    if (!self || run != _previewRun)
        co_return;
    // The button shows the pause only while a sound can be playing: refused, it is play again and the reason
    // is said; heard, it is play again once the longest preview is over (the player does not say when a sound
    // has ended).
    const auto backToPlay = [this] {
        _previewing.reset();
        render();
    };
    if (played != SoundPlay::Taken) {
        backToPlay();
        AppToast::error(this, played == SoundPlay::NoOutput ? kNoSoundOutput : kSoundNotPlayable);
        co_return;
    }
    // The screen is the timer's context, so the timer is dropped if the screen is deleted and the
    // captured `this` stays valid. A stop does not change the run number, hence the extra look at
    // `_previewing`.
    QTimer::singleShot(kPreviewLimitMs, this, [this, run, backToPlay] {
        if (run == _previewRun && _previewing)
            backToPlay();
    });
}

} // namespace app::store

namespace app::store {

namespace {

// The sound list: redrawn from the screen's state after every action.
class SoundSelector : public QWidget {
public:
    // The dialog keeps no choice of its own. Taps go to the screen's methods, and the rows are
    // drawn again when the screen reports a change.
    explicit SoundSelector(PosOptionsSettingsScreen *screen) : _screen(screen)
    {
        setObjectName(QStringLiteral("SoundSelector"));
        pos::PosDialogBody *body = nullptr;
        QVBoxLayout *column = pos::posDialogFrame(this, QMargins(20, 18, 20, 18), 10, &body);
        auto *head = new QHBoxLayout;
        head->addWidget(pos::posDialogHeader(StoreIcons::musicNote, QStringLiteral("เลือกเสียงแจ้งเตือน"),
                                             QStringLiteral("แตะเลือกเสียงและทดสอบฟังได้ทันที")),
                        1);
        QPushButton *close = pos::posCloseButton(QStringLiteral("SoundSelectorClose"));
        connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        head->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(head);
        QVBoxLayout *rows = nullptr;
        QScrollArea *scroll = scrollColumn(rows, 6, Qt::white);
        scroll->setFixedHeight(330);
        _rows = rows;
        column->addWidget(scroll);
        auto *buttons = new QHBoxLayout;
        QPushButton *upload = pos::posButton(QStringLiteral("อัปโหลด MP3"), pos::PosButtonKind::Outline, 42);
        upload->setObjectName(QStringLiteral("SoundUpload"));
        connect(upload, &QPushButton::clicked, this, [this] {
            if (_screen)
                _screen->_pickNotificationSound();
        });
        QPushButton *ok = pos::posButton(QStringLiteral("ตกลง"), pos::PosButtonKind::Dark, 42);
        ok->setObjectName(QStringLiteral("SoundSelectorOk"));
        // OK, the close button and Enter do the same: they only close. A tap on a row has already
        // stored its sound, so there is nothing left to confirm or to cancel.
        connect(ok, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        buttons->addWidget(upload, 1);
        buttons->addWidget(ok, 1);
        column->addLayout(buttons);
        body->setOnEnter([this] { ResponsiveModal::pop(this); });
        // A tap on a row, an upload, a clear and a preview all end in the screen's render(), which
        // sends changed(); that is how the marks and the pause icons here keep up. The call after
        // it draws the list for the first time.
        connect(screen, &PosOptionsSettingsScreen::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void addRow(const QString &name, bool selected, const std::optional<QString> &sound, std::function<void()> onTap,
                std::function<void()> onDelete)
    {
        // The whole row is a button with a layout inside it. An empty `onTap` leaves it without an
        // action, and an empty `onDelete` leaves out the delete button.
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("SoundRow"));
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(46);
        row->setStyleSheet(QStringLiteral("QPushButton{border-radius:12px;border:1px solid %1;background:%2;}")
                               .arg(selected ? AppColors::success.name() : AppColors::border.name(),
                                    selected ? AppColors::withAlpha(AppColors::success, 0.08).name(QColor::HexArgb)
                                             : AppColors::surface.name()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 4, 6, 4);
        auto *mark = new IconLabel(selected ? theme::MaterialIcons::checkCircle : char16_t(0xe836), 20,
                                   selected ? AppColors::success : AppColors::textMuted);
        // The mark and the label let the mouse through, so a press on them reaches the row
        // beneath. The play and delete buttons do not, and take their own presses.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark);
        QLabel *label = textLabel(name, 14, selected ? QFont::Bold : QFont::Normal, AppColors::textPrimary);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label, 1);
        const bool playing = _screen->previewingSound() == sound;
        QPushButton *play = iconButton(playing ? StoreIcons::pause : StoreIcons::playArrow, QString(),
                                       QStringLiteral("SoundRowPlay"));
        connect(play, &QPushButton::clicked, this, [this, sound] {
            if (_screen)
                _screen->_togglePreviewSound(sound);
        });
        line->addWidget(play);
        if (onDelete) {
            QPushButton *remove = iconButton(StoreIcons::deleteOutline, QStringLiteral("ล้างไฟล์นี้"),
                                             QStringLiteral("SoundClearUpload"));
            // Not a plain connect, because this button's action destroys the button: clearing the
            // upload ends in changed(), and refresh() then empties the list, this row included.
            removesItsRow(remove, onDelete);
            line->addWidget(remove);
        }
        if (onTap)
            connect(row, &QPushButton::clicked, this, [onTap] { onTap(); });
        _rows->addWidget(row);
    }

    void refresh()
    {
        // Without the screen there is no state to draw from, so the rows stay as they are. addRow
        // relies on this check when it asks the screen for the previewed sound.
        if (!_screen)
            return;
        clearLayout(_rows);
        const PosOptions &options = _screen->options();
        const bool uploaded = isUploadedSound(options.sound);
        // An uploaded sound gets a row above the built-in ones. It is in use whenever it is
        // listed, so it is drawn as selected and has no tap action, only play and delete.
        if (uploaded)
            addRow(QStringLiteral("ไฟล์อัปโหลด: ") + readableSoundName(options.sound, options.uploadedName), true,
                   options.sound, {}, [this] {
                       if (_screen)
                           _screen->_clearNotificationSound();
                   });
        bool first = true;
        for (const BuiltinSound &builtin : builtinSounds()) {
            const QString asset = QString::fromLatin1(builtin.asset);
            // Exactly one rule marks a row. With an upload, no built-in row is marked; with a
            // built-in sound chosen, the row with the same asset is; with none chosen, `first` is
            // true for the first row alone and marks that one.
            const bool selected = !uploaded && (options.sound ? *options.sound == asset : first);
            first = false;
            addRow(QString::fromUtf8(builtin.selectorName), selected, asset, [this, asset] {
                if (_screen)
                    _screen->_selectBuiltinSound(asset);
            }, {});
        }
        _rows->addStretch(1);
    }

    // The dialog does not own the screen and may outlive it, so the pointer clears itself and the
    // handlers test it before each use.
    QPointer<PosOptionsSettingsScreen> _screen;
    QVBoxLayout *_rows = nullptr;
};

} // namespace

QCoro::Task<> PosOptionsSettingsScreen::_showSoundSelectorDialog()
{
    // No result is taken from the dialog: what is chosen there has already gone through the
    // screen's own setters by the time it closes.
    QPointer<PosOptionsSettingsScreen> self(this);
    ModalBuilder builder = [self]() -> QWidget * { return new SoundSelector(self.data()); };
    co_await showResponsiveModal(std::move(builder), this, 400);
}

} // namespace app::store
