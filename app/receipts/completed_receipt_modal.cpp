#include "app/receipts/completed_receipt_modal.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/printing/printer_service.h"
#include "app/receipts/receipt_paper_rules.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"
#include "app/session/profile_cache_service.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace app::receipts {

using theme::AppColors;
using theme::AppFonts;

namespace {

const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kInk(0x1C, 0x19, 0x17);
const QColor kPaperBorder(0xC7, 0xC2, 0xBE);
const QColor kWarmGrey(0xF0, 0xEE, 0xEB);
constexpr char16_t kReceiptIcon = 0xef6e;
constexpr char16_t kCloseIcon = 0xe5cd;
constexpr char16_t kPrintIcon = 0xe8ad;
constexpr char16_t kCheckIcon = 0xe5ca;
constexpr char16_t kDescriptionIcon = 0xe873;
constexpr char16_t kCancelIcon = 0xe5c9;
constexpr int kPaperMargin = 24;

double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

double easeInOutCubic(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

QLabel *text(const QString &value, int size, QFont::Weight weight, const QColor &colour)
{
    auto *label = new QLabel(value);
    label->setFont(AppFonts::ui(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

QPushButton *iconButton(char16_t icon, const QString &tip)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setFont(AppFonts::icon(20));
    button->setToolTip(tip);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                         " font-family: 'Material Icons'; padding: 0; min-height: 0; }")
                              .arg(AppColors::surfaceMuted.name(), AppColors::textSecondary.name()));
    return button;
}

QString buttonStyle(const QColor &background, const QColor &foreground, const QColor &border)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %3; border-radius: 14px;"
                          " font-size: 15px; font-weight: 600; padding: 0 12px; min-height: 48px; }"
                          "QPushButton:disabled { color: %4; border-color: %5; }")
        .arg(background.name(), foreground.name(), border.name(), AppColors::textMuted.name(), AppColors::border.name());
}

} // namespace

// ---- the paper ----------------------------------------------------------------------------------

ReceiptPaper::ReceiptPaper(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReceiptPaper"));
    setAttribute(Qt::WA_TranslucentBackground);
    _longPress.setSingleShot(true);
    _longPress.setInterval(kLongPressMs);
    connect(&_longPress, &QTimer::timeout, this, [this] { dragStart(_pressY); });
    _ejectAnimation = new QVariantAnimation(this);
    _ejectAnimation->setDuration(kEjectMs);
    _ejectAnimation->setStartValue(0.0);
    _ejectAnimation->setEndValue(1.0);
    connect(_ejectAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _ejectProgress = value.toDouble();
        update();
    });
    _arrowAnimation = new QVariantAnimation(this);
    _arrowAnimation->setDuration(kArrowPulseMs);
    _arrowAnimation->setStartValue(0.0);
    _arrowAnimation->setEndValue(1.0);
    connect(_arrowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _arrowProgress = value.toDouble();
        update();
    });
    connect(_arrowAnimation, &QVariantAnimation::finished, this, [this] {
        if (!_dragging || _pull >= PaperPull::kArrowHideAt) {
            stopArrow();
            return;
        }
        if (--_arrowPulsesLeft > 0) {
            _arrowAnimation->start();
            return;
        }
        // Two pulses, then a rest of 7 s before the next two.
        _arrowShown = false;
        update();
        _arrowPause.start();
    });
    _arrowPause.setSingleShot(true);
    _arrowPause.setInterval(7000);
    connect(&_arrowPause, &QTimer::timeout, this, [this] {
        if (_dragging && _pull < PaperPull::kArrowHideAt)
            startArrow();
    });
    setPaperWidth(300);
}

void ReceiptPaper::setPaperWidth(int width)
{
    _paperWidth = width;
    setFixedHeight(contentHeight() + kPaperMargin * 2);
    update();
}

// The 80 mm paper is wider than a dialog opened for 58 mm: it is shown smaller rather than cut at the
// right, where the amounts are.
int ReceiptPaper::shownPaperWidth() const
{
    const int room = width() - 8;
    return room > 0 ? std::min(_paperWidth, room) : _paperWidth;
}

QRectF ReceiptPaper::paperRect() const
{
    const int shown = shownPaperWidth();
    return QRectF((width() - shown) / 2.0, kPaperMargin, shown, contentHeight());
}

void ReceiptPaper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height follows the width the paper is shown at.
    setFixedHeight(contentHeight() + kPaperMargin * 2);
}

void ReceiptPaper::setPreview(const QImage &image, bool rendering)
{
    _image = image;
    _rendering = rendering;
    setFixedHeight(contentHeight() + kPaperMargin * 2);
    update();
}

int ReceiptPaper::contentHeight() const
{
    if (_rendering || _image.isNull() || _image.width() <= 0)
        return 180;
    return int(std::ceil(double(_image.height()) * shownPaperWidth() / _image.width())) + 16;
}

void ReceiptPaper::dragStart(double y)
{
    if (_ejecting || (_canPull && !_canPull()))
        return;
    _dragging = true;
    _dragStartY = y;
    _pull = 0;
    _lastHapticStep = 0;
    startArrow();
    update();
}

void ReceiptPaper::dragUpdate(double y)
{
    if (!_dragging || _ejecting)
        return;
    const double pull = PaperPull::pullFor(_dragStartY - y);
    if (pull >= PaperPull::kArrowHideAt && _arrowShown)
        stopArrow();
    const int step = int(std::floor(pull / PaperPull::kHapticStep));
    if (step != _lastHapticStep && pull < PaperPull::kThreshold)
        _lastHapticStep = step; // a selection click where the device has haptics
    _pull = pull;
    update();
}

void ReceiptPaper::dragEnd()
{
    stopArrow();
    if (!_dragging || _ejecting)
        return;
    if (PaperPull::printsAt(_pull) && (!_canPull || _canPull())) {
        eject();
        return;
    }
    resetPull();
}

void ReceiptPaper::dragCancel()
{
    stopArrow();
    if (_dragging && !_ejecting)
        resetPull();
}

void ReceiptPaper::resetPull()
{
    _dragging = false;
    _pull = 0;
    _lastHapticStep = 0;
    update();
}

QCoro::Task<> ReceiptPaper::eject()
{
    QPointer<ReceiptPaper> self(this);
    stopArrow();
    _ejecting = true;
    _dragging = false;
    _ejectAnimation->start();
    co_await qCoro(_ejectAnimation, &QVariantAnimation::finished);
    if (!self)
        co_return;
    emit pulled();
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kEjectPauseMs);
    co_await qCoro(&pause, &QTimer::timeout);
    if (!self)
        co_return;
    _ejectAnimation->stop();
    _ejectProgress = 0;
    _ejecting = false;
    _pull = 0;
    _lastHapticStep = 0;
    update();
}

void ReceiptPaper::startArrow()
{
    _arrowPause.stop();
    _arrowAnimation->stop();
    _arrowProgress = 0;
    _arrowShown = true;
    _arrowPulsesLeft = 2;
    _arrowAnimation->start();
}

void ReceiptPaper::stopArrow()
{
    _arrowPause.stop();
    _arrowAnimation->stop();
    _arrowProgress = 0;
    if (_arrowShown) {
        _arrowShown = false;
        update();
    }
}

QTransform ReceiptPaper::paperTransform() const
{
    double lift;
    double tilt;
    double scale;
    if (_ejecting) {
        const double t = easeInOutCubic(_ejectProgress);
        lift = _pull + 700 * t;
        tilt = -0.1 * (1 - t);
        scale = 1 + 0.04 * t;
    } else {
        const double bob = (_arrowShown && _pull < PaperPull::kArrowHideAt) ? 4.5 * std::sin(M_PI * _arrowProgress) : 0;
        const double ratio = PaperPull::ratio(_pull);
        lift = _pull + bob;
        tilt = -0.07 * ratio;
        scale = 1 + 0.03 * ratio;
    }
    // About the paper's top centre.
    const double cx = width() / 2.0;
    QTransform transform;
    transform.translate(cx, kPaperMargin - lift);
    transform.rotateRadians(tilt, Qt::XAxis);
    transform.scale(scale, scale);
    transform.translate(-cx, -kPaperMargin);
    return transform;
}

void ReceiptPaper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double opacity = 1;
    if (_ejecting) {
        const double fade = std::clamp((_ejectProgress - 0.4) / 0.6, 0.0, 1.0);
        opacity = 1 - fade * fade;
    }
    painter.setOpacity(opacity);
    painter.setTransform(paperTransform());
    const int shownWidth = shownPaperWidth();
    const double x = (width() - shownWidth) / 2.0;
    const QSizeF size(shownWidth, contentHeight());
    QPainterPath outline = ZigZag::path(size).translated(x, kPaperMargin);

    const double lift = _ejecting ? 1.0 : PaperPull::ratio(_pull);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * (0.08 + 0.05 * lift))));
    painter.drawPath(outline.translated(0, 4 + 16 * lift));
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.14)));
    painter.drawPath(outline.translated(0, 1.5 + 3 * lift));

    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.save();
    painter.setClipPath(outline);
    const QRectF inner(x, kPaperMargin + 8, shownWidth, contentHeight() - 16);
    if (_rendering) {
        painter.setPen(AppColors::textSecondary);
        painter.setFont(AppFonts::ui(14));
        painter.drawText(inner, Qt::AlignCenter, QStringLiteral("กำลังสร้างตัวอย่าง..."));
    } else if (_image.isNull()) {
        painter.setPen(AppColors::textSecondary);
        painter.setFont(AppFonts::ui(14));
        painter.drawText(inner, Qt::AlignCenter, QStringLiteral("ไม่สามารถแสดงตัวอย่างได้"));
    } else {
        painter.drawImage(inner, _image);
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kPaperBorder, 1));
    painter.drawPath(outline);

    if (_arrowShown) {
        // The invitation to pull: a green arrow rising and fading with each pulse.
        const double v = _arrowProgress;
        double alpha = v < 0.18 ? v / 0.18 : (v > 0.72 ? (1 - v) / 0.28 : 1);
        alpha = std::clamp(alpha, 0.0, 1.0);
        painter.setOpacity(opacity * alpha);
        const double cx = width() / 2.0;
        const double top = kPaperMargin + std::min(160.0, contentHeight() / 2.0);
        const double headY = top + 80 - 70 * easeOutCubic(v);
        QPainterPath head;
        head.moveTo(cx, headY - 14);
        head.lineTo(cx - 17, headY + 14);
        head.lineTo(cx, headY + 7);
        head.lineTo(cx + 17, headY + 14);
        head.closeSubpath();
        painter.setPen(QPen(QColor(255, 255, 255, 240), 1.5));
        painter.setBrush(kGreen);
        painter.drawPath(head);
        QLinearGradient tail(0, headY, 0, headY + 110);
        tail.setColorAt(0, kGreen);
        tail.setColorAt(1, QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 50));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tail);
        painter.drawRoundedRect(QRectF(cx - 3.5, headY + 8, 7, 100), 3.5, 3.5);
    }
}

void ReceiptPaper::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _pressY = event->globalPosition().y();
    _longPress.start();
}

void ReceiptPaper::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging)
        dragUpdate(event->globalPosition().y());
    else if (_longPress.isActive() && std::abs(event->globalPosition().y() - _pressY) > 12)
        _longPress.stop(); // a scroll, not a hold
}

void ReceiptPaper::mouseReleaseEvent(QMouseEvent *)
{
    _longPress.stop();
    if (_dragging)
        dragEnd();
}

// ---- the dialog -------------------------------------------------------------------------------

void CompletedReceiptModal::show(QWidget *context, std::shared_ptr<Json> receipt, std::function<void()> onClose,
                                 PrintCallback onPrint)
{
    const int width = initialPaperSize(*receipt) == QLatin1String("80mm") ? 470 : 380;
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    auto run = [](QWidget *context, std::shared_ptr<Json> receipt, std::function<void()> onClose, PrintCallback onPrint,
                  int width, ResponsiveModalOptions options) -> QCoro::Task<> {
        // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
        auto build = [receipt, onPrint] { return new CompletedReceiptModal(receipt, {}, onPrint); };
        co_await showResponsiveModal(std::move(build), context, width, options);
        if (onClose)
            onClose();
    };
    // The closure is a temporary, so its captures are passed as arguments into the coroutine frame.
    run(context, std::move(receipt), std::move(onClose), std::move(onPrint), width, options);
}

CompletedReceiptModal::CompletedReceiptModal(std::shared_ptr<Json> receipt, std::function<void()> onClose,
                                             PrintCallback onPrint, QWidget *parent)
    : QWidget(parent), _receipt(std::move(receipt)), _onClose(std::move(onClose)), _onPrint(std::move(onPrint)),
      _cancelled(isCancelledReceipt(*_receipt)), _paperSize(initialPaperSize(*_receipt)),
      _cashierName(resolveCashierName(*_receipt))
{
    setObjectName(QStringLiteral("CompletedReceiptModal"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CompletedReceiptModal { background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *tile = new QLabel(QString(QChar(kReceiptIcon)));
    tile->setFont(AppFonts::icon(22));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(42, 42);
    tile->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px; font-family: 'Material Icons';")
                            .arg(kInk.name()));
    header->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *title = text(_cancelled ? QStringLiteral("ใบเสร็จยกเลิก") : QStringLiteral("ใบเสร็จรับเงิน"), 17, QFont::Bold,
                       _cancelled ? kRed : kInk);
    title->setObjectName(QStringLiteral("CompletedReceiptTitle"));
    titleRow->addWidget(title);
    if (_cancelled) {
        auto *badge = text(QStringLiteral("ยกเลิก"), 11, QFont::Bold, Qt::white);
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 1px 8px;").arg(kRed.name()));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    _subtitle = text(QString(), 12, QFont::Normal, AppColors::textSecondary);
    _subtitle->setObjectName(QStringLiteral("CompletedReceiptSubtitle"));
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);

    auto *toggle = new QWidget;
    toggle->setObjectName(QStringLiteral("PaperSizeToggle"));
    toggle->setAttribute(Qt::WA_StyledBackground);
    toggle->setStyleSheet(QStringLiteral("#PaperSizeToggle { background: %1; border-radius: 10px; }").arg(AppColors::surfaceMuted.name()));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(3, 3, 3, 3);
    toggleRow->setSpacing(2);
    _size58 = new QPushButton(QStringLiteral("58mm"));
    _size58->setObjectName(QStringLiteral("PaperSize58"));
    _size80 = new QPushButton(QStringLiteral("80mm"));
    _size80->setObjectName(QStringLiteral("PaperSize80"));
    for (QPushButton *button : {_size58, _size80}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        toggleRow->addWidget(button);
    }
    header->addWidget(toggle);
    auto *closeButton = iconButton(kCloseIcon, QStringLiteral("ปิด"));
    closeButton->setObjectName(QStringLiteral("CompletedReceiptClose"));
    header->addWidget(closeButton);
    layout->addLayout(header);

    if (_cancelled) {
        auto *banner = new QWidget;
        banner->setObjectName(QStringLiteral("CancelledBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#CancelledBanner { background: #FEF2F2; border: 1px solid #FCA5A5; border-radius: 12px; }"));
        auto *row = new QHBoxLayout(banner);
        auto *icon = new QLabel(QString(QChar(kCancelIcon)));
        icon->setFont(AppFonts::icon(22));
        icon->setStyleSheet(QStringLiteral("color: %1; font-family: 'Material Icons';").arg(kRed.name()));
        row->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->addWidget(text(QStringLiteral("บิลนี้ถูกยกเลิกแล้ว (CANCELLED / VOID)"), 13, QFont::Bold, kRed));
        lines->addWidget(text(QStringLiteral("รายการนี้เป็นโมฆะ ไม่สามารถใช้เป็นหลักฐานการเงินได้"), 12, QFont::Normal, kRed));
        row->addLayout(lines, 1);
        layout->addWidget(banner);
    }

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("ReceiptScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border-radius: 14px; }").arg(kWarmGrey.name()));
    auto *area = new QWidget;
    area->setStyleSheet(QStringLiteral("background: %1;").arg(kWarmGrey.name()));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _paper = new ReceiptPaper;
    _paper->setCanPull([this] { return !_isPrinting; });
    areaLayout->addWidget(_paper);
    areaLayout->addStretch(1);
    _scroll->setWidget(area);
    _scroll->setMinimumHeight(220);
    layout->addWidget(_scroll, 1);

    if (!_cancelled) {
        auto *a4 = new QPushButton(QString(QChar(kDescriptionIcon)) + QStringLiteral("  ออกใบกำกับภาษีเต็มรูป (A4)"));
        a4->setObjectName(QStringLiteral("TaxInvoiceA4Button"));
        a4->setCursor(Qt::PointingHandCursor);
        a4->setStyleSheet(buttonStyle(Qt::white, kGreen, kGreen));
        connect(a4, &QPushButton::clicked, this, [this] {
            auto receipt = _receipt;
            showTaxInvoiceBuyerForm(this, *receipt);
        });
        layout->addWidget(a4);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _print = new QPushButton;
    _print->setObjectName(QStringLiteral("CompletedReceiptPrint"));
    _print->setCursor(Qt::PointingHandCursor);
    _print->setStyleSheet(buttonStyle(Qt::white, _cancelled ? kRed : kInk, _cancelled ? kRed : AppColors::border));
    auto *done = new QPushButton(QString(QChar(kCheckIcon)) + QStringLiteral("  เสร็จสิ้น"));
    done->setObjectName(QStringLiteral("CompletedReceiptDone"));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(buttonStyle(kGreen, Qt::white, kGreen));
    done->setDefault(true);
    buttons->addWidget(_print, 1);
    buttons->addWidget(done, 1);
    layout->addLayout(buttons);
    // The icon glyphs share the label with Kanit text; Material Icons supplies them as a fallback family.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button != closeButton)
            button->setFont(AppFonts::ui(15, QFont::DemiBold));

    connect(_size58, &QPushButton::clicked, this, [this] { setPaperSize(QStringLiteral("58mm")); });
    connect(_size80, &QPushButton::clicked, this, [this] { setPaperSize(QStringLiteral("80mm")); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    connect(done, &QPushButton::clicked, this, [this] { close(); });
    connect(_print, &QPushButton::clicked, this, [this] { _handlePrint(); });
    connect(_paper, &ReceiptPaper::pulled, this, [this] { _handlePrint(); });
    refresh();
    _loadPreferences();
}

CompletedReceiptModal::~CompletedReceiptModal()
{
    _closed = true;
}

void CompletedReceiptModal::close()
{
    if (_closed)
        return;
    _closed = true;
    ResponsiveModal::pop(this);
    if (_onClose)
        _onClose();
}

void CompletedReceiptModal::refresh()
{
    _subtitle->setText(QStringLiteral("ตัวอย่างจริง (") + _paperSize + QStringLiteral(")"));
    const QString on = QStringLiteral("QPushButton { background: white; color: %1; border: none; border-radius: 8px;"
                                      " font-weight: 700; padding: 4px 10px; min-height: 0; }")
                           .arg(kInk.name());
    const QString off = QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 8px;"
                                       " padding: 4px 10px; min-height: 0; }")
                            .arg(AppColors::textSecondary.name());
    _size58->setStyleSheet(_paperSize == QLatin1String("58mm") ? on : off);
    _size80->setStyleSheet(_paperSize == QLatin1String("80mm") ? on : off);
    if (_isPrinting)
        _print->setText(QStringLiteral("กำลังพิมพ์..."));
    else
        _print->setText(QString(QChar(kPrintIcon)) + QStringLiteral("  ") +
                        (_cancelled ? QStringLiteral("พิมพ์ยกเลิก (") : QStringLiteral("พิมพ์ (")) + _paperSize +
                        QStringLiteral(")"));
    _print->setEnabled(!_isPrinting);
    _paper->setPaperWidth(_paperSize == QLatin1String("80mm") ? 395 : 300);
    _paper->setPreview(_previewImage, _isRenderingPreview);
}

void CompletedReceiptModal::setPaperSize(const QString &size)
{
    if (size == _paperSize)
        return;
    _paperSize = size;
    refresh();
    _renderPreview();
}

QCoro::Task<> CompletedReceiptModal::_loadPreferences()
{
    QPointer<CompletedReceiptModal> self(this);
    const QString brandId = jsonText(jsonMember(*_receipt, "brand_id"));
    try {
        if (jsonMember(*_receipt, "paper_size").is_null() && !brandId.isEmpty()) {
            const Json row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
            if (!self)
                co_return;
            QString size = jsonText(jsonMember(row, "paper_size")).trimmed();
            if (size.isEmpty())
                size = PreferencesStore::instance().getString(QStringLiteral("printer_paper_size_") + brandId).value_or(QString());
            if (size == QLatin1String("58mm") || size == QLatin1String("80mm"))
                _paperSize = size;
        }
        if (isStandInCashierName(_cashierName)) {
            const std::optional<Json> profile = co_await ProfileCacheService::load(brandId);
            if (!self)
                co_return;
            if (profile) {
                QString name = jsonText(jsonMember(*profile, "full_name")).trimmed();
                if (jsonMember(*profile, "full_name").is_null())
                    name = jsonText(jsonMember(*profile, "name")).trimmed();
                if (!name.isEmpty())
                    _cashierName = name;
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Receipt] preferences not read:" << error.what();
    }
    if (!self)
        co_return;
    refresh();
    co_await _renderPreview();
}

QCoro::Task<> CompletedReceiptModal::_renderPreview()
{
    if (_closed)
        co_return;
    QPointer<CompletedReceiptModal> self(this);
    const quint64 generation = ++_renderGeneration;
    _isRenderingPreview = true;
    refresh();
    Json copy = *_receipt;
    copy["paper_size"] = _paperSize.toStdString();
    copy["cashier_name"] = _cashierName.toStdString();
    copy["is_cancelled"] = _cancelled;
    const QString brandId = jsonText(jsonMember(copy, "brand_id"));
    QImage image;
    bool failed = false;
    try {
        image = co_await PrinterService::buildReceiptPreviewImage(std::move(copy), brandId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Receipt] preview failed:" << error.what();
        failed = true;
    }
    if (!self || _closed)
        co_return;
    // Whichever render finishes last leaves its picture.
    if (generation < _renderGeneration && !failed) {
        _previewImage = image;
        co_return;
    }
    if (!failed)
        _previewImage = image;
    _isRenderingPreview = false;
    refresh();
}

QCoro::Task<> CompletedReceiptModal::_handlePrint()
{
    if (_isPrinting || !_onPrint)
        co_return;
    QPointer<CompletedReceiptModal> self(this);
    _isPrinting = true;
    refresh();
    (*_receipt)["paper_size"] = _paperSize.toStdString();
    (*_receipt)["cashier_name"] = _cashierName.toStdString();
    // A copy in this frame: the dialog may close while the print runs.
    PrintCallback print = _onPrint;
    try {
        co_await print();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Receipt] print failed:" << error.what();
    }
    if (self) {
        _isPrinting = false;
        refresh();
    }
}

} // namespace app::receipts
