/*
 * Shows one stored receipt as the picture the print code draws, with buttons to print it again or
 * to ask for the full tax invoice. The dialog does neither job itself: reprinting awaits the
 * callback given to the constructor, and the invoice button closes the dialog with a small result
 * map. The history reprint is a free coroutine that shares no state with the dialog; it builds a
 * job, runs it under the busy overlay and reports by toast or failure dialog. Both coroutines may
 * outlive the widget they serve, so each checks a QPointer after waiting.
 */
#include "app/receipts/receipt_detail_dialog.h"

#include "app/core/currency_helper.h"
#include "app/core/json_text.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/printing/printer_service.h"
#include "app/receipts/receipt_history_rules.h"
#include "app/receipts/receipt_reprint.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Turns a standard exception from the drawing into a null image, so a receipt that cannot be drawn
// still opens with a text in place of the picture and keeps its reprint button.
QImage receiptPicture(const Json &receipt)
{
    try {
        return PrinterService::_buildOrderImage(receipt, jsonText(receipt, "brand_id"), 1, std::nullopt, 0, false, false,
                                                false);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Receipts] preview failed:" << error.what();
        return QImage();
    }
}

} // namespace

// The receipt is moved into the member, so the body has to read _receipt; the parameter of nearly
// the same name has already been given away.
ReceiptDetailDialog::ReceiptDetailDialog(Json receipt, PrintAction onPrint, QWidget *parent)
    : QWidget(parent), _receipt(std::move(receipt)), _onPrint(std::move(onPrint))
{
    setObjectName(QStringLiteral("ReceiptDetailDialog"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // id selector below keeps that background from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ReceiptDetailDialog { background: %1; }").arg(AppColors::background.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceL);
    layout->setSpacing(AppMetrics::spaceM);

    // A receipt without this key counts as not cancelled. The flag picks the colours and the title
    // and disables the invoice button; reprinting stays possible either way.
    const bool cancelled = _receipt.value("is_cancelled", false);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(icons::receiptLong, 22, cancelled ? AppColors::error : AppColors::brandDeep);
    icon->setTile(cancelled ? AppColors::withAlpha(AppColors::error, 0.1) : AppColors::brandLight, 42,
                  AppMetrics::radiusSmall);
    titleRow->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(cancelled ? QStringLiteral("ใบเสร็จที่ยกเลิก") : QStringLiteral("รายละเอียดใบเสร็จ"), 18,
                                QFont::DemiBold, AppColors::textPrimary));
    titles->addWidget(textLabel(jsonText(_receipt, "table_label") + QStringLiteral(" • ") +
                                    CurrencyHelper::format(receipthistory::amountOf(_receipt)),
                                13, QFont::Normal, AppColors::textSecondary));
    titleRow->addLayout(titles, 1);
    auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surface, 36);
    close->setObjectName(QStringLiteral("ReceiptDetailClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    auto *paper = new QLabel;
    paper->setObjectName(QStringLiteral("ReceiptDetailPaper"));
    paper->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    paper->setStyleSheet(QStringLiteral("background: %1; padding: 12px;").arg(AppColors::surface.name()));
    // Drawn once, synchronously, so the constructor returns only after the picture is finished.
    const QImage picture = receiptPicture(_receipt);
    if (!picture.isNull())
        paper->setPixmap(QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32)));
    else
        paper->setText(QStringLiteral("ไม่สามารถแสดงตัวอย่างใบเสร็จได้"));
    auto *scroll = new QScrollArea;
    scroll->setWidget(paper);
    // Lets the label fill a viewport larger than the picture, while a long receipt keeps its
    // height and scrolls.
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(360);
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(AppMetrics::spaceM);
    auto *invoice = new QPushButton(QStringLiteral("ออกใบกำกับภาษีเต็มรูป (A4)"));
    invoice->setObjectName(QStringLiteral("ReceiptDetailTaxInvoice"));
    invoice->setProperty("variant", QStringLiteral("secondary"));
    invoice->setEnabled(!cancelled);
    connect(invoice, &QPushButton::clicked, this,
            [this] { ResponsiveModal::pop(this, Json{{"action", "tax_invoice"}}); });
    _printButton = new QPushButton(QStringLiteral("พิมพ์ซ้ำ"));
    _printButton->setObjectName(QStringLiteral("ReceiptDetailReprint"));
    _printButton->setDefault(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(_printButton, &QPushButton::clicked, this, [this] { print(); });
    actions->addWidget(invoice, 1);
    actions->addWidget(_printButton, 1);
    layout->addLayout(actions);
    setFocusProxy(_printButton);
}

// The flag admits one print at a time, also for callers that bypass the disabled button. Without a
// callback the call does nothing.
QCoro::Task<> ReceiptDetailDialog::print()
{
    if (_printing || !_onPrint)
        co_return;
    _printing = true;
    _printButton->setEnabled(false);
    // Taken before the wait, because the dialog can be closed and deleted while the print runs;
    // members may be touched afterwards only if this is still set.
    QPointer<ReceiptDetailDialog> self(this);
    co_await _onPrint();
    if (!self)
        co_return;
    _printing = false;
    _printButton->setEnabled(true);
}

// Both parameters are taken by value so that they live in the coroutine's frame across the waits,
// whatever the caller does with its own copies.
QCoro::Task<> reprintFromHistory(QPointer<QWidget> context, Json receipt)
{
    // Trimming makes an id of spaces count as missing, so no job is started for it.
    const QString brandId = jsonText(receipt, "brand_id").trimmed();
    if (brandId.isEmpty()) {
        AppToast::error(context.data(), QStringLiteral("ไม่พบข้อมูลร้านค้า"));
        co_return;
    }
    // The job owns copies of the receipt and the id, so it can be run by the overlay and handed on
    // to the failure dialog for another try.
    PrintJob job = [receipt, brandId] { return ReceiptReprint::run(receipt, brandId); };
    const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, context.data());
    if (!context)
        co_return;
    if (attempt.isCompleted && attempt.success) {
        AppToast::success(context.data(), QStringLiteral("สั่งพิมพ์สำเร็จ"));
        co_return;
    }
    // Stays empty when the attempt finished but failed. An attempt that has not completed passes
    // its future on, so the failure dialog can still tell a print under way from one that ended.
    std::optional<PrintResult> pending;
    if (!attempt.isCompleted)
        pending = attempt.future;
    co_await PrinterFailureDialog::show(brandId, context.data(), job, QStringLiteral("พิมพ์ใบเสร็จซ้ำไม่สำเร็จ"), pending);
}

} // namespace app
