/*
 * Builds a sheet around one barcode field and hands the entered code to a callback. Enter in the
 * field and the arrow button both lead to _submitBarcode(), which trims the text, reports it and
 * closes the sheet; the close and cancel buttons close it without a report. The _hasSubmitted flag
 * ties these paths together, so one sheet reports at most one code.
 */
#include "app/pos/barcode_scanner_modal.h"

#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/kit/scan_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {
// The callback is taken by value so that the coroutine frame holds its own copy while the sheet is
// open; a reference could outlive the caller's object.
QCoro::Task<> openSheet(QWidget *context, std::function<void(const QString &)> onScanned)
{
    ResponsiveModalOptions options;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [onScanned] { return new BarcodeScannerModal(onScanned); };
    co_await showPosSheet(std::move(build), context, 640, options);
}

// The glyph is a single UTF-16 unit, so icons beyond U+FFFF do not fit. colour.name() writes
// #rrggbb, which drops any alpha.
QLabel *glyphLabel(char16_t glyph, int size, const QColor &colour)
{
    auto *label = new QLabel(QString(QChar(glyph)));
    label->setFont(AppFonts::icon(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}
} // namespace

void BarcodeScannerModal::show(QWidget *context, std::function<void(const QString &)> onScanned)
{
    // The returned task is dropped on purpose: a QCoro task starts running when it is called and
    // carries on after its Task object is gone.
    openSheet(context, std::move(onScanned));
}

// Widgets are created without a parent and get one when their layout places them in the sheet,
// which then owns them. The signals are connected last, once the field and buttons exist.
BarcodeScannerModal::BarcodeScannerModal(std::function<void(const QString &)> onScanned, QWidget *parent)
    : QWidget(parent), _onScanned(std::move(onScanned))
{
    setObjectName(QStringLiteral("BarcodeScannerModal"));
    setFixedHeight(kHeight);
    auto *body = new PosDialogBody(PosColors::sheet);
    body->setTopRadius(24);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body);

    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 10, 20, 16);
    layout->setSpacing(12);
    auto *handle = new QWidget;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(PosColors::stoneLight.name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(posDialogHeader(PosIcons::qrScanner, QStringLiteral("สแกน / ระบุบาร์โค้ดสินค้า"),
                                         QStringLiteral("ยิงด้วยปืนบาร์โค้ด USB หรือพิมพ์รหัสสินค้า")),
                         1);
    auto *close = posCloseButton(QStringLiteral("BarcodeCloseButton"));
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(headerRow);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("BarcodeInputCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the border and radius do not spread to the labels and
    // the field inside the card.
    card->setStyleSheet(QStringLiteral("#BarcodeInputCard { background: white; border: 1px solid %1; border-radius: 18px; }")
                            .arg(AppColors::border.name()));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 16);
    cardLayout->setSpacing(10);
    auto *usbRow = new QHBoxLayout;
    usbRow->setSpacing(6);
    usbRow->addWidget(glyphLabel(PosIcons::usb, 16, PosColors::green));
    usbRow->addWidget(posText(QStringLiteral("รองรับเครื่องสแกนบาร์โค้ด USB"), 13, 600, PosColors::green));
    usbRow->addStretch(1);
    cardLayout->addLayout(usbRow);

    auto *fieldRow = new QWidget;
    fieldRow->setObjectName(QStringLiteral("BarcodeFieldRow"));
    fieldRow->setAttribute(Qt::WA_StyledBackground);
    auto *fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(12, 4, 4, 4);
    fieldLayout->setSpacing(8);
    fieldLayout->addWidget(glyphLabel(PosIcons::code, 20, PosColors::stone));
    _barcodeController = new QLineEdit;
    typeScansInto(_barcodeController);
    _barcodeController->setObjectName(QStringLiteral("BarcodeField"));
    _barcodeController->setPlaceholderText(QStringLiteral("ยิงหรือพิมพ์รหัสบาร์โค้ดที่นี่..."));
    // The field draws no border of its own; the row around it shows the frame and the focus
    // colour.
    _barcodeController->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 6px 0;"
                                                     " font-size: 18px; font-weight: 700; letter-spacing: 1.2px; }"));
    fieldLayout->addWidget(_barcodeController, 1);
    auto *arrow = new QPushButton(QString(QChar(PosIcons::arrowForward)));
    arrow->setObjectName(QStringLiteral("BarcodeSubmitButton"));
    arrow->setFont(AppFonts::icon(20));
    arrow->setFixedSize(42, 42);
    arrow->setCursor(Qt::PointingHandCursor);
    // A click on the arrow leaves the focus in the field, so a scanner can go on typing there.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                        " padding: 0; min-height: 42px; max-height: 42px; font-family: 'Material Icons'; }")
                             .arg(PosColors::green.name()));
    fieldLayout->addWidget(arrow);
    // %1 is the border width and %2 its colour, filled in that order: a focused row gets "2px
    // solid" with the green, an idle one "1px solid" with the normal border colour.
    const QString fieldStyle = QStringLiteral("#BarcodeFieldRow { background: white; border: %1px solid %2; border-radius: 14px; }");
    auto restyle = [fieldRow, fieldStyle](bool focused) {
        fieldRow->setStyleSheet(fieldStyle.arg(focused ? 2 : 1).arg(focused ? PosColors::green.name()
                                                                             : AppColors::border.name()));
    };
    restyle(false);
    // The application reports focus changes of all its widgets, hence the comparison with the
    // field. When the application loses the focus, the new widget is null and the row returns to
    // its idle border.
    connect(qApp, &QApplication::focusChanged, fieldRow, [this, restyle](QWidget *, QWidget *now) {
        restyle(now == _barcodeController);
    });
    cardLayout->addWidget(fieldRow);
    layout->addWidget(card);
    auto *tip = posText(QStringLiteral("💡 สามารถใช้เครื่องสแกนบาร์โค้ดยิงเข้าหน้านี้ หรือกด Enter เพื่อค้นหาได้ทันที"), 12, 400,
                        AppColors::textSecondary);
    tip->setWordWrap(true);
    layout->addWidget(tip);
    layout->addStretch(1);
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline, 48);
    cancel->setObjectName(QStringLiteral("BarcodeCancelButton"));
    layout->addWidget(cancel);

    // A scanner that ends its code with Enter submits here without a click.
    connect(_barcodeController, &QLineEdit::returnPressed, this, [this] { _submitBarcode(_barcodeController->text()); });
    connect(arrow, &QPushButton::clicked, this, [this] { _submitBarcode(_barcodeController->text()); });
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
}

void BarcodeScannerModal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is set on the next turn of the event loop, after the show has been dealt with. The
    // field is the timer's context object, so the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, _barcodeController, [field = _barcodeController] { field->setFocus(Qt::OtherFocusReason); });
}

// Blank text is ignored and leaves the sheet open for another try. Otherwise " 885 " is reported
// as "885".
void BarcodeScannerModal::_submitBarcode(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty() || _hasSubmitted)
        return;
    // Set before the callback runs, so that a second Enter or click arriving during it cannot
    // report the code again.
    _hasSubmitted = true;
    // The callback is free to close or delete the sheet, so the object has to be checked before it
    // is touched again.
    QPointer<BarcodeScannerModal> self(this);
    // Calling an empty std::function throws, so a sheet without a callback just closes.
    if (_onScanned)
        _onScanned(code);
    if (self)
        ResponsiveModal::pop(this);
}

} // namespace app::pos
