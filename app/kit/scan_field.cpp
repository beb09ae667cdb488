#include "app/kit/scan_field.h"

#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/scan_policy.h"
#include "app/kit/scan_reader.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace app {

namespace {

// A form on its way out is waited for this long at most before a scan is decided.
constexpr int kLeavingFormWaitMs = 1000;

constexpr char kScanFieldProperty[] = "_takesScans";
constexpr char kCodeFieldProperty[] = "_typesScans";

QList<QPointer<QObject>> &liveTargets()
{
    // Never destroyed: nothing of ours runs after main.
    static auto *targets = new QList<QPointer<QObject>>;
    return *targets;
}

class ScanKeys : public QObject, public ScanTarget {
public:
    ScanKeys(QWidget *screen, QLineEdit *field, bool whileHidden)
        : QObject(screen), _screen(screen), _field(field), _whileHidden(whileHidden)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    }

    // The screen is the current page of `window`, whatever is open over it.
    bool isCurrentPageOf(const QWidget *window) const override { return isCurrentPage() && _screen->window() == window; }

    // A scan at its Enter, the screen being the current page: looked up, or refused in words.
    void takeScan(const QString &code) override { takeScan(code, true, true); }

    void takeScan(const QString &code, bool mayEndForms, bool afterLeavingForms)
    {
        // A form on its way out has not run its close whole (a sale's receipt resets the cart): after it.
        for (OverlayEntry *entry : AppOverlay::entriesAbove(_screen))
            if (afterLeavingForms && entry->isVisible() && !entry->holdsKeys()
                && !qobject_cast<AnimatedOverlayEntry *>(entry)) {
                takeOnceGone(entry, code, mayEndForms);
                return;
            }
        std::vector<std::function<void()>> ends;
        for (OverlayEntry *holder : AppOverlay::keysHoldersAbove(_screen)) {
            const ScanPolicy *policy = ScanPolicy::ofEntry(holder);
            if (policy && policy->through)
                continue;
            if (policy && policy->end && mayEndForms) {
                ends.push_back(policy->end);
                continue;
            }
            // What refuses it, the form that would have ended over it included, stays as it was.
            qCDebug(lcScan) << "refused under" << holder;
            refuse(ScanPolicy::noticeOf(policy, defaultScanRefusal()));
            return;
        }
        const ScanPolicy *own = ScanPolicy::ownOf(_screen);
        if (const QString busy = own && own->refusalNow ? own->refusalNow() : QString(); !busy.isEmpty()) {
            qCDebug(lcScan) << "refused by the screen:" << busy;
            refuse(busy);
            return;
        }
        const bool viewComes = own && own->ready;
        if (ends.empty()) {
            if (viewComes)
                own->ready();
            if (!fieldTakesScans()) {
                qCDebug(lcScan) << "refused: the code field takes none now";
                refuse(ScanPolicy::noticeOf(own, pageScanRefusal()));
                return;
            }
            lookUp(code);
            return;
        }
        // A form ends first, and the view that takes the scan comes once it has gone: what the form closes (a
        // paid table's choice ends with its receipt) decides how that view comes.
        if (!viewComes && !fieldTakesScans()) {
            refuse(ScanPolicy::noticeOf(own, pageScanRefusal()));
            return;
        }
        for (const auto &end : ends)
            end();
        // Once the forms' own close has run, leaving included (a sale's receipt starts the next sale).
        QTimer::singleShot(0, this, [this, code] {
            if (isCurrentPage())
                takeScan(code, false, true);
        });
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
    void takeOnceGone(OverlayEntry *entry, const QString &code, bool mayEndForms)
    {
        qCDebug(lcScan) << "waits for" << entry << "to go";
        // Gone when it is deleted; a close that never ends is waited for a moment, no longer.
        auto decided = std::make_shared<bool>(false);
        const auto decide = [this, decided, code, mayEndForms](bool afterLeavingForms) {
            if (std::exchange(*decided, true) || !isCurrentPage())
                return;
            takeScan(code, mayEndForms, afterLeavingForms);
        };
        connect(entry, &QObject::destroyed, this, [decide] { decide(true); }, Qt::QueuedConnection);
        QTimer::singleShot(kLeavingFormWaitMs, this, [decide] { decide(false); });
    }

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

    bool fieldTakesScans() const { return _field->isEnabled() && (_whileHidden || _field->isVisible()); }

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
        if (OverlayEntry *entry = overlayEntryOf(focus); entry && !entry->holdsKeys())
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

    // A person's key that reaches the screen outside a text field, nothing being open over it: into the field.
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
        if (!inFront() || !keyboardIsFree(focus))
            return false;
        const bool typing = !_field->text().isEmpty();
        const bool editing = typing && (isEnterKey(key) || key->key() == Qt::Key_Backspace);
        if ((!isCodeKey(key, typing) && !editing) || (!_whileHidden && !_field->isVisible()))
            return false;
        // The rest of the code follows the keyboard to a field that shows; a hidden one gets each key.
        if (_field->isVisible() && _field->isEnabled())
            _field->setFocus(Qt::OtherFocusReason);
        if (isEnterKey(key)) {
            // The field's look-up and nothing more: a key the field leaves would go on up to the page.
            emit _field->returnPressed();
            return true;
        }
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(_field, &copy);
        return true;
    }

    void refuse(const QString &notice) { AppToast::warning(_screen, notice); }

    // Into the field, in place of whatever was typed there, and looked up as if typed there with Enter.
    void lookUp(const QString &code)
    {
        qCDebug(lcScan) << "looked up" << code << "in" << _field.data();
        // A sheet that lets scans through keeps the keyboard.
        if (_field->isVisible() && !AppOverlay::keysHeldAbove(_screen))
            _field->setFocus(Qt::OtherFocusReason);
        _field->setText(code);
        // Its look-up, not a made-up Enter: the field leaves that key to the page, whose focused button it
        // would press.
        emit _field->returnPressed();
    }

    QPointer<QWidget> _screen;
    QPointer<QLineEdit> _field;
    bool _takePending = false;
    bool _afterRelease = false;
    const bool _whileHidden;
};

} // namespace

QList<ScanTarget *> scanTargets()
{
    QList<ScanTarget *> targets;
    liveTargets().removeAll(nullptr);
    for (const QPointer<QObject> &target : std::as_const(liveTargets()))
        targets << static_cast<ScanKeys *>(target.data());
    return targets;
}

bool isScreenScanField(const QWidget *widget)
{
    return widget && widget->property(kScanFieldProperty).toBool();
}

bool isCodeField(const QWidget *widget)
{
    return widget && widget->property(kCodeFieldProperty).toBool();
}

void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden)
{
    field->setProperty(kScanFieldProperty, true);
    liveTargets() << new ScanKeys(screen, field, whileHidden);
}

void typeScansInto(QLineEdit *field)
{
    field->setProperty(kCodeFieldProperty, true);
}

void refuseScansWhile(QWidget *screen, std::function<QString()> reason)
{
    ScanPolicy::of(screen)->refusalNow = std::move(reason);
}

void showScanView(QWidget *screen, std::function<void()> show)
{
    ScanPolicy::of(screen)->ready = std::move(show);
}

} // namespace app
