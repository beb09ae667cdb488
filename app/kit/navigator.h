#pragma once

#include "app/kit/route_settings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace app {

// A stack of pages shown one at a time. Named routes are turned into pages by the route generator;
// each change animates: the incoming page fades in while sliding in from the right. Escape, Alt+Left,
// the Back key and the mouse's back button go back from the current page (goBack) while nothing is open
// on the overlay above it; so does Enter on the page's back control when the keyboard is on it.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteGenerator = std::function<QWidget *(const RouteSettings &)>;
    using RoutePredicate = std::function<bool(const RouteSettings &)>;

    static constexpr int kOpenDurationMs = 180;
    static constexpr int kCloseDurationMs = 140;
    static constexpr double kSlideOffset = 0.035;

    explicit Navigator(RouteGenerator generator, QWidget *parent = nullptr);

    // The navigator of the application's root, for services without a screen of their own.
    static Navigator *root();
    static void setRoot(Navigator *navigator);

    void pushNamed(const QString &name, const Json &arguments = nullptr);
    void pushReplacementNamed(const QString &name, const Json &arguments = nullptr);
    // Pushes the route, then removes every route below it until the predicate holds.
    void pushNamedAndRemoveUntil(const QString &name, const RoutePredicate &keep, const Json &arguments = nullptr);
    // A page that has no name in the route table (sub-pages), with the same transition.
    void push(QWidget *page, const RouteSettings &settings = {});
    bool canPop() const { return _stack.size() > 1; }
    void pop();
    void popUntil(const RoutePredicate &predicate);
    // Pops back to the topmost page of the route `name`; false (and nothing changes) when the stack holds
    // none. A place that must exist once (the till) is returned to, never built a second time.
    bool returnTo(const QString &name);

    // Goes back from the current page: clicks the page's own back control when it shows one (marked with
    // the property kBackControl, so a page may ask before it is left), else pops. False when there is
    // nowhere to go.
    bool goBack();

    // A page pushed above another one (push, pushNamed) goes back; the first page and a page that
    // replaced the stack or the top (pushNamedAndRemoveUntil, pushReplacementNamed over such a page) are
    // places of their own, reached from the drawer.
    static bool isPushedPage(const QWidget *within);
    // The navigator whose stack holds the page `within` lives on.
    static Navigator *of(const QWidget *within);
    // The page that holds `within` now stands for the route `name` ("" gives it back the route it was
    // built for): a gate that shows the till inside itself is the till, so it is returned to, not built
    // again. Told as a route change when it is the current page.
    static void setShownRoute(const QWidget *within, const QString &name);

    static constexpr const char *kBackControl = "pageBackControl";

    int depth() const { return int(_stack.size()); }
    RouteSettings currentRoute() const;
    QWidget *currentPage() const;
    QList<RouteSettings> routes() const;

signals:
    void routeChanged(const app::RouteSettings &current);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        RouteSettings settings;
        QPointer<QWidget> page;
        bool pushed = false;
        QString shownAs; // set by setShownRoute

        RouteSettings route() const;
    };

    static bool isBackKey(const QKeyEvent *event);
    bool overlayBusy() const;
    const Entry *entryOf(const QWidget *within) const;

    QWidget *build(const RouteSettings &settings);
    void showEntering(QWidget *page, const std::vector<QPointer<QWidget>> &leaving);
    void finishAnimations();

    RouteGenerator _generator;
    std::vector<Entry> _stack;
    QPointer<QVariantAnimation> _animation;
};

} // namespace app
