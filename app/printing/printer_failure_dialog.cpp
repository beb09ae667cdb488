/*
 * Shows the dialog that follows a failed or slow print, where the user picks a printer and tries
 * again. show loads the printer setup and opens one dialog at a time; the constructor builds the
 * widgets once, and refresh sets them from _mode, _status, _saving and _waiting after a change.
 * retry saves the choice, runs the job under the busy overlay and then closes the dialog, reports
 * the failure or keeps the unfinished print as _pending. watchPendingPrint listens to such a print
 * and closes the dialog or frees the retry button when it ends.
 */
#include "app/printing/printer_failure_dialog.h"

#include "app/kit/app_toast.h"
#include "app/core/contact_rules.h"
#include "app/kit/elided_label.h"
#include "app/kit/field_error.h"
#include "app/kit/icon_label.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/printing/printer_service.h"
#include "app/printing/receipt_settings_rules.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// True from the start of the printer lookup until the modal has ended; meanwhile a further show
// returns without opening anything.
bool g_open = false;

const QString kUsb = QStringLiteral("usb");
const QString kWifi = QStringLiteral("wifi");
const QString kNotAnswering = QStringLiteral("เครื่องพิมพ์ยังไม่ตอบรับ");
const QString kPrinted = QStringLiteral("พิมพ์สำเร็จ");

// Clears the flag on each way out of show, early returns and exceptions included; a flag left set
// would keep the dialog from opening again.
struct OpenFlag {
    OpenFlag() { g_open = true; }
    ~OpenFlag() { g_open = false; }
};

// A glyph and a text side by side inside a button; the button takes the taps.
void putGlyphAndText(QPushButton *button, char16_t glyph, const QString &text, const QColor &colour)
{
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addStretch();
    auto *icon = new IconLabel(glyph, 20, colour);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // recolour and setGlyphText find the two children by the names "glyph" and "text". With
    // another name the lookup gives null and the button silently keeps its old look.
    icon->setObjectName(QStringLiteral("glyph"));
    auto *label = textLabel(text, 14, QFont::Medium, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setObjectName(QStringLiteral("text"));
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch();
}

void recolour(QPushButton *button, const QColor &colour)
{
    if (auto *icon = button->findChild<IconLabel *>(QStringLiteral("glyph")))
        icon->setColour(colour);
    // A style sheet, not the palette: the button's own sheet would override a palette colour.
    if (auto *label = button->findChild<QLabel *>(QStringLiteral("text")))
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
}

void setGlyphText(QPushButton *button, const QString &text)
{
    if (auto *label = button->findChild<QLabel *>(QStringLiteral("text")))
        label->setText(text);
    // The button's own text is empty, as the words sit in a child label, so a screen reader needs
    // the name set here.
    button->setAccessibleName(text);
}

QLabel *fieldLabel(const QString &text)
{
    return textLabel(text, 13, QFont::Medium, AppColors::textSecondary);
}

} // namespace

bool PrinterFailureDialog::isOpen()
{
    return g_open;
}

QCoro::Task<> PrinterFailureDialog::show(QString brandId, QWidget *context, PrintJob retryJob, QString title,
                                         std::optional<PrintResult> pendingPrintResult)
{
    // The widget can be deleted while the coroutine is suspended, so it is held weakly and checked
    // again after the lookup.
    const QPointer<QWidget> screen(context);
    if (!screen || !screen->isVisible() || g_open)
        co_return;
    // Set before the first co_await, so that a second failure arriving during the lookup is turned
    // away as well.
    const OpenFlag open;
    PrinterFailureChoice::Loaded loaded;
    try {
        loaded = co_await PrinterFailureChoice::load(brandId);
    } catch (const std::exception &error) {
        // Without the lookup the dialog still opens, with no printer chosen.
        qDebug().noquote() << "[Printer] printer lookup failed:" << error.what();
    }
    if (!screen || !screen->isVisible())
        co_return;
    // Capturing by reference works because show stays suspended in the co_await below, with these
    // variables alive in its frame, until the modal is done.
    ModalBuilder builder = [&]() -> QWidget * {
        return new PrinterFailureDialog(brandId, screen, retryJob, title, pendingPrintResult, loaded);
    };
    ResponsiveModalOptions options;
    options.opensByItself = true;
    co_await showResponsiveModal(builder, screen, kMaxWidth, options);
}

PrinterFailureDialog::PrinterFailureDialog(QString brandId, QWidget *context, PrintJob retryJob, QString title,
                                           std::optional<PrintResult> pending, PrinterFailureChoice::Loaded loaded,
                                           QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _context(context), _retryJob(std::move(retryJob)),
      _title(std::move(title)), _loaded(std::move(loaded)), _waiting(pending.has_value()), _pending(std::move(pending))
{
    setObjectName(QStringLiteral("printerFailureDialog"));
    refuseScansWith(this, QStringLiteral("แก้ไขเครื่องพิมพ์ หรือปิดหน้าต่าง \"พิมพ์ไม่สำเร็จ\" ก่อน แล้วจึงสแกนสินค้า"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::surface);
    setPalette(palette);
    // Opens on the printer the jobs go to: a saved network address takes them all.
    if (!_loaded.networkAddress.trimmed().isEmpty())
        _mode = QStringLiteral("wifi");
    // A print handed over by the caller is still running: _waiting starts true, and retry stays
    // locked until that print ends.
    if (_pending)
        _status = QStringLiteral("งานเดิมยังทำงานเบื้องหลัง");
    else
        _status = PrinterService::lastRefusal(); // a document too long to print says so
    // build comes first, since refresh uses the widgets it creates. refresh also starts watching a
    // pending print.
    build();
    refresh();
}

QWidget *PrinterFailureDialog::_buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(icons::printDisabled, 24, AppColors::error);
    icon->setTile(AppColors::withAlpha(AppColors::error, 0.1), AppMetrics::tileSize, AppMetrics::radiusMedium);
    icon->setFixedSize(AppMetrics::tileSize, AppMetrics::tileSize);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(QStringLiteral("พิมพ์ไม่สำเร็จ"));
    heading->setProperty("textRole", QStringLiteral("title"));
    texts->addWidget(heading);
    auto *subtitle = new ElidedLabel(_title);
    subtitle->setProperty("textRole", QStringLiteral("subtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    _close = new QPushButton;
    _close->setObjectName(QStringLiteral("close"));
    _close->setProperty("variant", QStringLiteral("ghost"));
    _close->setFixedSize(36, 36);
    _close->setCursor(Qt::PointingHandCursor);
    _close->setAccessibleName(QStringLiteral("ปิด"));
    _close->setFont(theme::AppFonts::icon(22));
    _close->setText(theme::iconText(icons::close));
    _close->setStyleSheet(QStringLiteral("padding: 0; min-height: 36px; max-height: 36px; color: %1;").arg(AppColors::textSecondary.name()));
    connect(_close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    row->addWidget(_close, 0, Qt::AlignTop);
    return header;
}

QPushButton *PrinterFailureDialog::_modeButton(const QString &mode, char16_t icon, const QString &label)
{
    auto *button = new QPushButton;
    // The object name doubles as the mode: refresh compares it with _mode to find the button to
    // highlight.
    button->setObjectName(mode);
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    putGlyphAndText(button, icon, label, AppColors::textPrimary);
    connect(button, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
    return button;
}

void PrinterFailureDialog::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl);
    column->setSpacing(AppMetrics::spaceL);
    column->addWidget(_buildHeader());

    _statusBox = new QWidget;
    _statusBox->setObjectName(QStringLiteral("statusBox"));
    _statusBox->setAttribute(Qt::WA_StyledBackground);
    // The #statusBox selector keeps the background off the label inside. HexArgb writes the colour
    // as #AARRGGBB; the default name would drop the alpha and paint the box in full warning
    // colour.
    _statusBox->setStyleSheet(QStringLiteral("#statusBox { background: %1; border-radius: %2px; }")
                                  .arg(AppColors::withAlpha(AppColors::warning, 0.1).name(QColor::HexArgb))
                                  .arg(AppMetrics::radiusSmall));
    auto *statusLayout = new QVBoxLayout(_statusBox);
    statusLayout->setContentsMargins(12, 10, 12, 10);
    _statusLabel = textLabel(QString(), 13, QFont::Medium, AppColors::warning);
    _statusLabel->setAlignment(Qt::AlignCenter);
    _statusLabel->setWordWrap(true);
    statusLayout->addWidget(_statusLabel);
    column->addWidget(_statusBox);

    auto *modes = new QHBoxLayout;
    modes->setSpacing(AppMetrics::spaceS);
    _usbButton = _modeButton(kUsb, icons::usb, QStringLiteral("USB ต่อตรง"));
    _wifiButton = _modeButton(kWifi, icons::wifi, QStringLiteral("Wi-Fi / LAN"));
    modes->addWidget(_usbButton);
    modes->addWidget(_wifiButton);
    column->addLayout(modes);

    // Mode "usb": the printers the system knows.
    _usbField = new QWidget;
    auto *usb = new QVBoxLayout(_usbField);
    usb->setContentsMargins(0, 0, 0, 0);
    usb->setSpacing(6);
    usb->addWidget(fieldLabel(QStringLiteral("เครื่องพิมพ์ USB / ") + ReceiptSettingsRules::spoolerName()));
    _printers = new QComboBox;
    _printers->setObjectName(QStringLiteral("printers"));
    _printers->addItems(_loaded.installedPrinters);
    _printers->setPlaceholderText(_loaded.installedPrinters.isEmpty() ? QStringLiteral("ไม่พบเครื่องพิมพ์ที่เชื่อมต่อ")
                                                                      : QStringLiteral("เลือกเครื่องพิมพ์"));
    // With printers A and B installed and B chosen this gives 1. No choice, or one missing from
    // the list, gives -1, which shows the placeholder instead of the first printer that addItems
    // selects by itself.
    _printers->setCurrentIndex(_loaded.chosenWindowsPrinter
                                   ? int(_loaded.installedPrinters.indexOf(*_loaded.chosenWindowsPrinter))
                                   : -1);
    // Connected after the index is set, so filling the box does not count as a choice. An empty
    // name, as sent when the selection is cleared, leaves the earlier choice in place.
    connect(_printers, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        if (!name.isEmpty())
            _loaded.chosenWindowsPrinter = name;
    });
    usb->addWidget(_printers);
    column->addWidget(_usbField);

    // Mode "wifi": the network printer's address.
    _wifiField = new QWidget;
    auto *wifi = new QVBoxLayout(_wifiField);
    wifi->setContentsMargins(0, 0, 0, 0);
    wifi->setSpacing(6);
    wifi->addWidget(fieldLabel(QStringLiteral("IP เครื่องพิมพ์")));
    _address = new QLineEdit(_loaded.networkAddress);
    _address->setObjectName(QStringLiteral("address"));
    _address->setPlaceholderText(QStringLiteral("192.168.1.100"));
    _address->setInputMethodHints(Qt::ImhPreferNumbers);
    _address->addAction(new QAction(_address), QLineEdit::LeadingPosition); // room for the router glyph
    auto *router = new IconLabel(icons::router, 18, AppColors::textMuted, _address);
    router->setAttribute(Qt::WA_TransparentForMouseEvents);
    router->setGeometry(12, 11, 18, 18);
    // Enter in the field reaches the dialog's own key handling, which retries: nothing to connect here.
    wifi->addWidget(_address);
    _addressError = fieldErrorLabel(QStringLiteral("addressError"));
    wifi->addWidget(_addressError);
    // textEdited comes from the user's typing and not from setText. The old error goes at the
    // first change; the address is checked again on the next retry.
    connect(_address, &QLineEdit::textEdited, this, [this] { showFieldError(_addressError, std::nullopt); });
    column->addWidget(_wifiField);

    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("retry"));
    _retry->setMinimumHeight(48);
    _retry->setCursor(Qt::PointingHandCursor);
    putGlyphAndText(_retry, icons::print, QString(), AppColors::textOnBrand);
    // Enter on the dialog itself (it opens with the keyboard in no field) retries too.
    _retry->setDefault(true);
    connect(_retry, &QPushButton::clicked, this, [this] { retry(); });
    column->addWidget(_retry);

    _settingsLink = new QPushButton(QStringLiteral("ตั้งค่าเพิ่มเติม"));
    _settingsLink->setObjectName(QStringLiteral("settings"));
    _settingsLink->setProperty("variant", QStringLiteral("ghost"));
    _settingsLink->setCursor(Qt::PointingHandCursor);
    connect(_settingsLink, &QPushButton::clicked, this, [this] { openSettings(); });
    column->addWidget(_settingsLink, 0, Qt::AlignHCenter);
}

// Ignored while a print is running under the overlay and for an unknown mode. Switching only hides
// the other field, so a typed address or selected printer is still there on the way back.
void PrinterFailureDialog::setMode(const QString &mode)
{
    if (_saving || (mode != kUsb && mode != kWifi))
        return;
    _mode = mode;
    refresh();
    (_mode == kWifi ? static_cast<QWidget *>(_address) : _printers)->setFocus();
}

// Derives the look of the dialog from its state and can be called repeatedly. Code that changes
// _mode, _status, _saving or _waiting has to call it, or the widgets keep showing the old state.
void PrinterFailureDialog::refresh()
{
    _statusBox->setVisible(!_status.isEmpty());
    _statusLabel->setText(_status);

    for (QPushButton *button : {_usbButton, _wifiButton}) {
        const bool current = button->objectName() == _mode;
        button->setProperty("variant", current ? QString() : QStringLiteral("secondary"));
        button->setStyleSheet(current ? QStringLiteral("QPushButton { background: %1; } QPushButton:disabled { background: %2; }")
                                            .arg(AppColors::darkTile.name(), AppColors::darkTilePressed.name())
                                      : QString());
        recolour(button, current ? AppColors::textOnBrand : AppColors::textPrimary);
        button->setEnabled(!_saving);
    }
    _usbField->setVisible(_mode == kUsb);
    _wifiField->setVisible(_mode == kWifi);
    _printers->setEnabled(!_saving);
    _address->setEnabled(!_saving);
    _close->setEnabled(!_saving);
    _settingsLink->setEnabled(!_saving);

    setGlyphText(_retry, _waiting ? QStringLiteral("กำลังรอผลการพิมพ์") : QStringLiteral("ลองพิมพ์อีกครั้ง"));
    // _saving locks all the controls, _waiting only this one: during a background print the user
    // can still change the printer, open the settings or close the dialog, but not start a second
    // job beside the first.
    _retry->setEnabled(!_saving && !_waiting);
    recolour(_retry, _retry->isEnabled() ? AppColors::textOnBrand : AppColors::textMuted);
    watchPendingPrint();
}

void PrinterFailureDialog::watchPendingPrint()
{
    // refresh comes here each time, yet a pending print gets one handler. retry clears _watched
    // when it brings in a new print.
    if (_watched || !_pending)
        return;
    _watched = true;
    // The copy tells the handler which print it belongs to. PrintResult compares by shared state,
    // so a result that is no longer the one in _pending is ignored.
    const PrintResult watched = *_pending;
    watched.onFinished(this, [this, watched](bool printed) {
        // A dialog already on its way out is left alone; finishWith would pop it a second time.
        const ResponsiveModal *modal = ResponsiveModal::of(this);
        if ((modal && modal->isClosing()) || !_pending || !(*_pending == watched))
            return;
        if (printed) {
            finishWith(true);
            return;
        }
        // The background print failed: dropping it and _waiting lets refresh enable the retry
        // button again.
        _pending.reset();
        _waiting = false;
        _status = kNotAnswering;
        refresh();
    });
}

// The toast is shown on the screen behind, because the dialog itself is about to go. Without a
// visible screen the dialog closes with no message.
void PrinterFailureDialog::finishWith(bool printed)
{
    if (printed && _context && _context->isVisible())
        AppToast::success(_context, kPrinted);
    ResponsiveModal::pop(this);
}

// Goes through address check, save and print in that order, and a problem in one step ends the
// attempt before the next. The dialog can close during either co_await, so closed() is asked after
// each before a member is touched.
QCoro::Task<> PrinterFailureDialog::retry()
{
    // Needed besides the disabled button, because the Enter key calls retry directly.
    if (_saving || _waiting || _retrying)
        co_return;
    // Covers the time of the save, when _saving is still false: a second Enter would otherwise
    // start a second job.
    _retrying = true;
    const QPointer<PrinterFailureDialog> self(this);
    // Runs on each way out, even after the dialog was deleted, so it reaches the member only
    // through the weak pointer.
    const auto endRetry = qScopeGuard([&self] {
        if (self)
            self->_retrying = false;
    });
    const auto closed = [&self] {
        const ResponsiveModal *modal = self ? ResponsiveModal::of(self) : nullptr;
        return !self || (modal && modal->isClosing());
    };
    // Refused beside the field before anything is saved or printed.
    if (_mode == kWifi) {
        const std::optional<QString> addressProblem = printerAddressProblem(_address->text());
        // Also called without a problem, which takes away the error of an earlier attempt.
        showFieldError(_addressError, addressProblem);
        if (addressProblem) {
            _address->setFocus(Qt::OtherFocusReason);
            co_return;
        }
    }
    std::optional<QString> problem;
    try {
        // Both the address and the selected printer are handed over; save uses the one that
        // belongs to the mode.
        problem = co_await PrinterFailureChoice::save(_brandId, _mode, _address->text(), _loaded.chosenWindowsPrinter,
                                                      _loaded.copies);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Printer] saving the printer failed:" << error.what();
        // A thrown error becomes a problem text like a refused choice, so the branch below handles
        // both.
        problem = QStringLiteral("บันทึกเครื่องพิมพ์ไม่สำเร็จ");
    }
    if (closed())
        co_return;
    // _saving was not set yet, so the controls are still enabled and the user can correct the
    // choice at once.
    if (problem) {
        _status = *problem;
        refresh();
        co_return;
    }
    // From here until runPrint returns the controls are locked, the close button too.
    _saving = true;
    _status.clear();
    refresh();

    // A copy, since _retryJob is needed again when this attempt fails.
    PrintJob job = _retryJob;
    const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, _context);
    if (closed())
        co_return;
    // success implies a finished job: an attempt that ran out of time carries false here, whatever
    // its print does later.
    if (attempt.success) {
        finishWith(true);
        co_return;
    }
    _saving = false;
    if (attempt.isCompleted) {
        // A refusal recorded by the printer service explains more than the general text, which is
        // used only when there is none.
        _status = PrinterService::lastRefusal().isEmpty() ? kNotAnswering : PrinterService::lastRefusal();
    } else {
        _pending = attempt.future;
        // Has to be cleared before the refresh below; otherwise watchPendingPrint would return
        // early, and the dialog would wait for a result it never hears of.
        _watched = false;
        _waiting = true;
        _status = QStringLiteral("งานพิมพ์กำลังทำต่อเบื้องหลัง");
    }
    refresh();
}

void PrinterFailureDialog::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. Other keys go to QWidget,
    // which passes on what it does not use.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) // an Enter held down asks once
            retry();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PrinterFailureDialog::openSettings()
{
    // Copied to locals because the dialog may be gone when the delayed call runs; the lambda
    // therefore does not capture this.
    const QPointer<QWidget> context = _context;
    const QString brandId = _brandId;
    ResponsiveModal::pop(this);
    // A zero timer fires once control is back in the event loop, so the settings open after this
    // click and the pop have been handled.
    QTimer::singleShot(0, [context, brandId] {
        if (!context || !context->isVisible())
            return;
        // An installed openReceiptSettings function takes precedence; without one the root
        // navigator goes to the general settings page.
        if (openReceiptSettings) {
            openReceiptSettings(context, brandId);
            return;
        }
        if (Navigator *navigator = Navigator::root())
            navigator->pushNamed(QStringLiteral("/settings"));
    });
}

} // namespace app
