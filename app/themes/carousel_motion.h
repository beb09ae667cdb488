#pragma once

#include <QObject>
#include <QPointer>

class QParallelAnimationGroup;
class QStackedWidget;
class QVariantAnimation;
class QWidget;

namespace app::themes {

// Moves a stacked carousel to another page as a swipe would: the two pages slide side by side over
// 320 ms, and the page on show is drawn at full size and the other at 94 %, the sizes changing over
// 260 ms; both with an ease-out cubic curve. The stack shows the new page at once (pictures of both
// pages move over it meanwhile).
class CarouselMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 320;
    static constexpr int kScaleMs = 260;
    static constexpr double kSideScale = 0.94;

    explicit CarouselMotion(QStackedWidget *carousel);

    // `direction` 1 comes from the right (next), −1 from the left (previous), 0 changes at once.
    void moveTo(int index, int direction);
    bool isRunning() const;
    // 0..1 of the slide; the arriving page's scale, kSideScale..1.
    double slide() const;
    double arrivingScale() const;
    QParallelAnimationGroup *animation() const { return _group; }

private:
    void finish();

    QStackedWidget *_carousel;
    QParallelAnimationGroup *_group;
    QVariantAnimation *_slide;
    QVariantAnimation *_scale;
    QPointer<QWidget> _pictures;
    QPointer<QWidget> _arriving;
};

} // namespace app::themes
