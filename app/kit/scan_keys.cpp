#include "app/kit/scan_keys.h"

#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace app {

namespace {

// What a form over a scanning screen does with a scan; found among the form's children.
class ScanPolicy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString notice;
    std::function<void()> end;
    bool takesTyping = false;
    bool through = false;

    static ScanPolicy *of(QWidget *form)
    {
        auto *policy = form->findChild<ScanPolicy *>(QString(), Qt::FindDirectChildrenOnly);
        return policy ? policy : new ScanPolicy(form);
    }
};

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The overlay entry (a dialog, sheet, drawer, veil) that `widget` is part of, if any.
OverlayEntry *entryOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto *entry = qobject_cast<OverlayEntry *>(widget))
            return entry;
    return nullptr;
}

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

    // The screen is the current page, whatever is open over it.
    bool isCurrentPage() const
    {
        if (!_screen || !_field || !_screen->isVisible())
            return false;
        if (Navigator *navigator = Navigator::of(_screen)) {
            QWidget *page = navigator->currentPage();
            if (!page || (page != _screen && !page->isAncestorOf(_screen)))
                return false;
        }
        return true;
    }

    // The screen is what the cashier looks at: the current page, nothing open over it.
    bool inFront() const { return isCurrentPage() && !AppOverlay::keysHeldAbove(_screen); }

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
        // A form on its way out: what it still has, it no longer takes.
        if (OverlayEntry *entry = entryOf(focus); entry && !entry->holdsKeys())
            return !isTextEntry(focus);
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
        if (focus == _field || !_screen || receiver->window() != _screen->window())
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        if (!isCurrentPage())
            return false;
        if (OverlayEntry *holder = AppOverlay::keysHolderAbove(_screen))
            return scanOver(holder, focus, key);
        // The form a scan began over has gone meanwhile: the code goes on in the field, whole.
        if (!_over.isEmpty()) {
            const QString begun = std::exchange(_over, QString());
            if (_field->isVisible() && _field->isEnabled())
                _field->setFocus(Qt::OtherFocusReason);
            _field->insert(begun);
        }
        if (!keyboardIsFree(focus))
            return false;
        const bool typing = !_field->text().isEmpty();
        const bool editing = typing && (isEnter(key) || key->key() == Qt::Key_Backspace);
        if ((!isScanKey(key, typing) && !editing) || (!_whileHidden && !_field->isVisible()))
            return false;
        // The rest of the code follows the keyboard to a field that shows; a hidden one gets each key.
        if (_field->isVisible() && _field->isEnabled())
            _field->setFocus(Qt::OtherFocusReason);
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(_field, &copy);
        return true;
    }

    // A key that types a code: printable, and not a space before the code begins.
    static bool isScanKey(const QKeyEvent *key, bool typing)
    {
        const QString text = key->text();
        return !text.isEmpty() && text.at(0).isPrint() && (typing || !text.at(0).isSpace());
    }

    // A key while `holder` is open over the screen. Typing the form is there for stays in it (a text
    // field, a keypad); a scan presses nothing: its keys are kept, and at its Enter the form on top says
    // what becomes of the code.
    bool scanOver(OverlayEntry *holder, QWidget *focus, QKeyEvent *key)
    {
        ScanPolicy *policy = holder->findChild<ScanPolicy *>();
        if ((focus && isTextEntry(focus)) || (policy && policy->takesTyping)) {
            _over.clear();
            return false;
        }
        const bool typing = !_over.isEmpty();
        if (isScanKey(key, typing)) {
            _over += key->text();
            return true;
        }
        if (!typing)
            return false;
        if (key->key() == Qt::Key_Backspace) {
            _over.chop(1);
            return true;
        }
        if (!isEnter(key)) {
            // Escape, Tab, an arrow: a person at the keyboard, not a scan.
            _over.clear();
            return false;
        }
        const QString code = std::exchange(_over, QString());
        if (key->isAutoRepeat())
            return true;
        if (policy && policy->end) {
            policy->end();
            // Once the form's own close has run (a sale's receipt starts the next sale).
            QTimer::singleShot(0, this, [this, code] { lookUp(code); });
            return true;
        }
        if (policy && policy->through) {
            lookUp(code);
            return true;
        }
        refuse(holder);
        return true;
    }

    void refuse(OverlayEntry *holder)
    {
        ScanPolicy *policy = holder->findChild<ScanPolicy *>();
        AppToast::warning(_screen, policy && !policy->notice.isEmpty() ? policy->notice : defaultScanRefusal());
    }

    // A code taken over a form: into the field and looked up, as if typed there.
    void lookUp(const QString &code)
    {
        if (!isCurrentPage() || (!_whileHidden && !_field->isVisible()))
            return;
        OverlayEntry *holder = AppOverlay::keysHolderAbove(_screen);
        const ScanPolicy *policy = holder ? holder->findChild<ScanPolicy *>() : nullptr;
        if (holder && !(policy && policy->through)) {
            refuse(holder);
            return;
        }
        // The form that lets scans through keeps the keyboard.
        if (!holder && _field->isVisible() && _field->isEnabled())
            _field->setFocus(Qt::OtherFocusReason);
        _field->insert(code);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(_field, &enter);
    }

    QPointer<QWidget> _screen;
    QPointer<QLineEdit> _field;
    QString _over; // the keys of a scan begun while a form is open over the screen
    bool _takePending = false;
    bool _afterRelease = false;
    const bool _whileHidden;
};

} // namespace

void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden)
{
    new ScanKeys(screen, field, whileHidden);
}

void refuseScansWith(QWidget *form, const QString &notice)
{
    ScanPolicy::of(form)->notice = notice;
}

void endFormOnScan(QWidget *form, std::function<void()> end)
{
    ScanPolicy::of(form)->end = std::move(end);
}

void letScansThrough(QWidget *form)
{
    ScanPolicy::of(form)->through = true;
}

void formTakesTyping(QWidget *form)
{
    ScanPolicy::of(form)->takesTyping = true;
}

QString defaultScanRefusal()
{
    return QStringLiteral("สแกนไม่ได้ขณะนี้ ปิดหน้าต่างที่เปิดอยู่ก่อน แล้วจึงสแกนสินค้า");
}

} // namespace app

#include "scan_keys.moc"
