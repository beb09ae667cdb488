#include "app/kit/scan_keys.h"

#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace app {

namespace {

class ScanKeys : public QObject {
public:
    ScanKeys(QWidget *screen, QLineEdit *field, bool whileHidden)
        : QObject(screen), _screen(screen), _field(field), _whileHidden(whileHidden)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return handOver(watched, static_cast<QKeyEvent *>(event));
        case QEvent::FocusIn:
            // A tap on a card, a chip or a button: the keyboard was not what it was for.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason && isOnScreen(watched)
                && !isTextEntry(static_cast<QWidget *>(watched)))
                takeSoon();
            break;
        case QEvent::MouseButtonRelease:
            if (_afterRelease && QGuiApplication::mouseButtons() == Qt::NoButton) {
                _afterRelease = false;
                takeSoon();
            }
            break;
        case QEvent::Show:
            if (watched == _field && !event->spontaneous())
                takeSoon();
            break;
        case QEvent::Hide:
            // A dialog, sheet, drawer or veil over the screen closed.
            if (qobject_cast<OverlayEntry *>(watched) && !qobject_cast<AnimatedOverlayEntry *>(watched))
                takeSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool isOnScreen(QObject *object) const
    {
        auto *widget = qobject_cast<QWidget *>(object);
        return widget && _screen && (widget == _screen || _screen->isAncestorOf(widget));
    }

    // The screen is what the cashier looks at: the current page, nothing open over it.
    bool inFront() const
    {
        if (!_screen || !_field || !_screen->isVisible())
            return false;
        if (Navigator *navigator = Navigator::of(_screen)) {
            QWidget *page = navigator->currentPage();
            if (!page || (page != _screen && !page->isAncestorOf(_screen)))
                return false;
        }
        return !AppOverlay::keysHeldAbove(_screen);
    }

    // Where the keyboard is, in the screen's window, counts as nowhere in particular: nothing, the window
    // and the views that hold the pages, or a control of the screen that types nothing.
    bool keyboardIsFree(QWidget *focus) const
    {
        if (!focus || focus == _field)
            return true;
        if (focus->window() != _screen->window())
            return false;
        if (focus->isAncestorOf(_screen))
            return true;
        return isOnScreen(focus) && !isTextEntry(focus);
    }

    void focusMoved(QWidget *now)
    {
        // The window losing the keyboard to another program moves nothing: it comes back where it was.
        if (!now && (!_screen || !_screen->isActiveWindow()))
            return;
        if (!now || (_screen && now->isAncestorOf(_screen)))
            takeSoon();
    }

    void takeSoon()
    {
        if (_takePending)
            return;
        _takePending = true;
        // After the move that is going on (a press's focus, a dialog's hand-back) has ended.
        QTimer::singleShot(0, this, [this] {
            _takePending = false;
            take();
        });
    }

    void take()
    {
        // Not under a held press: a button that loses the keyboard lets go of its press, and the release
        // clicks nothing. After the release, once the click has run.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            _afterRelease = true;
            return;
        }
        if (!inFront() || !_field->isVisible() || !_field->isEnabled())
            return;
        QWidget *focus = _screen->window()->focusWidget();
        if (focus != _field && keyboardIsFree(focus))
            _field->setFocus(Qt::OtherFocusReason);
    }

    bool handOver(QObject *watched, QKeyEvent *key)
    {
        // Each key once: where it is first delivered (the focused widget, or the window with none).
        auto *receiver = qobject_cast<QWidget *>(watched);
        if (!receiver || !_field)
            return false;
        QWidget *focus = QApplication::focusWidget();
        if (focus ? receiver != focus : !receiver->isWindow())
            return false;
        if (focus == _field || !_screen || receiver->window() != _screen->window() || !keyboardIsFree(focus))
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const bool typing = !_field->text().isEmpty();
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint() && (typing || !text.at(0).isSpace());
        const bool editing = typing
                             && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                 || key->key() == Qt::Key_Backspace);
        if ((!printable && !editing) || !inFront() || (!_whileHidden && !_field->isVisible()))
            return false;
        // The rest of the code follows the keyboard to a field that shows; a hidden one gets each key.
        if (_field->isVisible() && _field->isEnabled())
            _field->setFocus(Qt::OtherFocusReason);
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(_field, &copy);
        return true;
    }

    QPointer<QWidget> _screen;
    QPointer<QLineEdit> _field;
    bool _takePending = false;
    bool _afterRelease = false;
    const bool _whileHidden;
};

} // namespace

void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden)
{
    new ScanKeys(screen, field, whileHidden);
}

} // namespace app
