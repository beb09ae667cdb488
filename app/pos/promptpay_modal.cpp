/*
 * Shows a payment QR with print, cancel and confirm buttons, and hands the outcome back to the
 * caller's actions. show() checks the id, opens the dialog and waits; the constructor builds the
 * payload and wires the buttons; a confirm press closes the dialog with kConfirmed, and only then
 * does show() run onConfirm. Prints go through runPrint(), which keeps the dialog open and locks
 * its buttons through _isPrinting until the job ends.
 */
#include "app/pos/promptpay_modal.h"

#include "app/core/promptpay_id.h"
#include "app/kit/app_toast.h"
#include "app/kit/press_guard.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/store/table_qr_modal.h"
#include "app/printing/printer_service.h"

#include <QHBoxLayout>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;

namespace {
// The value a confirm press closes the dialog with; show() treats every other result as not paid.
const Json kConfirmed = "confirm";
} // namespace

// An empty string means that promptPayDigits did not accept the id, and the constructor switches
// to its error layout on it.
QString PromptPayModal::payloadFor(const QString &promptPayId, double amount)
{
    const std::optional<QString> digits = promptPayDigits(promptPayId);
    return digits ? PrinterService::_generatePromptPayQrData(*digits, amount) : QString();
}

PromptPayModal::PromptPayModal(Options options, QWidget *parent) : QWidget(parent), _options(std::move(options))
{
    setObjectName(QStringLiteral("PromptPayModal"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new PosDialogBody;
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 20, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(posDialogHeader(PosIcons::qrCode, QStringLiteral("PromptPay"),
                                      QStringLiteral("พร้อมเพย์: ") + _options.promptPayId, PosColors::blue));

    // Without a formatter the amount is shown with two decimals, so 120.5 reads 120.50.
    const QString amountText = _options.formatAmount ? _options.formatAmount(_options.amount) : QString::number(_options.amount, 'f', 2);
    auto *amount = posText(amountText, 30, 800, AppColors::textPrimary);
    amount->setObjectName(QStringLiteral("PromptPayAmount"));
    amount->setAlignment(Qt::AlignCenter);
    layout->addWidget(amount);
    // Nothing is divided here: with several people, `amount` must already be one person's share,
    // because the same figure goes into the QR. `people` only adds this label.
    if (_options.people > 1) {
        auto *each = posText(QStringLiteral("ยอดต่อคน · หาร ") + QString::number(_options.people) + QStringLiteral(" คน"),
                             13, 500, PosColors::green);
        each->setObjectName(QStringLiteral("PromptPayPerPerson"));
        each->setAlignment(Qt::AlignCenter);
        layout->addWidget(each);
    }

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("PromptPayQrCard"));
    // Makes a plain QWidget paint the background and border of its style sheet. The id selector
    // below keeps that style off the label inside.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#PromptPayQrCard { background: white; border: 1px solid %1; border-radius: 16px; }")
                            .arg(AppColors::border.name()));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    auto *qr = new QLabel;
    qr->setObjectName(QStringLiteral("PromptPayQr"));
    qr->setAlignment(Qt::AlignCenter);
    qr->setFixedSize(kQrSide, kQrSide);
    const QString payload = payloadFor(_options.promptPayId, _options.amount);
    qr->setProperty("payload", payload);
    if (payload.isEmpty()) {
        qr->setText(QStringLiteral("สร้าง QR ไม่ได้: ") + promptPayIdProblem() +
                    QStringLiteral(" กรุณาแก้ไขที่หน้าตั้งค่าร้านค้า"));
        qr->setWordWrap(true);
        qr->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::red.name()));
    } else {
        const QImage image = store::TableQrModal::qrImage(payload, 6);
        // Fast scaling keeps the edges of the QR modules hard, where smooth scaling would blend
        // them into grey.
        qr->setPixmap(QPixmap::fromImage(image).scaled(kQrSide, kQrSide, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    cardLayout->addWidget(qr, 0, Qt::AlignCenter);
    layout->addWidget(card, 0, Qt::AlignHCenter);

    auto *printRow = new QHBoxLayout;
    printRow->setSpacing(8);
    auto *printQr = posButton(QStringLiteral("พิมพ์แค่ QR"), PosButtonKind::Outline, 42);
    printQr->setObjectName(QStringLiteral("PromptPayPrintQrButton"));
    auto *printItems = posButton(QStringLiteral("พิมพ์รายการ"), PosButtonKind::Outline, 42);
    printItems->setObjectName(QStringLiteral("PromptPayPrintItemsButton"));
    printRow->addWidget(printQr, 1);
    printRow->addWidget(printItems, 1);
    layout->addLayout(printRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline, 48);
    cancel->setObjectName(QStringLiteral("PromptPayCancelButton"));
    auto *confirm = posButton(QStringLiteral("ยืนยันรับเงินแล้ว"), PosButtonKind::Green, 48);
    confirm->setObjectName(QStringLiteral("PromptPayConfirmButton"));
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 2);
    layout->addLayout(row);
    // The buttons that setPrinting() locks. Cancel is among them, so it cannot close the dialog
    // while a print runs.
    _buttons = {printQr, printItems, cancel, confirm};

    connect(printQr, &QPushButton::clicked, this, [this] { runPrint(_options.onPrintQrOnly, false); });
    connect(printItems, &QPushButton::clicked, this, [this] { runPrint(_options.onPrintWithItems, true); });
    // A print can end before a double click's second half comes: that half is no second copy.
    actOncePerDoubleClick(printQr);
    actOncePerDoubleClick(printItems);
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Checks the flag itself, so confirming during a print is refused even if the call does not
    // depend on the button's enabled state.
    auto confirmNow = [this] {
        if (!_isPrinting)
            ResponsiveModal::pop(this, kConfirmed);
    };
    connect(confirm, &QPushButton::clicked, this, confirmNow);
    // That the money has come is the cashier's own press: an Enter that reaches the dialog (a scanner's
    // ends every code) confirms nothing.
    refuseScansWith(this, QStringLiteral("รอรับเงิน PromptPay อยู่ กด \"ยืนยันรับเงินแล้ว\" หรือ \"ยกเลิก\" ก่อน แล้วจึงสแกนสินค้า"));
    // Without a QR nobody can pay: nothing to print and no payment to confirm, only the way back.
    if (payload.isEmpty()) {
        for (QPushButton *button : {printQr, printItems, confirm})
            button->hide();
        // Only cancel is left to manage, as the other buttons are hidden.
        _buttons = {cancel};
    }
}

// The single place that changes _isPrinting, so the flag and the buttons stay in step.
void PromptPayModal::setPrinting(bool printing)
{
    _isPrinting = printing;
    for (QPushButton *button : std::as_const(_buttons))
        button->setEnabled(!printing);
}

// `job` is taken by value and so lives in the coroutine's frame, which keeps the action alive if
// the dialog is destroyed meanwhile. An unset action or a print already running ends the call
// without effect.
QCoro::Task<> PromptPayModal::runPrint(Action job, bool withItems)
{
    if (_isPrinting || !job)
        co_return;
    // Becomes null when the dialog is destroyed; after the await, members may be touched only
    // through this check.
    QPointer<PromptPayModal> self(this);
    // A copy in this frame: the dialog may close while the print runs.
    const std::function<QCoro::Task<>(bool)> onError = _options.onPrintError;
    // Set before the first suspension, so a second press arriving during the print finds the flag
    // up.
    setPrinting(true);
    bool failed = false;
    // C++ does not allow co_await inside a catch block, so the failure is carried out in a flag
    // and onError is awaited further down.
    try {
        co_await job();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PromptPay] print failed:" << error.what();
        failed = true;
    }
    // The buttons are released before the error is handled, so the cashier can print again,
    // confirm or cancel without waiting for onError to finish.
    if (self)
        setPrinting(false);
    // Nobody awaits a button's print: the error goes on to the printer-failure dialog, as for any print.
    if (failed && onError)
        co_await onError(withItems);
}

QCoro::Task<> PromptPayModal::show(QWidget *context, Options options)
{
    // Trimming serves this check only; the dialog receives the id as it was given.
    const QString id = options.promptPayId.trimmed();
    if (id.isEmpty() || id == kNotSet) {
        AppToast::error(context, QStringLiteral("ยังไม่ได้ตั้งค่าเบอร์พร้อมเพย์"));
        co_return;
    }
    ResponsiveModalOptions modal = posDialogOptions();
    // A click beside the dialog must not close it while a customer may be paying.
    modal.barrierDismissible = false;
    modal.barrierColor = AppColors::black(184);
    // A copy of its own for this frame, independent of the options held by the dialog, which has
    // closed by the time the action is needed.
    Action onConfirm = options.onConfirm;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [options] { return new PromptPayModal(options); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, modal);
    // The wait covers onConfirm as well, so an exception from it reaches whoever awaits show().
    // After a cancel the task simply completes.
    if (result == kConfirmed && onConfirm)
        co_await onConfirm();
}

} // namespace app::pos
