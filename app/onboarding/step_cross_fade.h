#pragma once

#include <QObject>
#include <QPointer>

class QParallelAnimationGroup;
class QStackedWidget;
class QVariantAnimation;
class QWidget;

namespace app::onboarding {

// Turns the pages of a stack by cross-fading them: the page that leaves (a picture of it, over the stack)
// fades out with an ease-in cubic curve while the page that arrives fades in with an ease-out cubic, both
// over 220 ms. A turn while one runs finishes that one first.
class StepCrossFade : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 220;

    explicit StepCrossFade(QStackedWidget *stack);

    void setCurrentIndex(int index);
    bool isRunning() const;
    // The arriving page's and the leaving picture's opacity, 0..1.
    double incomingOpacity() const;
    double outgoingOpacity() const;
    QParallelAnimationGroup *animation() const { return _group; }

private:
    void apply();
    void finish();

    QStackedWidget *_stack;
    QParallelAnimationGroup *_group;
    QVariantAnimation *_in;
    QVariantAnimation *_out;
    QPointer<QWidget> _incoming;
    QPointer<QWidget> _outgoing;
};

} // namespace app::onboarding
