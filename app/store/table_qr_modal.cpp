/*
 * Builds the dialog that shows a table's ordering link as a QR picture and prints one or many
 * copies of it. The token list and the main token drive everything: handlers change them, then
 * refresh() redraws both stacked views from that state. Links are rebuilt from the chosen token
 * whenever one is displayed or sent to the printer. Generating and printing are coroutines that
 * outlast a click, so they check through a QPointer that the dialog still exists before touching
 * it again. In static mode the links carry no token and the multi-copy view stays closed.
 */
#include "app/store/table_qr_modal.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/table_label.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/app_toast.h"
#include "app/kit/list_rows.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/printing/printer_service.h"
#include "app/session/api_service.h"
#include "app/store/store_icons.h"
#include "app/store/table_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qrencode.h>

namespace app::store {

using theme::AppColors;
using pos::posButton;
using pos::PosButtonKind;
using pos::posText;

namespace {

// Side of the displayed picture in pixels. The label adds 24, leaving 12 on each side, its border
// included.
constexpr int kQrSide = 200;

// Selected buttons use the dark tile colour for both border and fill, so the border disappears
// into the button; the disabled text colour is the same in both states.
QString smallStyle(bool on)
{
    return QStringLiteral("QPushButton{border-radius:10px;padding:6px 10px;font-weight:600;border:1px solid %1;"
                          "background:%2;color:%3;} QPushButton:disabled{color:%4;}")
        .arg(on ? AppColors::darkTile.name() : AppColors::border.name(),
             on ? AppColors::darkTile.name() : AppColors::surface.name(),
             on ? AppColors::textOnBrand.name() : AppColors::textPrimary.name(), AppColors::textMuted.name());
}

} // namespace

// An environment value made only of whitespace counts as unset and gives the default address. All
// trailing slashes are removed, so the base ends without one however the variable was written.
QString TableQrModal::webShopBase()
{
    QString base = qEnvironmentVariable("PLATTERA_WEB_SHOP_URL").trimmed();
    if (base.isEmpty())
        base = QStringLiteral("https://shop.plattera.app");
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Encodes the text as UTF-8 and paints one square per QR module. Returns a null image when the
// encoder fails, for instance when the text is too long for a QR code.
QImage TableQrModal::qrImage(const QString &text, int module)
{
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits. The last argument keeps the
    // text case-sensitive, which matters because the link may contain lower-case letters.
    QRcode *code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    // The light margin is counted in modules, on both sides. A symbol 29 modules wide at 6 pixels
    // each gives (29 + 4) * 6 = 198 pixels per side.
    const int quiet = 2;
    const int side = (code->width + 2 * quiet) * module;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Without a pen each rectangle covers exactly its own module; an outline would spill a pixel
    // into the neighbours.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The symbol is stored row by row, one byte per module, and only the lowest bit tells dark
    // from light. Column 0 at 6 pixels per module starts at (0 + 2) * 6 = 12.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.drawRect((x + quiet) * module, (y + quiet) * module, module, module);
    painter.end();
    // The symbol belongs to the caller and must be released with the library's own function.
    QRcode_free(code);
    return image;
}

// Builds both views once, leaving several texts and icons blank. The closing refresh() fills them
// in, so it has to come after every widget it touches has been created.
TableQrModal::TableQrModal(TableQrRequest request, QWidget *parent) : QWidget(parent), _request(std::move(request))
{
    setObjectName(QStringLiteral("TableQrModal"));
    _activeTokens = uniqueTokens(_request.tokens);
    // value(0) gives an empty string for an empty list, where first() would be invalid.
    _mainToken = _activeTokens.value(0);

    pos::PosDialogBody *body = nullptr;
    QVBoxLayout *column = pos::posDialogFrame(this, QMargins(20, 18, 20, 18), 12, &body);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    _back = new QPushButton(QString(QChar(theme::MaterialIcons::arrowBack)));
    _back->setObjectName(QStringLiteral("TableQrBack"));
    _back->setFixedSize(40, 40);
    _back->setStyleSheet(QStringLiteral("QPushButton{font-family:'Material Icons';font-size:22px;border-radius:12px;"
                                        "background:%1;color:white;border:none;padding:0;min-height:40px;max-height:40px;}")
                             .arg(AppColors::darkTile.name()));
    // On the main view this button only serves as an icon, so a click there does nothing.
    connect(_back, &QPushButton::clicked, this, [this] {
        if (_showMultiView)
            setMultiView(false);
    });
    head->addWidget(_back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    _title = posText(QStringLiteral("โต๊ะ: ") + tableNumberText(_request.tableLabel), 17, 700, AppColors::textPrimary);
    _title->setObjectName(QStringLiteral("TableQrTitle"));
    _title->setMaximumWidth(250);
    _subtitle = posText(QString(), 12, 400, AppColors::textSecondary);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    head->addLayout(titles, 1);
    QPushButton *close = pos::posCloseButton(QStringLiteral("TableQrClose"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    _views = new QStackedWidget;
    // Main view.
    auto *main = new QWidget;
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(10);
    _qr = new QLabel;
    _qr->setObjectName(QStringLiteral("TableQrPicture"));
    _qr->setAlignment(Qt::AlignCenter);
    _qr->setFixedSize(kQrSide + 24, kQrSide + 24);
    _qr->setStyleSheet(QStringLiteral("background:white;border:1px solid %1;border-radius:16px;").arg(AppColors::border.name()));
    mainColumn->addWidget(_qr, 0, Qt::AlignCenter);
    _multiButton = posButton(QString(), PosButtonKind::Outline, 44);
    _multiButton->setObjectName(QStringLiteral("TableQrMulti"));
    connect(_multiButton, &QPushButton::clicked, this, [this] { setMultiView(true); });
    mainColumn->addWidget(_multiButton);
    QPushButton *printOne = posButton(QStringLiteral("พิมพ์ใบนี้"), PosButtonKind::Dark, 46);
    printOne->setObjectName(QStringLiteral("TableQrPrintOne"));
    // The token is looked up at click time, so the print follows whichever card was picked last.
    connect(printOne, &QPushButton::clicked, this, [this] { _printTokens({_previewToken()}); });
    actOncePerDoubleClick(printOne);
    mainColumn->addWidget(printOne);
    // The order of adding matters: refresh() selects this view as index 0 and the multi-copy view
    // as index 1.
    _views->addWidget(main);

    // Multi-copy view.
    auto *multi = new QWidget;
    _multiColumn = new QVBoxLayout(multi);
    _multiColumn->setContentsMargins(0, 0, 0, 0);
    _multiColumn->setSpacing(10);
    auto *caption = new QHBoxLayout;
    caption->addWidget(posText(QStringLiteral("จำนวน"), 14, 600, AppColors::textPrimary), 1);
    QPushButton *reset = new QPushButton(QStringLiteral("รีเซ็ตเหลือ 1"));
    reset->setObjectName(QStringLiteral("TableQrReset"));
    reset->setStyleSheet(smallStyle(false));
    // It drops every card but the first at once, without asking.
    takesNoKeyboard(reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        if (_activeTokens.isEmpty())
            return;
        // Keeps the first token in the list, not the card currently chosen, and makes it the main
        // one so that the preview cannot point at a dropped token.
        _activeTokens = QStringList{_activeTokens.first()};
        _mainToken = _activeTokens.first();
        refresh();
    });
    caption->addWidget(reset);
    _multiColumn->addLayout(caption);
    _countRow = new QWidget;
    auto *counts = new QHBoxLayout(_countRow);
    counts->setContentsMargins(0, 0, 0, 0);
    for (int count : {1, 4, 5, 10}) {
        auto *button = new QPushButton(QString::number(count));
        button->setObjectName(QStringLiteral("TableQrCount_%1").arg(count));
        // refresh() reads this property back to highlight the button that matches the current
        // count.
        button->setProperty("count", count);
        connect(button, &QPushButton::clicked, this, [this, count] {
            _generateCount = count;
            refresh();
        });
        counts->addWidget(button, 1);
    }
    _multiColumn->addWidget(_countRow);
    auto *generateRow = new QHBoxLayout;
    _countField = new QLineEdit;
    _countField->setObjectName(QStringLiteral("TableQrCountField"));
    _countField->setPlaceholderText(QStringLiteral("ระบุ..."));
    _countField->setValidator(new QRegularExpressionValidator(typedDigitsPattern(3), _countField));
    _countField->setMinimumHeight(42);
    // Refreshing on each edit keeps the count highlight and the generate button's label in step
    // with the typed number.
    connect(_countField, &QLineEdit::textChanged, this, [this](const QString &text) {
        _generateCount = clampedTokenCount(text, _generateCount);
        refresh();
    });
    generateRow->addWidget(_countField, 1);
    _generateButton = posButton(QString(), PosButtonKind::Green, 42);
    _generateButton->setObjectName(QStringLiteral("TableQrGenerate"));
    connect(_generateButton, &QPushButton::clicked, this, [this] { _generateTokens(); });
    generateRow->addWidget(_generateButton, 2);
    _multiColumn->addLayout(generateRow);
    _tokenGrid = new QWidget;
    // Passing the widget installs the layout on it; refresh() relies on this when it casts the
    // layout back to a grid.
    new QGridLayout(_tokenGrid);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_tokenGrid);
    scroll->setMaximumHeight(140);
    _multiColumn->addWidget(scroll);
    _printAll = posButton(QString(), PosButtonKind::Dark, 46);
    _printAll->setObjectName(QStringLiteral("TableQrPrintAll"));
    connect(_printAll, &QPushButton::clicked, this, [this] { _printTokens(_activeTokens); });
    actOncePerDoubleClick(_printAll);
    _multiColumn->addWidget(_printAll);
    _views->addWidget(multi);
    column->addWidget(_views);
    // Enter prints what the visible view offers: all tokens in the multi-copy view, otherwise just
    // the previewed one.
    body->setOnEnter([this] {
        if (_showMultiView)
            _printTokens(_activeTokens);
        else
            _printTokens({_previewToken()});
    });
    refresh();
}

// The main token wins; if it is empty the first active token is used, and with no tokens at all
// the result is an empty string.
QString TableQrModal::_previewToken() const
{
    if (!_mainToken.isEmpty())
        return _mainToken;
    return _activeTokens.value(0);
}

// Without an argument the link uses the previewed token. A token that is passed in is used even if
// empty, since value_or falls back only when the optional holds nothing.
QString TableQrModal::_orderUrl(const std::optional<QString> &token) const
{
    const QString part = _isStaticQr() ? QString() : token.value_or(_previewToken()).trimmed();
    // Each part is percent-encoded, so no id or token can bend the link.
    return tableOrderUrl(webShopBase(), _request.brandId, _request.tableId, part);
}

// A request for the multi-copy view is refused in static mode and leaves the main view showing.
void TableQrModal::setMultiView(bool multi)
{
    _showMultiView = multi && !_isStaticQr();
    refresh();
}

// Redraws every state-dependent widget from the members, so handlers change state first and then
// call this. It rebuilds the token cards each time instead of patching them.
void TableQrModal::refresh()
{
    const bool multi = _showMultiView && !_isStaticQr();
    _back->setText(QString(QChar(multi ? theme::MaterialIcons::arrowBack : StoreIcons::qrCode)));
    _subtitle->setText(multi ? QStringLiteral("จัดการพิมพ์หลายใบ") : QStringLiteral("สแกน QR เพื่อสั่งอาหาร"));
    _views->setCurrentIndex(multi ? 1 : 0);
    const QString url = _orderUrl();
    // The rendered size depends on the symbol, so it is scaled to a fixed side. Fast
    // transformation does not blend pixels, which keeps the module edges hard.
    _qr->setPixmap(QPixmap::fromImage(qrImage(url, 6)).scaled(kQrSide, kQrSide, Qt::KeepAspectRatio, Qt::FastTransformation));
    _qr->setToolTip(url);
    _multiButton->setVisible(!_isStaticQr());
    _multiButton->setText(QStringLiteral("พิมพ์หลายใบ (%1)").arg(_activeTokens.size()));
    for (QPushButton *button : _countRow->findChildren<QPushButton *>())
        button->setStyleSheet(smallStyle(button->property("count").toInt() == _generateCount));
    _generateButton->setEnabled(!_isGenerating);
    _generateButton->setText(_isGenerating ? QStringLiteral("กำลังสร้าง...")
                                           : QStringLiteral("สร้าง %1 ใบ").arg(_generateCount));
    auto *grid = static_cast<QGridLayout *>(_tokenGrid->layout());
    clearLayout(grid);
    const QString preview = _previewToken();
    for (int i = 0; i < _activeTokens.size(); ++i) {
        const QString token = _activeTokens.at(i);
        auto *cell = new QPushButton(QStringLiteral("ใบที่ %1").arg(i + 1));
        cell->setObjectName(QStringLiteral("TableQrToken"));
        cell->setStyleSheet(smallStyle(token == preview));
        // The token is captured by value because the loop variable is gone by the time of the
        // click. Choosing a card also returns to the main view, which then shows that token's
        // code.
        connect(cell, &QPushButton::clicked, this, [this, token] {
            _mainToken = token;
            setMultiView(false);
        });
        // Two cards per row: index 3 lands in row 1, column 1.
        grid->addWidget(cell, i / 2, i % 2);
    }
    // Gives the spare height to the row below the last card. Five tokens fill rows 0 to 2, and (5
    // + 1) / 2 puts the stretch on row 3.
    grid->setRowStretch(int(_activeTokens.size() + 1) / 2, 1);
    _printAll->setText(QStringLiteral("พิมพ์ทั้งหมด (%1)").arg(_activeTokens.size()));
    _printAll->setEnabled(!_activeTokens.isEmpty());
}

// Asks the server for more tokens and adds them to those already held. Static mode, a blank auth
// token or a request already under way ends it before anything changes.
QCoro::Task<> TableQrModal::_generateTokens()
{
    if (_isStaticQr() || _request.authToken.trimmed().isEmpty() || _isGenerating)
        co_return;
    QPointer<TableQrModal> self(this);
    // Set before the first suspension so a second click finds it and returns; the refresh that
    // follows also disables the button.
    _isGenerating = true;
    refresh();
    try {
        const Json body = generateTokensBody(_request.tableId, _request.tableLabel, _generateCount);
        const InventoryReply reply = co_await sendInventoryRequest(
            "POST", ApiService::baseUrl() + QStringLiteral("/tables"), _request.authToken.trimmed(), body);
        // Refusals and replies without tokens are thrown, so they reach the same handler as
        // transport errors and share one message path.
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("Generate QR failed")));
        const QStringList fresh = uniqueTokens(jsonMember(reply.body, "tokens"));
        if (fresh.isEmpty())
            throw InventoryError(QStringLiteral("No tokens returned"));
        // The dialog may have been closed while the request ran; the new tokens are then dropped.
        if (self) {
            // New tokens go after the held ones, so cards already numbered keep their places.
            _activeTokens = uniqueTokens(_activeTokens + fresh);
            _mainToken = _activeTokens.value(0); // the oldest token stays on the main view
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("สร้าง QR ไม่สำเร็จ: ") +
                                      inventoryErrorMessage(error).remove(QStringLiteral("Exception: ")));
    }
    // This check must precede the member writes below, which run after both success and failure so
    // that the button becomes usable again.
    if (!self)
        co_return;
    _isGenerating = false;
    refresh();
}

// Builds two parallel lists, links and tokens, where the same index means the same slip. An empty
// token list reports false without contacting the printer service.
QCoro::Task<bool> TableQrModal::_sendTokensToPrinter(QStringList tokens)
{
    const QStringList list = uniqueTokens(tokens);
    if (list.isEmpty())
        co_return false;
    QStringList urls;
    QStringList printed;
    for (const QString &token : list) {
        urls.append(_orderUrl(token));
        // In static mode the entry stays as an empty string rather than being skipped, which keeps
        // both lists equally long.
        printed.append(_isStaticQr() ? QString() : token);
    }
    co_return co_await PrinterService::printTableQrList(_request.brandId, _request.storeName, urls, printed,
                                                        _request.tableLabel);
}

// Runs the print behind a loading overlay, then reports success or passes the job to the caller's
// failure handler. With no tokens it returns before the overlay appears.
QCoro::Task<> TableQrModal::_printTokens(QStringList tokens)
{
    const QStringList list = uniqueTokens(tokens);
    if (list.isEmpty())
        co_return;
    QPointer<TableQrModal> self(this);
    // The job is handed on after a failed attempt, so it owns its token list and holds the dialog
    // only weakly. If the dialog is gone it yields false.
    PrintJob job = [self, list]() -> QCoro::Task<bool> {
        // The inner closure captures nothing, so its coroutine does not depend on the temporary
        // that started it.
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->_sendTokensToPrinter(list);
    };
    // The job is passed without being moved because the failure handler below still needs it.
    const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, this);
    if (!self)
        co_return;
    // Both flags are needed: an attempt that has not completed is not a success, whatever its
    // other flag says.
    if (attempt.isCompleted && attempt.success) {
        AppToast::success(this, QStringLiteral("พิมพ์ QR CODE สำเร็จ"));
        co_return;
    }
    if (_request.onPrintFailure) {
        // Stays empty for a print that finished and failed. One that is still running passes its
        // future along, so the handler can tell the two cases apart.
        std::optional<PrintResult> pending;
        if (!attempt.isCompleted)
            pending = attempt.future;
        // A local copy lives in the coroutine frame, so the handler survives even if the dialog
        // and its request are destroyed while it runs.
        TablePrintFailure onFailure = _request.onPrintFailure;
        QString title = QStringLiteral("พิมพ์ QR โต๊ะไม่สำเร็จ");
        co_await onFailure(std::move(title), std::move(job), std::move(pending));
    }
}

// Cleans the request before the dialog is built. Blank tokens are dropped, and the access token is
// used only when none remain: tokens "" and " " with access token " abc " leave the single token
// "abc".
QCoro::Task<> TableQrModal::show(QWidget *context, TableQrRequest request)
{
    QStringList kept;
    for (const QString &token : request.tokens)
        if (!token.trimmed().isEmpty())
            kept.append(token);
    // Trimmed before the test below, so an access token made only of spaces counts as missing.
    request.accessToken = request.accessToken.trimmed();
    request.tableId = request.tableId.trimmed();
    request.brandId = request.brandId.trimmed();
    if (kept.isEmpty() && !request.accessToken.isEmpty())
        kept.append(request.accessToken);
    request.tokens = kept;
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::withAlpha(AppColors::textPrimary, 0.7);
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [request] { return new TableQrModal(request); };
    co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
}

} // namespace app::store
