/*
 * Draws two animated selection marks: a thumb that slides beneath one of two buttons, and a row of
 * dots whose current one is wide. The thumb takes its place from the buttons' own geometry and
 * watches their resize and move events, so it needs no layout of its own. The dots derive every
 * width from a single progress value shared by sizing and painting. Both jump straight to the
 * final state when animation is not wanted or nothing has changed.
 */
#include "app/themes/device_switch.h"

#include "app/kit/theme/app_colors.h"

#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVariantAnimation>

namespace app::themes {

using theme::AppColors;

namespace {

// Straight mix per channel: t 0 gives `from`, 1 gives `to`. t has to stay within 0..1, the range
// fromRgbF() expects, so it must not be fed from an overshooting curve.
QColor mixColour(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

} // namespace

DeviceSwitchThumb::DeviceSwitchThumb(QPushButton *first, QPushButton *second, QWidget *track)
    : QWidget(track), _halves{first, second}, _slide(new QPropertyAnimation(this, "geometry", this)),
      _labels(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("DeviceThumb"));
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("#DeviceThumb{background:%1;border-radius:16px;}").arg(AppColors::darkTile.name()));
    _slide->setDuration(kSlideMs);
    // OutBack runs a little past the target and comes back. Only the geometry uses it; the labels
    // keep the default linear curve.
    _slide->setEasingCurve(QEasingCurve::OutBack);
    _labels->setDuration(kLabelMs);
    _labels->setStartValue(0.0);
    _labels->setEndValue(1.0);
    connect(_labels, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) { paintLabels(t.toDouble()); });
    for (QPushButton *half : {first, second})
        half->installEventFilter(this);
    // Puts the thumb beneath its siblings in the track, so the transparent buttons and their
    // labels stay visible above it.
    lower();
}

QRect DeviceSwitchThumb::slot(int index) const
{
    // The geometry is in the button's parent's coordinates, so both buttons have to be direct
    // children of the track for the thumb to line up.
    return _halves[index] ? _halves[index]->geometry() : QRect();
}

void DeviceSwitchThumb::select(int index, bool animate)
{
    // Compared before _selected is overwritten. `index` must be 0 or 1, as it is used to index
    // _halves.
    const bool changed = index != _selected;
    _selected = index;
    _slide->stop();
    if (animate && changed && isVisible()) {
        // Starts from where the thumb is now, so a choice made in mid-slide turns it round without
        // a jump.
        _slide->setStartValue(geometry());
        _slide->setEndValue(slot(index));
        _slide->start();
        _labels->stop();
        _labels->start();
    } else {
        // Also taken when the same half is chosen again or the switch is not yet visible: the
        // thumb snaps and both labels get their final colours.
        setGeometry(slot(index));
        paintLabels(1.0);
    }
}

void DeviceSwitchThumb::paintLabels(double towardsSelected)
{
    for (int i = 0; i < 2; ++i) {
        if (!_halves[i])
            continue;
        const bool chosen = i == _selected;
        // The two labels cross over: at 0.25 the chosen one is a quarter of the way to the thumb's
        // text colour and the other still three quarters.
        const double t = chosen ? towardsSelected : 1.0 - towardsSelected;
        const QColor colour = mixColour(AppColors::textSecondary, AppColors::textOnBrand, t);
        _halves[i]->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:16px;"
                                                 "font-weight:600;padding:0;min-height:0;}")
                                      .arg(colour.name()));
    }
}

bool DeviceSwitchThumb::eventFilter(QObject *watched, QEvent *event)
{
    // The halves are laid out after the switch is built and again on every resize: the thumb keeps to its half.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && _selected >= 0 &&
        watched == _halves[_selected] && _slide->state() != QAbstractAnimation::Running)
        setGeometry(slot(_selected));
    // The events are only observed; false lets the button handle them as usual.
    return false;
}

PageDots::PageDots(QWidget *parent) : QWidget(parent), _change(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("PageDots"));
    _change->setDuration(kChangeMs);
    _change->setStartValue(0.0);
    _change->setEndValue(1.0);
    connect(_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        _progress = t.toDouble();
        update();
    });
    setFixedHeight(kDot);
}

void PageDots::setPages(int count, int current, bool animate)
{
    const bool countChanged = count != _count;
    // The old current dot is remembered before it is overwritten below. After a change of count
    // the old index may no longer fit the row, so no dot narrows then.
    _previous = animate && !countChanged ? _current : -1;
    _count = count;
    _current = current;
    _change->stop();
    const bool moving = _previous >= 0 && _previous != _current;
    // Progress 1 with no previous dot, or the same one, is the settled state, so nothing starts.
    _progress = moving ? 0 : 1;
    if (moving)
        _change->start();
    if (countChanged)
        updateGeometry();
    setFixedWidth(sizeHint().width());
    update();
}

double PageDots::dotWidth(int index) const
{
    double weight = 0;
    if (index == _current)
        weight = _progress;
    else if (index == _previous)
        weight = 1 - _progress;
    // The two weights add up to 1, so the row keeps its total width. At progress 0.4 the new dot
    // is 7 + 15 × 0.4 = 13 wide and the old one 16, together 29 = 7 + 22.
    return kDot + (kWide - kDot) * weight;
}

QSize PageDots::sizeHint() const
{
    // One wide dot, the others narrow, and a gap between neighbours: four dots take 3 × 13 + 22 =
    // 61. An empty row has width 0.
    return QSize(_count > 0 ? (_count - 1) * (kDot + kGap) + kWide : 0, kDot);
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = 0;
    for (int i = 0; i < _count; ++i) {
        const double width = dotWidth(i);
        // Recovers the weight from the width, so colour and size change in step: 13 gives 0.4.
        const double weight = (width - kDot) / (kWide - kDot);
        painter.setBrush(mixColour(AppColors::border, AppColors::textPrimary, weight));
        painter.drawRoundedRect(QRectF(x, 0, width, kDot), kDot / 2.0, kDot / 2.0);
        x += width + kGap;
    }
}

} // namespace app::themes
