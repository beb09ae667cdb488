#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace app {

// A widget whose pages a sideways drag turns: the theme pictures, the pages of a document, the tabs of a
// hub. `TouchScrolling` hands it every horizontal drag that starts on the widget (a vertical one still
// scrolls what holds it) and `swiped` says which way to page: 1 the next page (the finger went left),
// −1 the previous. A release faster than kFlingVelocity pages by its direction; slower, the drag pages
// when it went kPageFraction of the width (unless only the speed counts).
class SwipeArea : public QObject {
    Q_OBJECT
public:
    static constexpr double kFlingVelocity = 200; // logical pixels per second
    static constexpr double kPageFraction = 0.35;
    static constexpr int kBounceMs = 300;
    static constexpr int kBounceOffset = 28;

    enum class Rule { SpeedOrDistance, SpeedOnly };

    explicit SwipeArea(QWidget *target, Rule rule = Rule::SpeedOrDistance);
    // The swipe area of `widget` itself, if it has one.
    static SwipeArea *of(const QWidget *widget);

    QWidget *target() const { return _target; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    // 1, −1 or 0 for a drag of `dx` pixels ending at `velocity` pixels per second.
    int stepFor(double dx, double velocity) const;
    void dragTo(double dx);
    void finish(double dx, double velocity);

    // Nudges `page` a little towards `direction` and back: there is nothing further that way.
    static void bounce(QWidget *page, int direction);

signals:
    void dragged(double dx);
    void swiped(int step);

private:
    QPointer<QWidget> _target;
    Rule _rule;
    bool _enabled = true;
};

} // namespace app
