/*
 * Shows a shop's tables as cards in a grid or list, and lets staff add, rename and delete them,
 * show their order QR code or write it to an NFC tag. Opening reads the session, then the QR mode,
 * then the tables into _tables; render() rebuilds the cards from _tables, the search text, the
 * view and the NFC mode. A tapped card opens a form whose JSON result picks save, delete or QR,
 * and a successful change fetches the list again. Coroutines hold a QPointer to the screen and
 * test it after waiting, since the screen may be closed meanwhile.
 */
#include "app/store/table_management_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/core/field_limits.h"
#include "app/core/table_label.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/list_rows.h"
#include "app/kit/name_length.h"
#include "app/kit/app_toast.h"
#include "app/kit/bouncing_card.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/shell/shell_icons.h"
#include "app/store/brand_settings.h"
#include "app/store/pos_options_rules.h"
#include "app/store/store_icons.h"
#include "app/store/table_qr_modal.h"
#include "app/store/table_rules.h"
#include "app/kit/scan_field.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

// The saved view choice is found again by this exact text, so changing it makes devices fall back
// to the grid until the user picks a view again.
const QString kListViewKey = QStringLiteral("products_management_is_list_view");
// The width serves twice: columnCount() divides by it and render() caps grid cards at it. Changing
// one use without the other would leave gaps or squeeze the cards.
constexpr int kCellWidth = 150;
constexpr int kCellGap = 12;

// Builds the card's face; render() wraps it to make it tappable and sets its height. In a 68 px
// list row the 10 px margins leave 48 px for the 42 px badge, and in a 96 px grid cell 76 px for
// the 60 px badge, so a change to either size must keep the badge fitting. A table without a label
// shows "-".
QWidget *tableCard(const Json &table, bool list)
{
    const QString label = jsonText(table, "label");
    auto *card = new Card;
    card->setShadowEnabled(false);
    card->setRadius(16);
    card->setBorderColour(AppColors::border);
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *badge = new QLabel(label.isEmpty() ? QStringLiteral("-") : label);
    badge->setAlignment(Qt::AlignCenter);
    const int side = list ? 42 : 60;
    badge->setFixedSize(side, side);
    badge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:12px;font-size:%2px;font-weight:700;")
                             .arg(AppColors::darkTile.name())
                             .arg(list ? 16 : 20));
    if (list) {
        layout->addWidget(badge);
        layout->addWidget(textLabel(tableTitle(label), 15,
                                    QFont::DemiBold, AppColors::textPrimary),
                          1);
    } else {
        layout->addWidget(badge, 0, Qt::AlignCenter);
    }
    return card;
}

// The table form: one label field; for a table being edited also "ลบโต๊ะ". Closes with
// {"save": label} or {"delete": true}.
class TableForm : public QWidget {
public:
    // With no table the form is for a new one: _initial and _editedId stay empty and the QR and
    // delete buttons are not built. The tables are taken by value, so the form does not depend on
    // the screen's own list while it is open.
    TableForm(const std::optional<Json> &table, std::vector<Json> tables)
        : _initial(table ? jsonText(*table, "label") : QString()), _editedId(table ? jsonText(*table, "id") : QString()),
          _tables(std::move(tables))
    {
        setObjectName(QStringLiteral("TableForm"));
        // posDialogFrame fills this pointer through its last argument. The end of the constructor
        // needs it to connect the Enter action to submit(), so the frame has to be built first.
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        auto *head = new QHBoxLayout;
        head->addWidget(pos::posDialogHeader(ShellIcons::tableRestaurant,
                                             table ? QStringLiteral("แก้ไขข้อมูลโต๊ะ") : QStringLiteral("เพิ่มโต๊ะอาหารใหม่"),
                                             table ? QStringLiteral("จัดการข้อมูลและรหัสโต๊ะ")
                                                   : QStringLiteral("เพิ่มโต๊ะเพื่อรับคำสั่งซื้อ"),
                                             AppColors::darkTile),
                        1);
        QPushButton *close = pos::posCloseButton(QStringLiteral("TableFormClose"));
        // requestClose() is a coroutine whose task is dropped here. A QCoro task starts at once
        // and carries on without its handle, so the click handler returns while the question may
        // still be open.
        connect(close, &QPushButton::clicked, this, [this] { requestClose(); });
        head->addWidget(close, 0, Qt::AlignTop);
        layout->addLayout(head);
        layout->addWidget(fieldLabel(QStringLiteral("ชื่อเบอร์โต๊ะ *")));
        _label = new QLineEdit(_initial);
        _label->setObjectName(QStringLiteral("TableLabelField"));
        _label->setPlaceholderText(QStringLiteral("เช่น T-1, PP"));
        capNameLength(_label);
        layout->addWidget(_label);
        _error = textLabel(QString(), 12, QFont::Normal, AppColors::error);
        _error->setObjectName(QStringLiteral("TableLabelError"));
        _error->hide();
        // submit() shows the error without changing the field's text, so the message stays until
        // the user types again.
        connect(_label, &QLineEdit::textChanged, _error, &QWidget::hide);
        layout->addWidget(_error);
        // Both buttons need an existing record. They do no work themselves: the form closes with
        // {"qr": true} or {"delete": true}, and _openTableFormModal carries the choice out once
        // the dialog is gone.
        if (table) {
            QPushButton *qr = pos::posButton(QStringLiteral("QR สั่งอาหาร"), pos::PosButtonKind::Outline);
            qr->setObjectName(QStringLiteral("TableShowQr"));
            connect(qr, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json{{"qr", true}}); });
            layout->addWidget(qr);
            QPushButton *remove = pos::posButton(QStringLiteral("ลบโต๊ะ"), pos::PosButtonKind::Danger);
            remove->setObjectName(QStringLiteral("TableDelete"));
            connect(remove, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json{{"delete", true}}); });
            layout->addWidget(remove);
        }
        QPushButton *save = pos::posButton(table ? QStringLiteral("บันทึกการแก้ไข") : QStringLiteral("บันทึกโต๊ะ"),
                                           pos::PosButtonKind::Dark);
        save->setObjectName(QStringLiteral("TableSave"));
        connect(save, &QPushButton::clicked, this, [this] { submit(); });
        layout->addWidget(save);
        body->setOnEnter([this] { submit(); });
        // The form is not on screen yet while its constructor runs, so focus is set on the next
        // turn of the event loop. The QPointer covers a form that is destroyed before then.
        QTimer::singleShot(0, _label, [label = QPointer<QLineEdit>(_label)] {
            if (label)
                label->setFocus();
        });
    }

protected:
    // The back action (Escape) asks before dropping a typed name.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepting the key and returning keeps Escape from travelling on to the parent widgets,
        // so the dialog cannot be closed around the question in requestClose().
        if (event->key() == Qt::Key_Escape) {
            requestClose();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Checks the trimmed name and closes the form only when it passes; " T-1 " is checked and sent
    // as "T-1". The empty test comes first, so a blank field gets its own message rather than the
    // duplicate one. The edited table's id goes along with the duplicate check and is empty for a
    // new table.
    void submit()
    {
        const QString label = _label->text().trimmed();
        const QString reason = label.isEmpty() ? QStringLiteral("กรุณาระบุชื่อเบอร์โต๊ะ")
                               : tableLabelTaken(_tables, label, _editedId) ? QStringLiteral("มีโต๊ะชื่อนี้อยู่แล้ว")
                                                                            : QString();
        if (!reason.isEmpty()) {
            _error->setText(reason);
            _error->show();
            _label->setFocus();
            return;
        }
        // The form does not talk to the back end. The name travels back as the modal's result, and
        // _saveTableData sends it after the form has closed.
        ResponsiveModal::pop(this, Json{{"save", label.toStdString()}});
    }

    // Compares trimmed texts, so adding a blank after "T-1" does not count as an edit and the form
    // closes at once. Any other difference asks first. Closing here hands over no save, delete or
    // qr key, so the screen does nothing afterwards.
    QCoro::Task<> requestClose()
    {
        QPointer<TableForm> self(this);
        if (_label->text().trimmed() == _initial.trimmed()) {
            ResponsiveModal::pop(this);
            co_return;
        }
        const bool discard = co_await confirmDialog(
            this, ShellIcons::warningAmber, QStringLiteral("ละทิ้งการแก้ไข?"), QString(),
            QStringLiteral("ข้อมูลที่คุณกรอกไว้จะไม่ถูกบันทึก\nคุณแน่ใจหรือไม่ที่จะละทิ้งการแก้ไขนี้?"),
            QStringLiteral("แก้ไขต่อ"), QStringLiteral("ละทิ้ง"), false);
        // The form may have been destroyed while the question was open; self is then null and must
        // be tested before this is used.
        if (self && discard)
            ResponsiveModal::pop(this);
    }

    QString _initial;
    QString _editedId;
    // A copy from the moment the form opened. Tables added on another device since then are not in
    // it, so the duplicate check is a quick local one and the back end's answer still counts.
    std::vector<Json> _tables;
    QLineEdit *_label;
    QLabel *_error;
};

// Makes an id fit for a query string: "a&b" becomes "a%26b", where a bare "&" would end the
// parameter early. The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
QString encodedId(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

TableManagementScreen::TableManagementScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("จัดการโต๊ะอาหาร"), QStringLiteral("เพิ่มและแก้ไขเบอร์โต๊ะ สร้าง QR Code"),
                     ShellIcons::tableRestaurant, QStringLiteral("table"), parent)
{
    setObjectName(QStringLiteral("TableManagementScreen"));
    auto *toggle = new QWidget;
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(6);
    _gridButton = new IconTileButton(StoreIcons::gridView, AppColors::textOnBrand, AppColors::darkTile, 38);
    _gridButton->setObjectName(QStringLiteral("TableGridView"));
    _listButton = new IconTileButton(StoreIcons::viewList, AppColors::textSecondary, AppColors::surfaceMuted, 38);
    _listButton->setObjectName(QStringLiteral("TableListView"));
    connect(_gridButton, &QAbstractButton::clicked, this, [this] { _setListView(false); });
    connect(_listButton, &QAbstractButton::clicked, this, [this] { _setListView(true); });
    toggleRow->addWidget(_gridButton);
    toggleRow->addWidget(_listButton);
    shell()->setTrailing(toggle);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("TableSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาเบอร์โต๊ะ..."));
    // Filtering works on the tables already in memory, so each keystroke rebuilds the cards
    // without a request.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text;
        render();
    });
    searchRow->addWidget(_search, 1);
    auto *nfc = new QPushButton(QStringLiteral("N"));
    nfc->setObjectName(QStringLiteral("TableNfcMode"));
    nfc->setFixedSize(42, 42);
    nfc->setStyleSheet(QStringLiteral("font-weight:800;font-size:18px;border-radius:12px;border:1px solid %1;"
                                      "background:white;")
                           .arg(AppColors::border.name()));
    connect(nfc, &QPushButton::clicked, this, [this] { _toggleNfcMode(); });
    _nfcButton = nfc;
    // Stays hidden until refreshNfc() learns that the QR mode is static; the banner below starts
    // hidden for the same reason.
    _nfcButton->hide();
    searchRow->addWidget(_nfcButton);
    column->addLayout(searchRow);
    auto *nfcBanner = new QLabel(QStringLiteral("N   โหมดเขียน NFC เปิดอยู่: กดโต๊ะที่ต้องการ แล้วแตะแท็ก NFC"));
    nfcBanner->setObjectName(QStringLiteral("TableNfcBanner"));
    nfcBanner->setWordWrap(true);
    nfcBanner->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:12px;padding:8px 12px;font-weight:600;")
                                 .arg(AppColors::withAlpha(AppColors::success, 0.1).name(QColor::HexArgb),
                                      AppColors::success.name()));
    _nfcBanner = nfcBanner;
    _nfcBanner->hide();
    column->addWidget(_nfcBanner);

    auto *gridHost = new QWidget;
    _grid = new QGridLayout(gridHost);
    // columnCount() reads this widget's width, so its resizes are watched in eventFilter() as well
    // as the screen's own.
    gridHost->installEventFilter(this);
    _grid->setContentsMargins(0, 0, 0, 92);
    _grid->setSpacing(kCellGap);
    auto *scroll = new QScrollArea;
    // Lets the grid's host follow the width of the scroll area. Without it the host would keep its
    // own size and the column count would not track the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(gridHost);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    column->addWidget(scroll, 1);
    auto *empty = textLabel(QStringLiteral("ไม่พบข้อมูลโต๊ะ"), 15, QFont::Normal, AppColors::textSecondary);
    empty->setObjectName(QStringLiteral("TableEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    _emptyText = empty;
    // Shares the place of the scroll area with the same stretch; render() shows one of the two,
    // depending on whether any table matches.
    column->addWidget(_emptyText, 1);
    _emptyText->hide();

    addFloatingButton([this] { _openTableFormModal(std::nullopt); });
    showLoading();
    // The view is settled before the first render. getBool gives nothing when no choice was
    // stored, and the grid then stands.
    _isListView = false;
    if (const std::optional<bool> saved = PreferencesStore::instance().getBool(kListViewKey))
        _isListView = *saved;
    // These come last because a QCoro task runs at once up to its first real wait, and the steps
    // behind it use the NFC button, the banner, the grid and the empty text. Neither is awaited,
    // so the NFC check and the loading go on side by side.
    _checkNfcSupport();
    _loadSessionAndFetch();
}

// Reads token and brand, then the QR mode, then the tables. If the brand read throws after the
// token was found, the token is dropped too, so both cases end in the same failure view. Its retry
// runs this whole method again, while a failed table fetch retries just the fetch.
QCoro::Task<> TableManagementScreen::_loadSessionAndFetch()
{
    QPointer<TableManagementScreen> self(this);
    std::optional<QString> token;
    QString brand;
    try {
        token = co_await inventoryToken();
        brand = co_await StorageService::getBrandId();
    } catch (const std::exception &) {
        token.reset();
    }
    if (!self)
        co_return;
    if (!token) {
        showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { _loadSessionAndFetch(); });
        co_return;
    }
    _token = *token;
    _brandId = brand;
    co_await _loadTableQrMode();
    if (self)
        co_await _fetchTablesData();
}

// Applies the mode stored on the device first, so the NFC button can appear before the network
// answers, then asks the back end and stores its answer for the next start. A status other than
// 200, a reply without a mode or an exception leaves the stored mode in force, and the caller goes
// on to fetch the tables.
QCoro::Task<> TableManagementScreen::_loadTableQrMode()
{
    QPointer<TableManagementScreen> self(this);
    if (!_brandId.isEmpty())
        _applyTableQrMode(
            PreferencesStore::instance().getString(PosOptionKeys::tableQrMode(_brandId)).value_or(QString()));
    if (_token.isEmpty())
        co_return;
    try {
        const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::settings(), _token);
        if (!self || reply.status != 200)
            co_return;
        const std::optional<QString> mode = tableQrModeOfReply(reply.body, _brandId);
        if (!mode)
            co_return;
        if (!_brandId.isEmpty())
            PreferencesStore::instance().setString(PosOptionKeys::tableQrMode(_brandId), *mode);
        _applyTableQrMode(*mode);
    } catch (const std::exception &) {
        // The cached mode stays.
    }
}

// Unknown or empty text is ignored, so a missing stored value does not overwrite the current mode.
// Leaving static also ends NFC write mode, since _writeTableToNfc refuses to work in any other
// mode. The cards are rebuilt because each one fixes its tap action when it is made.
void TableManagementScreen::_applyTableQrMode(const QString &mode)
{
    if (mode != QLatin1String("static") && mode != QLatin1String("rotating"))
        return;
    _tableQrMode = mode;
    if (mode != QLatin1String("static"))
        _isNfcMode = false;
    refreshNfc();
    render();
}

// Brings the button and banner in line with _tableQrMode and _isNfcMode. It must be called after
// either changes, as nothing else updates them.
void TableManagementScreen::refreshNfc()
{
    const bool isStatic = _tableQrMode == QLatin1String("static");
    _nfcButton->setVisible(isStatic);
    _nfcButton->setStyleSheet(QStringLiteral("font-weight:800;font-size:18px;border-radius:12px;border:1px solid %1;padding:0;min-height:40px;max-height:40px;"
                                             "background:%2;color:%3;")
                                  .arg(AppColors::border.name(), _isNfcMode ? AppColors::success.name() : AppColors::surface.name(),
                                       _isNfcMode ? AppColors::textOnBrand.name() : AppColors::textPrimary.name()));
    _nfcBanner->setVisible(isStatic && _isNfcMode);
}

// Leaves its answer in _isNfcAvailable, which callers read after awaiting it. An exception or an
// answer that is not a boolean counts as no NFC.
QCoro::Task<> TableManagementScreen::_checkNfcSupport()
{
    QPointer<TableManagementScreen> self(this);
    bool available = false;
    try {
        const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kNfcWriter));
        const Json answer = co_await channel.invokeMethod(QStringLiteral("isNfcAvailable"));
        available = answer.is_boolean() && answer.get<bool>();
    } catch (const std::exception &) {
        available = false; // no NFC writer on this host
    }
    if (self)
        _isNfcAvailable = available;
}

// Switching off is immediate. Switching on asks the device again, because NFC may have been turned
// on or off since the screen opened; if it is not available the mode stays off and a warning
// shows. The render gives the cards their new tap action and colour.
QCoro::Task<> TableManagementScreen::_toggleNfcMode()
{
    QPointer<TableManagementScreen> self(this);
    if (_isNfcMode) {
        _isNfcMode = false;
        refreshNfc();
        render();
        co_return;
    }
    co_await _checkNfcSupport();
    if (!self)
        co_return;
    if (_isNfcAvailable)
        _isNfcMode = true;
    else
        AppToast::warning(this, QStringLiteral("อุปกรณ์นี้ยังไม่ได้เปิดใช้งาน NFC หรือเครื่องไม่รองรับ NFC ครับ"));
    refreshNfc();
    render();
}

// Writes one table's payload to a tag while a waiting dialog is open. A tap does nothing when the
// mode is not static or while _isWritingNfc is set. The table comes by value, because the card
// that passed it can be rebuilt during the waits.
QCoro::Task<> TableManagementScreen::_writeTableToNfc(Json table)
{
    if (_tableQrMode != QLatin1String("static") || _isWritingNfc)
        co_return;
    QPointer<TableManagementScreen> self(this);
    co_await _checkNfcSupport();
    if (!self)
        co_return;
    if (!_isNfcAvailable) {
        AppToast::warning(this, QStringLiteral("เครื่องนี้ยังใช้ NFC ไม่ได้ หรือยังไม่ได้เปิด NFC"));
        render();
        co_return;
    }
    const QString payload = tableNfcPayload(table, _brandId, TableQrModal::webShopBase());
    QString label = jsonText(table, "label");
    if (label.isEmpty())
        label = QStringLiteral("-");
    _isWritingNfc = true;
    const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kNfcWriter));
    // The waiting dialog: its button cancels the write.
    auto holder = std::make_shared<QPointer<QWidget>>();
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    // The builder stores the dialog in holder so that the code after the write can close it. The
    // inner QPointer turns null when the dialog is destroyed, for example after the cancel button,
    // and the later pop is then skipped.
    ModalBuilder builder = [holder, label]() -> QWidget * {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("NfcWaiting"));
        auto *layout = pos::posDialogFrame(box, QMargins(22, 22, 22, 18), 12);
        layout->addWidget(pos::posDialogHeader(char16_t(0xe1bb), QStringLiteral("รอรับสัญญาณ NFC"),
                                               QStringLiteral("นำโทรศัพท์ไปแตะที่สติ๊กเกอร์\nสำหรับ") + tableTitle(label)));
        QPushButton *cancel = pos::posButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
        QObject::connect(cancel, &QPushButton::clicked, box, [box] {
            const engine::MethodChannel nfc(QString::fromLatin1(plugins::channels::kNfcWriter));
            nfc.invokeMethod(QStringLiteral("cancelNfcWrite"));
            ResponsiveModal::pop(box);
        });
        layout->addWidget(cancel);
        *holder = box;
        return box;
    };
    // Deliberately not awaited: waiting for the dialog to close would hold back the write that it
    // is waiting for.
    showResponsiveModal(std::move(builder), this, 360, options);
    try {
        Json arguments{{"payload", payload.toStdString()}};
        co_await channel.invokeMethod(QStringLiteral("writeNfcTag"), std::move(arguments));
        if (self) {
            if (*holder)
                ResponsiveModal::pop(*holder);
            AppToast::success(this, QStringLiteral("เขียน NFC ") + tableTitle(label) + QStringLiteral(" สำเร็จแล้ว"));
        }
    } catch (const engine::PlatformException &error) {
        // The cancel button pops the dialog itself, so a CANCELLED answer needs neither a second
        // pop nor an error message.
        if (self && error.code() != "CANCELLED") {
            if (*holder)
                ResponsiveModal::pop(*holder);
            const QString message = QString::fromStdString(error.message());
            AppToast::error(this, message.isEmpty() ? QStringLiteral("เขียน NFC ไม่สำเร็จ") : message);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[NFC] write failed:" << error.what();
    }
    if (self)
        _isWritingNfc = false;
}

// Gathers what the QR dialog needs from the table, the session and the stored brand settings, with
// fallback texts for an empty label or shop name. The settings come from the cached copy, so
// opening the dialog does not wait for them.
QCoro::Task<> TableManagementScreen::_showTableQr(Json table)
{
    TableQrRequest request;
    const QString label = jsonText(table, "label");
    request.tableLabel = label.isEmpty() ? QStringLiteral("ไม่ทราบ") : label;
    request.accessToken = jsonText(table, "access_token");
    request.brandId = _brandId;
    request.tableId = jsonText(table, "id");
    request.tokens = uniqueTokens(jsonMember(table, "access_tokens"));
    request.authToken = _token;
    request.qrMode = _tableQrMode;
    const Json settings = BrandSettings::cachedCopyOrEmpty(_brandId);
    const QString storeName = BrandSettings::storeName(settings);
    request.storeName = storeName.isEmpty() ? QStringLiteral("ร้านของคุณ") : storeName;
    const QString brandId = _brandId;
    QPointer<TableManagementScreen> self(this);
    request.onPrintFailure = [self, brandId](QString title, PrintJob retry,
                                             std::optional<PrintResult> pending) -> QCoro::Task<> {
        // The caller expects a task it can await in either case, so with the screen gone it gets
        // one that is already finished.
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return PrinterFailureDialog::show(brandId, self.data(), std::move(retry), std::move(title), std::move(pending));
    };
    co_await TableQrModal::show(this, request);
    if (self)
        co_await _fetchTablesData(); // the new tokens
}

// Replaces _tables from the back end and shows either the cards or a failure with a retry. An
// empty failure text stands for success. The old list is cleared only once a reply is accepted,
// and an accepted reply whose data is not an array yields an empty list.
QCoro::Task<> TableManagementScreen::_fetchTablesData()
{
    QPointer<TableManagementScreen> self(this);
    showLoading();
    QString failure;
    try {
        const InventoryReply reply = co_await sendInventoryRequest("GET", ApiService::baseUrl() + QStringLiteral("/tables"), _token);
        if (!self)
            co_return;
        if (reply.accepted()) {
            _tables.clear();
            const Json &data = jsonMember(reply.body, "data");
            if (data.is_array())
                for (const Json &table : data)
                    _tables.push_back(table);
        } else {
            failure = reply.errorOr(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"));
        }
    } catch (const std::exception &error) {
        failure = inventoryErrorMessage(error);
    }
    // Repeats the test made after the request, because an exception jumps past that one.
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showFailure(failure, [this] { _fetchTablesData(); });
        co_return;
    }
    render();
    showContent();
    _search->setFocus();
}

void TableManagementScreen::_setListView(bool value)
{
    _isListView = value;
    render();
    PreferencesStore::instance().setBool(kListViewKey, value);
}

// A render rebuilds every card, so it runs only when the new width changes the number of columns.
void TableManagementScreen::resizeEvent(QResizeEvent *event)
{
    StoreAdminPage::resizeEvent(event);
    const int columns = columnCount();
    if (columns != _renderedColumns)
        render();
}

// n cells need n*150 + (n-1)*12 px, so one gap is added before dividing by 162. A width of 474
// gives 486/162 = 3 columns, and 473 gives 2. The lower bound of 1 matters because render()
// divides by this count even when the host is still narrower than a cell.
int TableManagementScreen::columnCount() const
{
    return _isListView ? 1 : std::max(1, (_grid->parentWidget()->width() + kCellGap) / (kCellWidth + kCellGap));
}

bool TableManagementScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The columns follow the grid's own width, which settles after the screen's: counted from the screen's
    // resize alone, the first rows had one column less and the next render (a table added) moved every card.
    if (event->type() == QEvent::Resize && _grid && watched == _grid->parentWidget()) {
        const int columns = columnCount();
        // The rebuild waits for the next turn of the event loop, so the layout is not torn down in
        // the middle of its own resize. With this as context, the timer does nothing if the screen
        // is gone by then.
        if (columns != _renderedColumns)
            QTimer::singleShot(0, this, [this] { render(); });
    }
    return StoreAdminPage::eventFilter(watched, event);
}

// Rebuilds all cards from the current state. Anything that changes the tables, search text, view
// or NFC mode has to call it, because the cards hold copies and do not update themselves.
void TableManagementScreen::render()
{
    clearLayout(_grid);
    const std::vector<Json> shown = filterTables(_tables, _searchQuery);
    _emptyText->setVisible(shown.empty());
    // The grid's host sits in the scroll area's viewport, so the third parent is the scroll area
    // itself. Another widget in between would make this hide the wrong one.
    _grid->parentWidget()->parentWidget()->parentWidget()->setVisible(!shown.empty());
    const int columns = columnCount();
    _renderedColumns = columns;
    int index = 0;
    for (const Json &table : shown) {
        QWidget *card = tableCard(table, _isListView);
        // In NFC write mode a tap writes the table's tag instead of opening its form.
        const bool nfcWrite = _canUseNfc() && _isNfcMode;
        auto *pressable = new BouncingCard(
            card,
            [this, table, nfcWrite] {
                if (nfcWrite)
                    _writeTableToNfc(table);
                else
                    _openTableFormModal(table);
            },
            nfcWrite ? AppColors::success : AppColors::brand);
        pressable->setObjectName(QStringLiteral("TableCard"));
        pressable->setFixedHeight(_isListView ? 68 : 96);
        if (!_isListView)
            pressable->setMaximumWidth(kCellWidth);
        // Fills row by row: with 3 columns, index 7 lands in row 2, column 1, both counted from 0.
        _grid->addWidget(pressable, index / columns, index % columns);
        ++index;
    }
    // The spare room goes below the last row and right of the last column. A grid never forgets a row or
    // column it had, nor its stretch: left from an earlier render, a stretch inside the cards moved them.
    for (int row = 0; row < _grid->rowCount(); ++row)
        _grid->setRowStretch(row, 0);
    for (int column = 0; column < _grid->columnCount(); ++column)
        _grid->setColumnStretch(column, 0);
    // Rounds up to whole rows: 7 cards in 3 columns give 9/3 = 3, so the stretch goes to row 3,
    // just below rows 0 to 2. With no cards it is row 0. The list gets no spare column, so its
    // cards take the full width.
    const int rows = (index + columns - 1) / columns;
    _grid->setRowStretch(rows, 1);
    if (!_isListView)
        _grid->setColumnStretch(columns, 1);
}

// Opens the form for one table, or for a new one when given nothing, then acts on its result. A
// click outside the form does not close it, so leaving goes through the form's own question. A
// result that is not an object means it was closed without a choice.
QCoro::Task<> TableManagementScreen::_openTableFormModal(std::optional<Json> initialTableData)
{
    QPointer<TableManagementScreen> self(this);
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    ModalBuilder builder = [initialTableData, tables = _tables]() -> QWidget * {
        return new TableForm(initialTableData, tables);
    };
    const Json result = co_await showResponsiveModal(std::move(builder), this, 420, options);
    if (!self || !result.is_object())
        co_return;
    if (result.contains("qr") && initialTableData) {
        co_await _showTableQr(*initialTableData);
        co_return;
    }
    if (result.contains("delete") && initialTableData) {
        co_await _confirmDelete(*initialTableData);
        co_return;
    }
    if (result.contains("save")) {
        // The initial record goes into the body along with the new name; new and edited tables are
        // then posted to the same address.
        const Json body = tableSaveBody(jsonText(result, "save"), initialTableData);
        co_await _saveTableData(body);
    }
}

// Posts the table and fetches the list again on 200 or 201, so the cards show the back end's
// record rather than a local guess. The form has already closed by now, so a refusal or exception
// appears as a toast and the list stays as it was.
QCoro::Task<> TableManagementScreen::_saveTableData(Json body)
{
    QPointer<TableManagementScreen> self(this);
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("POST", ApiService::baseUrl() + QStringLiteral("/tables"), _token, body);
        if (!self)
            co_return;
        if (reply.status == 200 || reply.status == 201) {
            AppToast::success(this, QStringLiteral("บันทึกข้อมูลโต๊ะสำเร็จ"));
            co_await _fetchTablesData();
            co_return;
        }
        AppToast::error(this, QStringLiteral("ผิดพลาด: ") + reply.errorOr(QStringLiteral("บันทึกข้อมูลล้มเหลว")));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("ผิดพลาด: ") + inventoryErrorMessage(error));
    }
}

QCoro::Task<> TableManagementScreen::_confirmDelete(Json table)
{
    QPointer<TableManagementScreen> self(this);
    const bool yes = co_await confirmDialog(
        this, ShellIcons::deleteForever, QStringLiteral("ลบ") + tableTitle(jsonText(table, "label")) + QStringLiteral("?"),
        QStringLiteral("ยืนยันการลบโต๊ะออกจากระบบ"),
        QStringLiteral("คุณแน่ใจหรือไม่ว่าต้องการลบโต๊ะนี้? ข้อมูลโต๊ะและประวัติจะถูกนำออกจากระบบ"),
        QStringLiteral("ยกเลิก"), QStringLiteral("ลบโต๊ะ"), true);
    if (self && yes)
        co_await _deleteTable(jsonText(table, "id"));
}

// Counts only status 200 as deleted, then fetches the list again instead of removing the card
// locally.
QCoro::Task<> TableManagementScreen::_deleteTable(QString id)
{
    QPointer<TableManagementScreen> self(this);
    try {
        const InventoryReply reply = co_await sendInventoryRequest(
            "DELETE", ApiService::baseUrl() + QStringLiteral("/tables?id=") + encodedId(id), _token);
        if (!self)
            co_return;
        if (reply.status == 200) {
            AppToast::success(this, QStringLiteral("ลบโต๊ะเรียบร้อยแล้ว"));
            co_await _fetchTablesData();
            co_return;
        }
        // A refused delete says so: the table stays listed.
        AppToast::error(this, QStringLiteral("ลบล้มเหลว: ") + reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการลบ")));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("ลบล้มเหลว: ") + inventoryErrorMessage(error));
    }
}

} // namespace app::store
