/*
 * Animates a page change of a stacked widget by sliding two still pictures over it while the real
 * stack has already switched. moveTo() ends any earlier move, grabs both pages, hides the arriving
 * one behind a zero-opacity effect and starts the group. The two animations feed their values into
 * the picture widget, which repaints itself. finish() takes the pictures and the effect away
 * again, both at the natural end and when a new move interrupts.
 */
#include "app/themes/carousel_motion.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace app::themes {

namespace {

// Both pages as pictures, placed by the two animations; clicks go through to the carousel's buttons.
class MovingPages : public QWidget {
public:
    MovingPages(QPixmap leaving, QPixmap arriving, int direction, QWidget *parent)
        : QWidget(parent), _leaving(std::move(leaving)), _arriving(std::move(arriving)), _direction(direction)
    {
        setObjectName(QStringLiteral("CarouselMovingPages"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Both values run from 0 to 1 and are written from outside by the animations' callback.
    double slide = 0;
    double scale = 0; // 0: the leaving page full size, the arriving one at kSideScale; 1: the other way

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double w = width();
        const double shrink = 1 - CarouselMotion::kSideScale;
        // The two pages stay exactly one width apart. At width 400, direction 1 and slide 0.25,
        // the leaving page sits at −100 and the arriving one at 300; direction −1 mirrors both.
        draw(painter, _leaving, -_direction * slide * w, 1 - shrink * scale);
        draw(painter, _arriving, _direction * (1 - slide) * w, CarouselMotion::kSideScale + shrink * scale);
    }

private:
    void draw(QPainter &painter, const QPixmap &page, double dx, double factor)
    {
        const QPointF centre(width() / 2.0 + dx, height() / 2.0);
        painter.save();
        // The origin moves to the page's centre before scaling and back by half the size
        // afterwards, so the page shrinks around its centre and not towards the top left corner.
        painter.translate(centre);
        painter.scale(factor, factor);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.drawPixmap(0, 0, page);
        painter.restore();
    }

    QPixmap _leaving;
    QPixmap _arriving;
    int _direction;
};

} // namespace

CarouselMotion::CarouselMotion(QStackedWidget *carousel) : QObject(carousel), _carousel(carousel)
{
    _group = new QParallelAnimationGroup(this);
    _slide = new QVariantAnimation(_group);
    _slide->setDuration(kSlideMs);
    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    _scale = new QVariantAnimation(_group);
    _scale->setDuration(kScaleMs);
    _scale->setStartValue(0.0);
    _scale->setEndValue(1.0);
    _scale->setEasingCurve(QEasingCurve::OutCubic);
    _group->addAnimation(_slide);
    _group->addAnimation(_scale);
    const auto place = [this] {
        // The static cast holds because moveTo() stores nothing but MovingPages in _pictures. The
        // pointer is empty when no move is under way.
        if (auto *pages = static_cast<MovingPages *>(_pictures.data())) {
            pages->slide = _slide->currentValue().toDouble();
            pages->scale = _scale->currentValue().toDouble();
            pages->update();
        }
    };
    connect(_slide, &QVariantAnimation::valueChanged, this, place);
    connect(_scale, &QVariantAnimation::valueChanged, this, place);
    // The group finishes with its longer animation, the slide, so the pictures stay until 320 ms
    // although the sizes settle at 260 ms.
    connect(_group, &QAbstractAnimation::finished, this, &CarouselMotion::finish);
}

void CarouselMotion::moveTo(int index, int direction)
{
    _group->stop();
    // stop() does not emit finished(), so the clean-up is called by hand. It has to come before
    // the grabs below: a page still under the zero-opacity effect would be pictured blank.
    finish();
    QWidget *leaving = _carousel->currentWidget();
    QWidget *arriving = _carousel->widget(index);
    // Without two different pages and a visible, non-empty carousel there is nothing to animate,
    // so the page simply changes.
    if (direction == 0 || !leaving || !arriving || leaving == arriving || !_carousel->isVisible() ||
        _carousel->size().isEmpty()) {
        _carousel->setCurrentIndex(index);
        return;
    }
    // A stack lays out only its current page, so the arriving one may still have an old size and
    // would be grabbed at it.
    arriving->setGeometry(leaving->geometry());
    auto *pages = new MovingPages(leaving->grab(), arriving->grab(), direction > 0 ? 1 : -1, _carousel);
    pages->setGeometry(_carousel->rect());
    _carousel->setCurrentIndex(index);
    // The real page stays unseen under the pictures until they stop.
    auto *hidden = new QGraphicsOpacityEffect(arriving);
    hidden->setOpacity(0);
    // The widget takes ownership of the effect, and setting nullptr in finish() deletes it.
    arriving->setGraphicsEffect(hidden);
    _arriving = arriving;
    pages->show();
    pages->raise();
    _pictures = pages;
    _group->start();
}

bool CarouselMotion::isRunning() const
{
    return _group->state() == QAbstractAnimation::Running;
}

double CarouselMotion::slide() const
{
    // At rest the slide counts as complete, so callers read 1 both before the first move and after
    // the last.
    return _pictures ? static_cast<MovingPages *>(_pictures.data())->slide : 1;
}

double CarouselMotion::arrivingScale() const
{
    const double scale = _pictures ? static_cast<MovingPages *>(_pictures.data())->scale : 1;
    return kSideScale + (1 - kSideScale) * scale;
}

void CarouselMotion::finish()
{
    // Both pointers are QPointers, so a page or picture destroyed in the meantime reads as null
    // here. Calling this with no move under way does nothing.
    if (_arriving)
        _arriving->setGraphicsEffect(nullptr);
    _arriving = nullptr;
    delete _pictures.data();
    _pictures = nullptr;
}

} // namespace app::themes
