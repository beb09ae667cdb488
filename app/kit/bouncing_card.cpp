/*
 * Turns left-button input into runs of one progress value, _t, from which the drawn scale is
 * derived. Press, slide-off and release each set _pressed first and then call animateTo, because
 * the animation's callbacks read _pressed to choose the glow and to decide whether the effect can
 * go. The graphics effect lives from the first movement until the card is back at rest.
 */
#include "app/kit/bouncing_card.h"

#include "app/kit/press_scale_effect.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

BouncingCard::BouncingCard(QWidget *child, std::function<void()> onTap, const QColor &glowColor, QWidget *parent)
    : QWidget(parent), _child(child), _onTap(std::move(onTap)), _glow(glowColor)
{
    setObjectName(QStringLiteral("BouncingCard"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

double BouncingCard::scale() const
{
    // Linear in _t: 1.0 at rest, 0.97 halfway, 0.94 fully pressed.
    return 1.0 - (1.0 - kPressedScale) * _t;
}

void BouncingCard::animateTo(double end)
{
    // Two runs must not both write _t. The stopped one deletes itself, as it was started with
    // DeleteWhenStopped.
    if (_animation)
        _animation->stop();
    if (!_effect) {
        // Only a card in motion pays for the effect's off-screen drawing.
        _effect = new PressScaleEffect(this);
        setGraphicsEffect(_effect);
    }
    auto *animation = new QVariantAnimation(this);
    // The time shrinks with the distance left: turning back at _t = 0.4 takes 40 ms, not 100.
    animation->setDuration(int(kPressMs * std::abs(end - _t)));
    animation->setStartValue(_t);
    animation->setEndValue(end);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _t = value.toDouble();
        if (_effect) {
            _effect->setScale(scale());
            _effect->setGlow(_glow, _pressed ? kGlowOpacity : 0.0);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, end] {
        _t = end;
        if (end == 0.0 && !_pressed)
            setGraphicsEffect(nullptr); // deletes the effect
        else if (_effect)
            _effect->setScale(scale());
    });
    _animation = animation;
    if (_effect)
        _effect->setGlow(_glow, _pressed ? kGlowOpacity : 0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void BouncingCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    _pressed = true;
    animateTo(1.0);
}

void BouncingCard::mouseMoveEvent(QMouseEvent *event)
{
    // After cancel the release finds _pressed false and goes to the base class, so no tap runs.
    if (_pressed && !rect().contains(event->position().toPoint()))
        cancel();
    event->accept();
}

void BouncingCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    _pressed = false;
    animateTo(0.0);
    // Last, so the callback meets a card that is already released and on its way back.
    if (rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void BouncingCard::cancel()
{
    _pressed = false;
    animateTo(0.0);
}

} // namespace app
