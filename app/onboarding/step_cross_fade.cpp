/*
 * Runs a page turn on a QStackedWidget as two parallel animations, one opacity for the arriving
 * page and one for a snapshot of the page that left. The stack switches pages at once, so only the
 * snapshot and a temporary opacity effect make the turn look gradual. Each animation step goes
 * through apply(), and finish() removes both helpers, whether the fade ran out or a new turn cut
 * it short.
 */
#include "app/onboarding/step_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace app::onboarding {

namespace {

// The page that left, as it last looked, drawn over the stack at a given opacity; clicks go through.
class LeavingPicture : public QWidget {
public:
    LeavingPicture(const QPixmap &picture, QWidget *parent) : QWidget(parent), _picture(picture)
    {
        setObjectName(QStringLiteral("StepFadeOutgoing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity)
    {
        _opacity = opacity;
        update();
    }
    double opacity() const { return _opacity; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(_opacity);
        painter.drawPixmap(0, 0, _picture);
    }

private:
    QPixmap _picture;
    double _opacity = 1;
};

} // namespace

StepCrossFade::StepCrossFade(QStackedWidget *stack) : QObject(stack), _stack(stack)
{
    // The arriving page follows 1 − (1 − t)³ and the picture its complement: halfway, at 110 ms,
    // the page is at 0.875 and the picture at 0.125.
    _group = new QParallelAnimationGroup(this);
    _in = new QVariantAnimation(_group);
    _in->setDuration(kDurationMs);
    _in->setStartValue(0.0);
    _in->setEndValue(1.0);
    _in->setEasingCurve(QEasingCurve::OutCubic);
    // 1 − outCubic(t) = inCubic(1 − t): the leaving page follows the ease-in curve run backwards.
    _out = new QVariantAnimation(_group);
    _out->setDuration(kDurationMs);
    _out->setStartValue(1.0);
    _out->setEndValue(0.0);
    _out->setEasingCurve(QEasingCurve::OutCubic);
    _group->addAnimation(_in);
    _group->addAnimation(_out);
    connect(_in, &QVariantAnimation::valueChanged, this, &StepCrossFade::apply);
    connect(_out, &QVariantAnimation::valueChanged, this, &StepCrossFade::apply);
    connect(_group, &QAbstractAnimation::finished, this, &StepCrossFade::finish);
}

void StepCrossFade::setCurrentIndex(int index)
{
    if (index == _stack->currentIndex())
        return;
    // Stopping a group before its end does not emit finished, so finish() has to be called by hand
    // to clear the old effect and picture.
    _group->stop();
    finish();
    QWidget *leaving = _stack->currentWidget();
    // With nothing on screen there is nothing to fade, so the page changes directly.
    if (!leaving || !_stack->isVisible() || _stack->size().isEmpty()) {
        _stack->setCurrentIndex(index);
        return;
    }
    // The grab comes before the switch, while the page still has its look. The picture is a plain
    // child of the stack, not added as a page, so the indexes stay as they are.
    auto *picture = new LeavingPicture(leaving->grab(), _stack);
    picture->setGeometry(leaving->geometry());
    _stack->setCurrentIndex(index);
    _incoming = _stack->currentWidget();
    auto *effect = new QGraphicsOpacityEffect(_incoming);
    // Starts transparent so that the new page does not flash at full strength before the first
    // step.
    effect->setOpacity(0);
    _incoming->setGraphicsEffect(effect);
    picture->show();
    picture->raise();
    _outgoing = picture;
    _group->start();
}

bool StepCrossFade::isRunning() const
{
    return _group->state() == QAbstractAnimation::Running;
}

double StepCrossFade::incomingOpacity() const
{
    if (_incoming)
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_incoming->graphicsEffect()))
            return effect->opacity();
    return 1;
}

double StepCrossFade::outgoingOpacity() const
{
    // The cast holds because setCurrentIndex() stores nothing but a LeavingPicture in _outgoing.
    return _outgoing ? static_cast<LeavingPicture *>(_outgoing.data())->opacity() : 0;
}

void StepCrossFade::apply()
{
    if (_incoming)
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_incoming->graphicsEffect()))
            effect->setOpacity(_in->currentValue().toDouble());
    if (_outgoing)
        static_cast<LeavingPicture *>(_outgoing.data())->setOpacity(_out->currentValue().toDouble());
}

void StepCrossFade::finish()
{
    // Removing the effect also deletes it, as the widget owns it. A second call finds both
    // pointers null and does nothing.
    if (_incoming)
        _incoming->setGraphicsEffect(nullptr);
    _incoming = nullptr;
    delete _outgoing.data();
    _outgoing = nullptr;
}

} // namespace app::onboarding
