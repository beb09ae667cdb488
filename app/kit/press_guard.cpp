#include "app/kit/press_guard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>

#include <optional>

namespace app {

namespace {

// A press as the window system stamped it: its time (the events' own clock, not the wall's) and place.
struct PressStamp {
    quint64 time = 0;
    QPointF place;
};

// A widget gets the second press of a double click only as a double-click event (the window drops the press
// itself), stamped with that press's time and place: the same press for every guard here.
std::optional<PressStamp> pressStampOf(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        return PressStamp{mouse->timestamp(), mouse->globalPosition()};
    }
    if (event->type() == QEvent::TouchBegin) {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        if (!touch->points().isEmpty())
            return PressStamp{touch->timestamp(), touch->points().constFirst().globalPosition()};
    }
    return std::nullopt;
}

bool isHeldInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

bool isWithinGuarded(const QWidget *widget, QObject *watched)
{
    if (!widget || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    return target == widget || widget->isAncestorOf(target);
}

// Within the double-click time of `first` on the events' clock, and where it was.
bool isPartner(const PressStamp &press, const PressStamp &first)
{
    const QStyleHints *hints = QGuiApplication::styleHints();
    const qreal reach = qMax(hints->mouseDoubleClickDistance(), hints->touchDoubleTapDistance());
    return press.time > first.time && press.time - first.time < quint64(hints->mouseDoubleClickInterval())
           && (press.place - first.place).manhattanLength() <= reach;
}

// What a refused press brings after it, refused with it: its moves and release, or the rest of its touch.
bool isRestOfPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

bool endsPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd || type == QEvent::TouchCancel;
}

// The last press the application saw, whoever took it, and the one before it. A press reaches its window
// before any widget, so a widget that sees a press finds it here already.
std::optional<PressStamp> g_lastPressStamp;
std::optional<PressStamp> g_pressBeforeLast;
// What had the keyboard when the last press came: Qt hands the focus to the widget under a press before that
// widget, or any guard, sees it.
QPointer<QWidget> g_focusBeforePress;

class PressWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (std::optional<PressStamp> press = pressStampOf(event)) {
            if (!g_lastPressStamp || g_lastPressStamp->time != press->time) {
                if (g_lastPressStamp)
                    g_pressBeforeLast = g_lastPressStamp;
                g_focusBeforePress = QApplication::focusWidget();
            }
            g_lastPressStamp = press;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A refused press does nothing, and that includes moving the keyboard: the focus Qt gave to what is under it
// goes back to what had it (a field, where the next key is meant for), or nowhere when nothing had it.
void keepFocusFromRefusedPress()
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *before = g_focusBeforePress;
    if (focused == before)
        return;
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
    else if (focused)
        focused->clearFocus();
}

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin;
}

// The press the application saw before `press`, wherever it went.
std::optional<PressStamp> pressBefore(const PressStamp &press)
{
    return g_lastPressStamp && g_lastPressStamp->time != press.time ? g_lastPressStamp : g_pressBeforeLast;
}

// From the start: the press that opens the first question must be known when the question shows.
void watchPresses()
{
    qApp->installEventFilter(new PressWatcher(qApp));
}

class InputHold : public QObject {
public:
    explicit InputHold(QWidget *widget) : QObject(widget), _widget(widget) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isHeldInput(event->type()) || !isWithinGuarded(_widget, watched))
            return false;
        if (isPress(event->type()))
            keepFocusFromRefusedPress();
        return true;
    }

private:
    QWidget *_widget;
};

// Stands for the press going on, and for every click that follows it at its place, each within the
// double-click time of the one before: on X the third press of a triple click comes as a plain press.
class SecondPressShield : public QObject {
public:
    SecondPressShield(QWidget *widget, PressStamp first) : QObject(widget), _widget(widget), _last(first)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A press reaches the window before its widget (where a scrolling area may hold it till it is a tap).
        if (!watched->isWidgetType())
            return false;
        const QEvent::Type type = event->type();
        if (const std::optional<PressStamp> press = pressStampOf(event)) {
            // The same press again (passed on to a parent, or a touch's mouse twin): as it went the first time.
            if (press->time == _last.time)
                return _refusing && isWithinGuarded(_widget, watched);
            if (isWithinGuarded(_widget, watched) && isPartner(*press, _last)) {
                _last = *press;
                _refusing = true;
                keepFocusFromRefusedPress();
                return true;
            }
            // A press elsewhere, or later: the clicks the shield stood for have ended.
            finish();
            return false;
        }
        if (!_refusing || !isWithinGuarded(_widget, watched))
            return false;
        if (endsPress(type))
            _refusing = false;
        return isRestOfPress(type);
    }

private:
    void finish()
    {
        qApp->removeEventFilter(this);
        _refusing = false;
        deleteLater();
    }

    QWidget *_widget;
    PressStamp _last; // the last press of the chain
    bool _refusing = false;
};

class DoubleClickAsOne : public QObject {
public:
    explicit DoubleClickAsOne(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (const std::optional<PressStamp> press = pressStampOf(event)) {
            if (_seen && press->time == *_seen)
                return _refusing;
            _seen = press->time;
            // A chain of clicks at one place, each a partner of the one before, is one press. The press before
            // is the application's, not this widget's: a button under the busy overlay while its print runs
            // gets none of the presses meanwhile, and a button built again has seen none.
            const std::optional<PressStamp> before = pressBefore(*press);
            _refusing = before && isPartner(*press, *before);
            if (_refusing)
                keepFocusFromRefusedPress();
            return _refusing;
        }
        if (!_refusing)
            return false;
        if (endsPress(event->type()))
            _refusing = false;
        return isRestOfPress(event->type());
    }

private:
    std::optional<quint64> _seen;
    bool _refusing = false;
};

} // namespace

void actOncePerDoubleClick(QWidget *widget)
{
    if (widget)
        new DoubleClickAsOne(widget);
}

void holdInput(QWidget *widget)
{
    if (widget && qApp)
        new InputHold(widget);
}

void refuseSecondPress(QWidget *widget)
{
    if (widget && qApp && g_lastPressStamp)
        new SecondPressShield(widget, *g_lastPressStamp);
}

} // namespace app

static void watchPressesFromTheStart()
{
    app::watchPresses();
}
Q_COREAPP_STARTUP_FUNCTION(watchPressesFromTheStart)
