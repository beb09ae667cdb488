#include "app/kit/navigator.h"

#include "app/kit/app_overlay.h"
#include "app/kit/press_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

static QPointer<Navigator> g_root;

Navigator::Navigator(RouteGenerator generator, QWidget *parent) : QWidget(parent), _generator(std::move(generator))
{
    setObjectName(QStringLiteral("Navigator"));
    // The mouse's back button wherever it is pressed over the pages, and back keys that reach the window
    // itself when nothing has the focus.
    qApp->installEventFilter(this);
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
    const bool pushed = !_stack.empty();
    _stack.push_back({settings, page, pushed});
    showEntering(page, {});
    emit routeChanged(settings);
}

void Navigator::pushReplacementNamed(const QString &name, const Json &arguments)
{
    finishAnimations();
    const RouteSettings settings{name, arguments};
    QWidget *page = build(settings);
    std::vector<QPointer<QWidget>> leaving;
    bool pushed = false;
    if (!_stack.empty()) {
        pushed = _stack.back().pushed;
        leaving.push_back(_stack.back().page);
        _stack.pop_back();
    }
    _stack.push_back({settings, page, pushed});
    showEntering(page, leaving);
    emit routeChanged(settings);
}

void Navigator::pushNamedAndRemoveUntil(const QString &name, const RoutePredicate &keep, const Json &arguments)
{
    finishAnimations();
    const RouteSettings settings{name, arguments};
    QWidget *page = build(settings);
    std::vector<QPointer<QWidget>> leaving;
    while (!_stack.empty() && !(keep && keep(_stack.back().route()))) {
        leaving.push_back(_stack.back().page);
        _stack.pop_back();
    }
    _stack.push_back({settings, page, false});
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
        // A page closed by a press (a save, a back arrow): the press's second half is not for the page
        // below, whatever stands there now (the sign-out under the account's save).
        refuseSecondPress(below);
    }
    if (leaving) {
        holdInput(leaving);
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
    emit routeChanged(_stack.back().route());
}

void Navigator::popUntil(const RoutePredicate &predicate)
{
    while (canPop() && !predicate(_stack.back().route()))
        pop();
}

bool Navigator::returnTo(const QString &name)
{
    const auto found = std::find_if(_stack.rbegin(), _stack.rend(),
                                    [&name](const Entry &entry) { return entry.route().name == name; });
    if (found == _stack.rend())
        return false;
    const auto target = found.base() - 1;
    while (_stack.end() - 1 != target)
        pop();
    return true;
}

bool Navigator::goBack()
{
    if (overlayBusy())
        return false;
    if (QWidget *page = currentPage())
        for (QAbstractButton *control : page->findChildren<QAbstractButton *>())
            if (control->property(kBackControl).toBool() && control->isVisibleTo(page) && control->isEnabled()) {
                control->click();
                return true;
            }
    if (!canPop())
        return false;
    pop();
    return true;
}

const Navigator::Entry *Navigator::entryOf(const QWidget *within) const
{
    for (const QWidget *widget = within; widget; widget = widget->parentWidget())
        if (widget->parentWidget() == this) {
            for (const Entry &entry : _stack)
                if (entry.page == widget)
                    return &entry;
            return nullptr;
        }
    return nullptr;
}

Navigator *Navigator::of(const QWidget *within)
{
    for (const QWidget *widget = within; widget; widget = widget->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(widget->parentWidget()))
            return navigator->entryOf(widget) ? navigator : nullptr;
    return nullptr;
}

RouteSettings Navigator::Entry::route() const
{
    return shownAs.isEmpty() ? settings : RouteSettings{shownAs, settings.arguments};
}

void Navigator::setShownRoute(const QWidget *within, const QString &name)
{
    Navigator *navigator = of(within);
    if (!navigator)
        return;
    auto *entry = const_cast<Entry *>(navigator->entryOf(within));
    const QString shownAs = name == entry->settings.name ? QString() : name;
    if (entry->shownAs == shownAs)
        return;
    entry->shownAs = shownAs;
    if (entry == &navigator->_stack.back())
        emit navigator->routeChanged(entry->route());
}

bool Navigator::isPushedPage(const QWidget *within)
{
    const Navigator *navigator = of(within);
    const Entry *entry = navigator ? navigator->entryOf(within) : nullptr;
    return entry && entry->pushed;
}

bool Navigator::isBackKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
           || (event->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || event->key() == Qt::Key_Back;
}

bool Navigator::overlayBusy() const
{
    // A dialog, sheet or the drawer above the pages owns the keys; toasts and banners do not.
    return AppOverlay::keysHeldAbove(parentWidget());
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Reached only when no widget of the page took the key for itself.
    if (isBackKey(event) && goBack()) {
        event->accept();
        return;
    }
    // A button leaves Enter to its page: the back control the keyboard is on takes it as it takes Space.
    // A code being typed on a screen that takes scans has had its Enter taken before it came here.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto *control = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    QWidget *page = currentPage();
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && control && page
        && page->isAncestorOf(control) && control->property(kBackControl).toBool() && control->isEnabled()
        && !overlayBusy()) {
        event->accept();
        control->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton
            && isVisible() && (widget == this || isAncestorOf(widget) || widget->isAncestorOf(this))) {
            // As the Back key where the pointer is, so a page that asks before it is left hears it first.
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
            QApplication::sendEvent(isAncestorOf(widget) ? widget : this, &back);
            return true;
        }
        if (type == QEvent::KeyPress && widget != this && widget->isAncestorOf(this) && isVisible()
            && isBackKey(static_cast<QKeyEvent *>(event)))
            return goBack();
    }
    return QWidget::eventFilter(watched, event);
}

RouteSettings Navigator::currentRoute() const
{
    return _stack.empty() ? RouteSettings{} : _stack.back().route();
}

QWidget *Navigator::currentPage() const
{
    return _stack.empty() ? nullptr : _stack.back().page.data();
}

QList<RouteSettings> Navigator::routes() const
{
    QList<RouteSettings> list;
    for (const Entry &entry : _stack)
        list << entry.route();
    return list;
}

void Navigator::showEntering(QWidget *page, const std::vector<QPointer<QWidget>> &leaving)
{
    page->show();
    page->raise();
    // Likewise a page opened by a press, and the pages it replaces while they fade.
    refuseSecondPress(page);
    for (const auto &old : leaving)
        holdInput(old);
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
