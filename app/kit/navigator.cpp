#include "app/kit/navigator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace app {

static QPointer<Navigator> g_root;

Navigator::Navigator(RouteGenerator generator, QWidget *parent) : QWidget(parent), _generator(std::move(generator))
{
    setObjectName(QStringLiteral("Navigator"));
}

Navigator *Navigator::root()
{
    return g_root;
}

void Navigator::setRoot(Navigator *navigator)
{
    g_root = navigator;
}

QWidget *Navigator::build(const RouteSettings &settings)
{
    QWidget *page = _generator(settings);
    page->setParent(this);
    page->setGeometry(rect());
    return page;
}

void Navigator::pushNamed(const QString &name, const Json &arguments)
{
    push(nullptr, RouteSettings{name, arguments});
}

void Navigator::push(QWidget *page, const RouteSettings &settings)
{
    finishAnimations();
    if (!page)
        page = build(settings);
    else {
        page->setParent(this);
        page->setGeometry(rect());
    }
    _stack.push_back({settings, page});
    showEntering(page, {});
    emit routeChanged(settings);
}

void Navigator::pushReplacementNamed(const QString &name, const Json &arguments)
{
    finishAnimations();
    const RouteSettings settings{name, arguments};
    QWidget *page = build(settings);
    std::vector<QPointer<QWidget>> leaving;
    if (!_stack.empty()) {
        leaving.push_back(_stack.back().page);
        _stack.pop_back();
    }
    _stack.push_back({settings, page});
    showEntering(page, leaving);
    emit routeChanged(settings);
}

void Navigator::pushNamedAndRemoveUntil(const QString &name, const RoutePredicate &keep, const Json &arguments)
{
    finishAnimations();
    const RouteSettings settings{name, arguments};
    QWidget *page = build(settings);
    std::vector<QPointer<QWidget>> leaving;
    while (!_stack.empty() && !(keep && keep(_stack.back().settings))) {
        leaving.push_back(_stack.back().page);
        _stack.pop_back();
    }
    _stack.push_back({settings, page});
    showEntering(page, leaving);
    emit routeChanged(settings);
}

void Navigator::pop()
{
    if (!canPop())
        return;
    finishAnimations();
    QPointer<QWidget> leaving = _stack.back().page;
    _stack.pop_back();
    if (QWidget *below = _stack.back().page) {
        below->setGeometry(rect());
        below->show();
    }
    if (leaving) {
        leaving->raise();
        auto *effect = new QGraphicsOpacityEffect(leaving);
        leaving->setGraphicsEffect(effect);
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(kCloseDurationMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        animation->setEasingCurve(QEasingCurve::InCubic);
        const int width = this->width();
        connect(animation, &QVariantAnimation::valueChanged, leaving, [leaving, effect, width](const QVariant &v) {
            const double t = v.toDouble();
            effect->setOpacity(t);
            leaving->move(int((1.0 - t) * kSlideOffset * width), 0);
        });
        connect(animation, &QVariantAnimation::finished, this, [leaving] {
            if (leaving)
                leaving->deleteLater();
        });
        _animation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit routeChanged(_stack.back().settings);
}

void Navigator::popUntil(const RoutePredicate &predicate)
{
    while (canPop() && !predicate(_stack.back().settings))
        pop();
}

RouteSettings Navigator::currentRoute() const
{
    return _stack.empty() ? RouteSettings{} : _stack.back().settings;
}

QWidget *Navigator::currentPage() const
{
    return _stack.empty() ? nullptr : _stack.back().page.data();
}

QList<RouteSettings> Navigator::routes() const
{
    QList<RouteSettings> list;
    for (const Entry &entry : _stack)
        list << entry.settings;
    return list;
}

void Navigator::showEntering(QWidget *page, const std::vector<QPointer<QWidget>> &leaving)
{
    page->show();
    page->raise();
    // The first page is the app's start and comes in over nothing: it is there at once. Faded in, it
    // would turn the splash already on screen into an empty window for a moment.
    if (_stack.size() == 1 && leaving.empty())
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    const int width = this->width();
    page->move(int(kSlideOffset * width), 0);

    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kOpenDurationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> entering = page;
    connect(animation, &QVariantAnimation::valueChanged, page, [entering, effect, width](const QVariant &v) {
        const double t = v.toDouble();
        effect->setOpacity(t);
        entering->move(int((1.0 - t) * kSlideOffset * width), 0);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, entering, leaving] {
        if (entering) {
            // The effect costs a pixmap per paint; the settled page needs none.
            entering->setGraphicsEffect(nullptr);
            entering->move(0, 0);
        }
        for (const auto &old : leaving)
            if (old)
                old->deleteLater();
        // Pages below the top stay alive but hidden, keeping their state for a pop.
        for (const Entry &entry : _stack)
            if (entry.page && entry.page != entering)
                entry.page->hide();
    });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::finishAnimations()
{
    if (_animation)
        _animation->setCurrentTime(_animation->duration());
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const Entry &entry : _stack)
        if (entry.page)
            entry.page->resize(size());
}

} // namespace app
