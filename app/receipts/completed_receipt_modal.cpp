/*
 * Shows a finished receipt as a sheet of paper that can be held, pulled up and released to print,
 * in a dialog with buttons for paper size, tax invoice, printing and closing. ReceiptPaper turns
 * the held pointer's travel into a pull distance, paints the sheet through a transform made from
 * it and, after the eject animation, emits pulled, which leads to the same _handlePrint as the
 * button. CompletedReceiptModal keeps its state in fields that refresh copies into the widgets.
 * Size and cashier name start from the receipt, may be replaced by _loadPreferences and then go
 * into _renderPreview. The coroutines can outlast their widget, so they check a QPointer before
 * touching members after a wait.
 */
#include "app/receipts/completed_receipt_modal.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/kit/press_guard.h"
#include "app/kit/touch_scrolling.h"
#include "app/printing/printer_keys.h"
#include "app/data/database_helper.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/printing/printer_service.h"
#include "app/receipts/receipt_paper_rules.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"
#include "app/session/profile_cache_service.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QMatrix4x4>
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

const QColor kGreen = AppColors::greenDeep;
const QColor kRed = AppColors::error;
const QColor kInk = AppColors::ink;
const QColor kPaperBorder = AppColors::paperBorder;
const QColor kWarmGrey = AppColors::warmGrey;
// These are code points of the Material Icons font, so a widget showing one needs that family as
// its font or as a fallback.
constexpr char16_t kReceiptIcon = 0xef6e;
constexpr char16_t kCloseIcon = 0xe5cd;
constexpr char16_t kPrintIcon = 0xe8ad;
constexpr char16_t kCheckIcon = 0xe5ca;
constexpr char16_t kDescriptionIcon = 0xe873;
constexpr char16_t kCancelIcon = 0xe5c9;
constexpr char16_t kTouchIcon = 0xe913;
// Space above and below the sheet. Its upper edge is also the line about which paperTransform
// tilts the paper, so painting and transform must use the same value.
constexpr int kPaperMargin = 24;

// Starts fast and settles: halfway through the time, 1 - 0.5³ = 0.875 of the way is done.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Slow at both ends; the two halves meet at 0.5, where both formulas give 0.5. At t = 0.25 the
// result is 0.0625.
double easeInOutCubic(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// `source` blurred as a normal blur of `sigma` (QGraphicsBlurEffect's radius is about twice the sigma).
QImage blurredImage(const QImage &source, double sigma)
{
    // Qt applies graphics effects to scene items, so the image passes through a throwaway scene.
    // The scene owns the item and the item owns the effect, so nothing needs deleting here.
    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(source));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(2 * sigma);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Source and target are the same rectangle, so the scene is neither scaled nor shifted. Blur
    // that spreads past the image's edge is cut off, which is why callers leave room around their
    // shape.
    scene.render(&painter, QRectF(out.rect()), QRectF(out.rect()));
    return out;
}

// `path` painted by `draw` on a transparent canvas with room for the blur, then blurred; drawn at the
// canvas's offset so that it lies where the path would.
void drawBlurred(QPainter &painter, const QPainterPath &path, double sigma, const std::function<void(QPainter &)> &draw)
{
    // Three sigmas hold nearly the whole of a normal blur. For sigma 10 this adds 32 pixels on
    // each side.
    const double room = std::ceil(3 * sigma) + 2;
    const QRectF bounds = path.boundingRect().adjusted(-room, -room, room, room);
    // The extra pixel makes up for toSize rounding a fractional width or height down.
    QImage canvas(bounds.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has let go of the canvas before the blur
        // reads it.
        QPainter inner(&canvas);
        inner.setRenderHint(QPainter::Antialiasing);
        // Lets `draw` use the path's own coordinates although the canvas starts at zero.
        inner.translate(-bounds.topLeft());
        draw(inner);
    }
    painter.drawImage(bounds.topLeft(), blurredImage(canvas, sigma));
}

// The wavy arrow of the pull cue in a box of width `w`, at progress `p` of one pulse.
void paintLivingArrow(QPainter &painter, double w, double p, const QColor &colour)
{
    const double cx = w / 2;
    const double e = easeOutCubic(p);
    // The phase runs from 0 to π, so `s` goes 0, 1, 0 within a pulse. Sway, tail length and head
    // size depend on it and are therefore at rest at both ends, where one pulse meets the next.
    const double phase = M_PI * p;
    const double s = std::sin(phase);
    // The head climbs from y = 130 to y = 25. At p = 0.5 the easing gives 0.875, so the head is
    // already at 38.125 while the tail has its full length of 130.
    const double headY = 130 - 105 * e;
    const double length = 95 + 35 * s;
    QList<QPointF> right, left;
    for (int i = 0; i <= 24; ++i) {
        // `d` is 0 at the head and 1 at the tail's end. The tail sways at most 3 pixels to a side
        // and narrows from 7 pixels to 2.8.
        const double d = i / 24.0;
        const double x = cx + std::sin(2.2 * M_PI * d - 3 * phase) * 3 * s * (1 - 0.3 * d);
        const double half = 3.5 * (1 - 0.6 * d);
        const double y = headY + d * length;
        right << QPointF(x + half, y);
        left << QPointF(x - half, y);
    }
    QPainterPath tail(right.first());
    for (const QPointF &point : std::as_const(right))
        tail.lineTo(point);
    // A round end from the last right point to the last left one.
    const double radius = (right.last().x() - left.last().x()) / 2;
    const QPointF end((right.last().x() + left.last().x()) / 2, right.last().y());
    // Angle 0 is the circle's right edge, and a negative sweep runs clockwise on the screen:
    // through the bottom to the left edge, where the left side begins.
    tail.arcTo(QRectF(end.x() - radius, end.y() - radius, 2 * radius, 2 * radius), 0, -180);
    // The left side is walked backwards, from the tail's end up to the head, so the outline closes
    // without crossing itself.
    for (auto point = left.crbegin(); point != left.crend(); ++point)
        tail.lineTo(*point);
    tail.closeSubpath();

    QLinearGradient gradient(QPointF(0, headY), QPointF(0, headY + length));
    auto tint = [&colour](double alpha) {
        QColor c = colour;
        c.setAlphaF(float(alpha));
        return c;
    };
    gradient.setColorAt(0, colour);
    gradient.setColorAt(0.6, tint(0.85));
    gradient.setColorAt(1, tint(0.2));
    // The glow is drawn first, as a wide stroke in the same fading gradient, so that the sharp
    // tail lies on top of it.
    drawBlurred(painter, tail, 10, [&](QPainter &inner) {
        inner.setPen(QPen(QBrush(gradient), 6));
        inner.setBrush(Qt::NoBrush);
        inner.drawPath(tail);
    });
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(tail);

    // At mid-pulse the head is 12 % larger: its length goes from 28 to 31.36 and back.
    const double k = 1 + 0.12 * s;
    const double headLength = 28 * k;
    const double halfWidth = 17 * k;
    QPainterPath head;
    head.moveTo(cx, headY - headLength / 2);
    head.lineTo(cx - halfWidth, headY + headLength / 2);
    // The middle of the base lies higher than the two corners, at a quarter instead of half the
    // length, which gives the head its notch.
    head.lineTo(cx, headY + headLength / 4);
    head.lineTo(cx + halfWidth, headY + headLength / 2);
    head.closeSubpath();
    drawBlurred(painter, head, 12, [&](QPainter &inner) {
        inner.setPen(Qt::NoPen);
        inner.setBrush(AppColors::white(int(255 * 0.9)));
        inner.drawPath(head);
    });
    painter.setBrush(colour);
    painter.drawPath(head);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::white(int(255 * 0.95)), 1.5));
    painter.drawPath(head);
}

// The arrow cue at pulse value `v` in its 76 × 220 box with top left at `origin`: the wavy arrow and the
// rising circle with the touching hand, all fading in and out with the pulse.
void paintArrowCue(QPainter &painter, QPointF origin, double v, const QColor &green)
{
    constexpr double kBoxWidth = 76;
    constexpr double kCircle = 44;
    painter.save();
    painter.translate(origin);
    // Fades in up to 0.18 and out from 0.72: v = 0.09 and v = 0.86 both give half strength.
    // Multiplying by the painter's present opacity keeps whatever fade the caller has set.
    painter.setOpacity(painter.opacity() * std::clamp(v < 0.18 ? v / 0.18 : (v > 0.72 ? (1 - v) / 0.28 : 1.0), 0.0, 1.0));
    paintLivingArrow(painter, kBoxWidth, v, green);

    // The disc rises from y = 150 to y = 85 with the same easing as the arrow head, so the two
    // move together.
    const QRectF circle((kBoxWidth - kCircle) / 2, 150 - 65 * easeOutCubic(v), kCircle, kCircle);
    QPainterPath disc;
    disc.addEllipse(circle);
    auto tint = [&green](double alpha) {
        QColor c = green;
        c.setAlphaF(float(alpha));
        return c;
    };
    // Glow (blur 18, spread 2) and a small drop shadow beneath the disc.
    QPainterPath spread;
    spread.addEllipse(circle.adjusted(-2, -2, 2, 2));
    drawBlurred(painter, spread, 18 / 2.0, [&](QPainter &inner) {
        inner.setPen(Qt::NoPen);
        inner.setBrush(tint(0.4));
        inner.drawPath(spread);
    });
    drawBlurred(painter, disc.translated(0, 2), 3, [&](QPainter &inner) {
        inner.setPen(Qt::NoPen);
        inner.setBrush(AppColors::black(40));
        inner.drawPath(disc.translated(0, 2));
    });
    painter.setPen(QPen(tint(0.35), 1.5));
    painter.setBrush(AppColors::white(int(255 * 0.94)));
    painter.drawEllipse(circle);
    painter.setPen(green);
    painter.setFont(AppFonts::icon(24));
    painter.drawText(circle, Qt::AlignCenter, QString(QChar(kTouchIcon)));
    // Undoes the offset and the fade for whatever the caller paints next.
    painter.restore();
}

// The label has no parent yet; the layout it is added to must give it one. Style sheets get the
// colour as #rrggbb, so an alpha value would be lost.
QLabel *text(const QString &value, int size, QFont::Weight weight, const QColor &colour)
{
    auto *label = new QLabel(value);
    label->setFont(AppFonts::ui(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    return label;
}

// A radius of 18 on a 36 pixel square makes the button a circle. The size is repeated in the style
// sheet, so both places change together.
QPushButton *iconButton(char16_t icon, const QString &tip)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setFont(AppFonts::icon(20));
    button->setToolTip(tip);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                         " font-family: 'Material Icons'; padding: 0; min-height: 36px; max-height: 36px; }")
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
    // The pull is measured from where the press began, so small movement during the wait already
    // counts toward it.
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
    // Runs when a pulse reaches its end; stopping the animation early does not emit finished, so
    // stopArrow can't set off another pulse from here.
    connect(_arrowAnimation, &QVariantAnimation::finished, this, [this] {
        if (!_dragging || _pull >= PaperPull::kArrowHideAt) {
            stopArrow();
            return;
        }
        // startArrow sets the counter to 2: the first end leaves 1 and starts again, the second
        // leaves 0 and goes on to the rest.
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
    // The hold may have ended or the paper may have moved during the rest, so both are asked again
    // before the cue returns.
    connect(&_arrowPause, &QTimer::timeout, this, [this] {
        if (_dragging && _pull < PaperPull::kArrowHideAt)
            startArrow();
    });
    setPaperWidth(300);
}

// The wanted width feeds sizeHint and heightForWidth, so the layout has to be told to ask for them
// again.
void ReceiptPaper::setPaperWidth(int width)
{
    _paperWidth = width;
    updateGeometry();
    update();
}

// The 80 mm paper is wider than a dialog opened for 58 mm: it is shown smaller rather than cut at the
// right, where the amounts are.
int ReceiptPaper::shownPaperWidth(int widgetWidth) const
{
    // The 8 pixels match those sizeHint adds. A 395 pixel paper in a 350 pixel widget is shown at
    // 342; a widget not yet laid out, with no room at all, keeps the full width.
    const int room = widgetWidth - 8;
    return room > 0 ? std::min(_paperWidth, room) : _paperWidth;
}

int ReceiptPaper::shownPaperWidth() const
{
    return shownPaperWidth(width());
}

// The height is asked of the layout for a width rather than set from the width the paper was given: set
// from inside a resize, a scroll bar that comes and goes with it resized the paper again, without end.
int ReceiptPaper::heightForWidth(int width) const
{
    // The margin is counted twice, above and below: a sheet 616 pixels high asks for 664.
    return contentHeight(shownPaperWidth(width)) + kPaperMargin * 2;
}

QSize ReceiptPaper::sizeHint() const
{
    return QSize(_paperWidth + 8, heightForWidth(_paperWidth + 8));
}

QSize ReceiptPaper::minimumSizeHint() const
{
    // Lets the layout make the widget narrower than the paper, which shownPaperWidth then answers
    // by shrinking the sheet.
    return QSize(0, 0);
}

QRectF ReceiptPaper::paperRect() const
{
    const int shown = shownPaperWidth();
    return QRectF((width() - shown) / 2.0, kPaperMargin, shown, contentHeight());
}

void ReceiptPaper::setPreview(const QImage &image, bool rendering)
{
    _image = image;
    _rendering = rendering;
    // Another picture can have other proportions, and a render in progress uses the placeholder
    // height, so the height must be asked for again.
    updateGeometry();
    update();
}

int ReceiptPaper::contentHeight() const
{
    return contentHeight(shownPaperWidth());
}

int ReceiptPaper::contentHeight(int shownWidth) const
{
    // The placeholder height for a sheet without a picture; the test also keeps a zero width out
    // of the division below.
    if (_rendering || _image.isNull() || _image.width() <= 0)
        return 180;
    // The picture keeps its proportions: 600 × 1200 shown 300 wide becomes 600 high, plus 16 for
    // the 8 pixels above and below it that paintEvent leaves free.
    return int(std::ceil(double(_image.height()) * shownWidth / _image.width())) + 16;
}

void ReceiptPaper::dragStart(double y)
{
    // Without a _canPull callback pulling is allowed; with one, a refusal leaves the paper lying
    // as it was.
    if (_ejecting || (_canPull && !_canPull()))
        return;
    _dragging = true;
    // The held paper now follows the finger; the list around it no longer scrolls with this drag.
    TouchScrolling::setDragOff(this, true);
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
    // Screen y grows downward, so start minus present position is positive when the finger moves
    // up.
    const double pull = PaperPull::pullFor(_dragStartY - y);
    // Once the paper is clearly on its way the cue has done its work. The test on _arrowShown
    // keeps later moves from stopping it again.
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
    // _canPull is asked a second time because the answer may have changed between the hold and the
    // release. On success _pull keeps its value, so the ejection starts from the height where the
    // finger let go.
    if (PaperPull::printsAt(_pull) && (!_canPull || _canPull())) {
        eject();
        return;
    }
    // A pull that was too short puts the paper back at once, without an animation.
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
    // paperTransform reads _pull, so zeroing it and repainting is enough to lay the sheet down
    // again.
    _dragging = false;
    _pull = 0;
    _lastHapticStep = 0;
    update();
}

QCoro::Task<> ReceiptPaper::eject()
{
    // The dialog can be closed during either wait below, and the widget destroyed with it; the
    // pointer then turns null and the coroutine ends without touching a member.
    QPointer<ReceiptPaper> self(this);
    stopArrow();
    // Stays set through the pause after the flight as well. Until it is cleared, dragStart refuses
    // a new hold and the sheet, faded to nothing at progress 1, stays invisible.
    _ejecting = true;
    _dragging = false;
    _ejectAnimation->start();
    co_await qCoro(_ejectAnimation, &QVariantAnimation::finished);
    if (!self)
        co_return;
    // Printing is asked for when the sheet has flown off, not when the finger lifts. A connected
    // slot may do much here, so `self` is checked again after the next wait.
    emit pulled();
    // The timer lives in the coroutine's frame, which keeps it alive across the wait.
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kEjectPauseMs);
    co_await qCoro(&pause, &QTimer::timeout);
    if (!self)
        co_return;
    _ejectAnimation->stop();
    // Progress and pull go back to zero together with the flag, so the next repaint shows a flat,
    // fully opaque sheet.
    _ejectProgress = 0;
    _ejecting = false;
    _pull = 0;
    _lastHapticStep = 0;
    update();
}

void ReceiptPaper::startArrow()
{
    // A pause still running would otherwise restart the cue in the middle of this one.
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
    // Sets the pulse back to its start; the repaint is needed just when the cue was visible.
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
        // At t = 0 this equals the pull at release, so the flight goes on from there and ends 700
        // pixels higher.
        lift = _pull + 700 * t;
        tilt = -0.1 * (1 - t);
        scale = 1 + 0.04 * t;
    } else {
        // While the cue shows, the sheet bobs up to 4.5 pixels with it, as a hint that it can be
        // lifted; the sine is 0 at both ends of a pulse.
        const double bob = (_arrowShown && _pull < PaperPull::kArrowHideAt) ? 4.5 * std::sin(M_PI * _arrowProgress) : 0;
        const double ratio = PaperPull::ratio(_pull);
        lift = _pull + bob;
        tilt = -0.07 * ratio;
        scale = 1 + 0.03 * ratio;
    }
    // perspective × translation × rotation about the horizontal axis × scale, about the paper's top
    // centre; the paper lies at z = 0, so the 4 × 4 matrix reduces to a projective 2-D one.
    QMatrix4x4 m;
    // Makes the divisor w = 1 + 0.001 · z. With a negative tilt, points below the top edge get a
    // negative z: 400 pixels down at -0.07 radians, w is about 0.97, so the lower part looks some
    // 3 % wider and seems nearer.
    m(3, 2) = 0.001;
    // These calls multiply from the right, so a point is scaled first, then rotated, moved and put
    // into perspective. Another order would tilt the lifted distance too.
    m.translate(0, -lift, 0);
    m.rotate(qRadiansToDegrees(tilt), 1, 0, 0);
    m.scale(scale, scale, 1);
    // QTransform multiplies row vectors and QMatrix4x4 column vectors, so the entries go in
    // transposed. The z row and column drop out, since z is 0 going in and isn't drawn coming out.
    const QTransform projected(m(0, 0), m(1, 0), m(3, 0), m(0, 1), m(1, 1), m(3, 1), m(0, 3), m(1, 3), m(3, 3));
    const double cx = width() / 2.0;
    // QTransform products apply from left to right: the paper's top centre moves to the origin,
    // the projection acts, and the point moves back.
    return QTransform::fromTranslate(-cx, -kPaperMargin) * projected * QTransform::fromTranslate(cx, kPaperMargin);
}

void ReceiptPaper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double opacity = 1;
    if (_ejecting) {
        // The sheet stays opaque for the first 40 % of the flight. At progress 0.7 the fade is 0.5
        // and the opacity 1 - 0.25 = 0.75.
        const double fade = std::clamp((_ejectProgress - 0.4) / 0.6, 0.0, 1.0);
        opacity = 1 - fade * fade;
    }
    painter.setOpacity(opacity);
    // Set before anything is drawn, so shadow, picture, border and cue move and tilt as one.
    painter.setTransform(paperTransform());
    const int shownWidth = shownPaperWidth();
    const double x = (width() - shownWidth) / 2.0;
    const QSizeF size(shownWidth, contentHeight());
    QPainterPath outline = ZigZag::path(size).translated(x, kPaperMargin);

    const double lift = _ejecting ? 1.0 : PaperPull::ratio(_pull);
    // Must come before the drawing: shadowFor also sets _shadowOrigin, which the next line uses.
    const QImage shadow = shadowFor(outline, lift);
    painter.drawImage(_shadowOrigin, shadow);

    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    painter.save();
    // Cuts the rectangular picture to the sheet's outline.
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
    // Drops the clip before the border is drawn; with it, the half of the line lying outside the
    // outline would be lost.
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kPaperBorder, 1));
    painter.drawPath(outline);

    if (_arrowShown) {
        // The invitation to pull, centred on the paper.
        const QPointF box(width() / 2.0 - 38, kPaperMargin + (contentHeight() - 220) / 2.0);
        paintArrowCue(painter, box, _arrowProgress, kGreen);
    }
}

QImage ReceiptPaper::shadowFor(const QPainterPath &outline, double lift)
{
    // Remade only when the lift or the paper's size moves (lift in steps of 1/50).
    const int step = int(std::lround(lift * 50));
    const QRectF paper = outline.boundingRect();
    // The outline is measured before the transform, so pulling the sheet changes the step but not
    // these bounds.
    if (step == _shadowStep && paper == _shadowBounds && !_shadow.isNull())
        return _shadow;
    // Computed from the rounded step and not from `lift`, so the stored picture depends on nothing
    // but its key. A lift of 0.507 becomes step 25 and is drawn as 0.5.
    const double l = step / 50.0;
    const double far = 12 + 16 * l;
    // Room for three sigmas of the wider blur, for its greatest downward shift of 20 and 16 more.
    // At full lift that is 84 + 36 = 120 pixels on each side.
    const double room = std::ceil(3 * far) + 20 + 16;
    const QRectF bounds = paper.adjusted(-room, -room, room, room);
    QImage canvas(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    const auto layer = [&](double alpha, double sigma, double down) {
        // The canvas is shared by both layers, so the first one has to be wiped before the second
        // is drawn.
        canvas.fill(Qt::transparent);
        {
            QPainter inner(&canvas);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.translate(-bounds.topLeft() + QPointF(0, down));
            inner.setPen(Qt::NoPen);
            inner.setBrush(AppColors::black(int(255 * alpha)));
            inner.drawPath(outline);
        }
        return blurredImage(canvas, sigma);
    };
    // A wide, faint layer spreads and sinks as the paper rises, while the narrow one below it in
    // the code marks the edge close to the sheet. Together they make the sheet seem to leave the
    // surface.
    QImage shadow = layer(0.08 + 0.05 * l, far, 4 + 16 * l);
    const QImage near = layer(0.14, 2.5 + 3 * l, 1.5 + 3 * l);
    // The painter is a temporary and ends with this statement, so the image is free again before
    // it is stored.
    QPainter(&shadow).drawImage(0, 0, near);
    _shadow = shadow;
    _shadowStep = step;
    _shadowBounds = paper;
    _shadowOrigin = bounds.topLeft();
    return _shadow;
}

void ReceiptPaper::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates are used because the widget itself can move under the finger when the
    // list around it scrolls.
    _pressY = event->globalPosition().y();
    _longPress.start();
}

void ReceiptPaper::mouseMoveEvent(QMouseEvent *event)
{
    // Moves mean different things before and after the hold is recognised: afterwards they pull
    // the paper, before it they can call the hold off.
    if (_dragging)
        dragUpdate(event->globalPosition().y());
    else if (_longPress.isActive() && std::abs(event->globalPosition().y() - _pressY) > 12)
        _longPress.stop(); // a scroll, not a hold
}

void ReceiptPaper::mouseReleaseEvent(QMouseEvent *)
{
    _longPress.stop();
    // Takes back what dragStart switched off, whether or not the pull goes on to print, so that
    // the list scrolls again.
    TouchScrolling::setDragOff(this, false);
    if (_dragging)
        dragEnd();
}

// ---- the dialog -------------------------------------------------------------------------------

void CompletedReceiptModal::show(QWidget *context, std::shared_ptr<Json> receipt, std::function<void()> onClose,
                                 PrintCallback onPrint)
{
    // The dialog's width is fixed here by the receipt's first paper size, leaving space around a
    // sheet of 395 or 300 pixels. Switching the size later does not widen it.
    const int width = initialPaperSize(*receipt) == QLatin1String("80mm") ? 470 : 380;
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    options.opensByItself = true;
    auto run = [](QWidget *context, std::shared_ptr<Json> receipt, std::function<void()> onClose, PrintCallback onPrint,
                  int width, ResponsiveModalOptions options) -> QCoro::Task<> {
        // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
        auto build = [receipt, onPrint] { return new CompletedReceiptModal(receipt, {}, onPrint); };
        co_await showResponsiveModal(std::move(build), context, width, options);
        // The dialog was built with an empty onClose, so the caller's callback runs from this one
        // place, once the modal's coroutine has ended.
        if (onClose)
            onClose();
    };
    // The closure is a temporary, so its captures are passed as arguments into the coroutine frame.
    run(context, std::move(receipt), std::move(onClose), std::move(onPrint), width, options);
}

// `receipt` must not be null, since the initialisers read through it. They use the member _receipt
// because the parameter has been moved from, so _receipt has to be declared ahead of the fields
// that depend on it.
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
    // Left blank here; refresh fills it, as it does the print button's text.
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
        banner->setStyleSheet(QStringLiteral("#CancelledBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                  .arg(AppColors::errorPale.name(), AppColors::errorBorder.name()));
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
    // The inner widget follows the viewport's width, so the paper learns how much room it has and
    // scales itself; that is why no horizontal scroll bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border-radius: 14px; }").arg(kWarmGrey.name()));
    auto *area = new QWidget;
    area->setStyleSheet(QStringLiteral("background: %1;").arg(kWarmGrey.name()));
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _paper = new ReceiptPaper;
    // Pulling obeys the same flag that disables the print button, so the sheet can't fly off
    // during a print.
    _paper->setCanPull([this] { return !_isPrinting; });
    areaLayout->addWidget(_paper);
    // Takes up spare height below a short receipt, so the sheet stays at the top.
    areaLayout->addStretch(1);
    _scroll->setWidget(area);
    _scroll->setMinimumHeight(220);
    layout->addWidget(_scroll, 1);

    // A cancelled receipt gets no way to a tax invoice.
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
    // The outline button turns red for a cancelled receipt, in line with the title and the banner.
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
    // The cashier hands the change and scans the next customer's first item: the receipt is done with.
    endFormOnScan(this, [this] { close(); });
    connect(_print, &QPushButton::clicked, this, [this] { _handlePrint(); });
    // A print can end before a double click's second half comes: that half is no second copy.
    actOncePerDoubleClick(_print);
    // Pull and button meet in _handlePrint, whose _isPrinting test lets a single print run at a
    // time.
    connect(_paper, &ReceiptPaper::pulled, this, [this] { _handlePrint(); });
    refresh();
    // Started without being awaited: the constructor goes on at the first wait inside. The preview
    // needs no call here, because _loadPreferences ends by rendering it.
    _loadPreferences();
}

CompletedReceiptModal::~CompletedReceiptModal()
{
    // Destroying the dialog marks it closed but does not run _onClose; that is left to close().
    _closed = true;
}

bool CompletedReceiptModal::isReprint() const
{
    // Accepts either spelling of the key. A missing key is not equal to true, so the receipt
    // counts as a first print.
    return jsonMember(*_receipt, "isReprint") == Json(true) || jsonMember(*_receipt, "is_reprint") == Json(true);
}

void CompletedReceiptModal::close()
{
    if (_closed)
        return;
    // Set before the modal is taken down, so a second click or a scan arriving meanwhile finds the
    // dialog closed and _onClose isn't run twice.
    _closed = true;
    ResponsiveModal::pop(this);
    if (_onClose)
        _onClose();
}

// Writes the present fields into the widgets and changes no state, so it can be called after any
// change and as often as needed.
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
    // The width goes in before the picture, because the sheet's height is worked out from both.
    _paper->setPaperWidth(_paperSize == QLatin1String("80mm") ? 395 : 300);
    _paper->setPreview(_previewImage, _isRenderingPreview);
}

void CompletedReceiptModal::setPaperSize(const QString &size)
{
    // Pressing the size already shown costs no new render.
    if (size == _paperSize)
        return;
    _paperSize = size;
    refresh();
    _renderPreview();
}

QCoro::Task<> CompletedReceiptModal::_loadPreferences()
{
    // The dialog can be closed while the database or the profile is read, so the pointer is tested
    // after both waits.
    QPointer<CompletedReceiptModal> self(this);
    const QString brandId = jsonText(jsonMember(*_receipt, "brand_id"));
    try {
        // A paper size on the receipt itself wins. The stored setting is looked up just for a
        // receipt without one, and needs a brand id to be found.
        if (jsonMember(*_receipt, "paper_size").is_null() && !brandId.isEmpty()) {
            const Json row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
            if (!self)
                co_return;
            // The database row comes first and the preference second. A value other than "58mm" or
            // "80mm" leaves the size as it was.
            QString size = jsonText(jsonMember(row, "paper_size")).trimmed();
            if (size.isEmpty())
                size = PreferencesStore::instance().getString(PrinterKeys::paperSize(brandId)).value_or(QString());
            if (size == QLatin1String("58mm") || size == QLatin1String("80mm"))
                _paperSize = size;
        }
        if (isStandInCashierName(_cashierName)) {
            const std::optional<Json> profile = co_await ProfileCacheService::load(brandId);
            if (!self)
                co_return;
            if (profile) {
                QString name = jsonText(jsonMember(*profile, "full_name")).trimmed();
                // `name` steps in when full_name is missing or null. A full_name that is present
                // but blank leads to no replacement at all.
                if (jsonMember(*profile, "full_name").is_null())
                    name = jsonText(jsonMember(*profile, "name")).trimmed();
                if (!name.isEmpty())
                    _cashierName = name;
            }
        }
    } catch (const std::exception &error) {
        // A failed read keeps what was found so far, and the preview is still made with it.
        qDebug().noquote() << "[Receipt] preferences not read:" << error.what();
    }
    // Needed after the try block too: a read can fail after the dialog has gone, and that path
    // skips the checks inside.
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
    // Works on a copy, so that looking at a size does not write it into the shared receipt;
    // _handlePrint does that when a print is really asked for.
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
    // A closed dialog may still exist for a while, so the pointer alone would not be enough here.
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
    // Set before the first wait, so a second click or pull during the print returns at the test
    // above.
    _isPrinting = true;
    refresh();
    (*_receipt)["paper_size"] = _paperSize.toStdString();
    (*_receipt)["cashier_name"] = _cashierName.toStdString();
    // A copy in this frame: the dialog may close while the print runs.
    PrintCallback print = _onPrint;
    try {
        // The callback takes no arguments; the paper size and cashier name on screen reach it
        // through the shared receipt, which was updated just before.
        co_await print();
    } catch (const std::exception &error) {
        // An error is logged and goes no further, so the code below still gives the button back
        // for another try.
        qDebug().noquote() << "[Receipt] print failed:" << error.what();
    }
    if (self) {
        _isPrinting = false;
        refresh();
    }
}

} // namespace app::receipts
