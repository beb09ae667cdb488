#include "app/kit/scan_keys.h"

#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace app {

namespace {

// A scanner's keys come closer together than this (a few milliseconds, a wireless one's a few tens); a
// person's are further apart.
constexpr ulong kScanKeyGapMs = 80;
// How long a lone key waits for a next one before it is a person's and goes where the keyboard is.
constexpr int kLoneKeyWaitMs = 100;
// Keys at a scanner's pace with no Enter after them: after this they are dropped.
constexpr int kUnendedScanWaitMs = 300;
// A form on its way out is waited for this long at most before a scan is decided.
constexpr int kLeavingFormWaitMs = 1000;

// What a form over a scanning screen does with a scan; found among the form's children.
class ScanPolicy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString notice;
    std::function<QString()> refusalNow; // a screen's: what refuses a scan there now, if anything
    std::function<void()> ready;         // a screen's: shows the view that takes the scan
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

// A key that types a code: printable, and not a space before the code begins.
bool isCodeKey(const QKeyEvent *key, bool begun)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && (begun || !text.at(0).isSpace());
}

// The overlay entry (a dialog, sheet, drawer, veil) that `widget` is part of, if any.
OverlayEntry *entryOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget())
        if (auto *entry = qobject_cast<OverlayEntry *>(widget))
            return entry;
    return nullptr;
}

// What a dialog, sheet, drawer or veil says of a scan over it.
const ScanPolicy *policyOf(const OverlayEntry *holder)
{
    return holder ? holder->findChild<ScanPolicy *>() : nullptr;
}

QString noticeOf(const ScanPolicy *policy, const QString &otherwise)
{
    return policy && !policy->notice.isEmpty() ? policy->notice : otherwise;
}

class ScanKeys;

// Knows a scanner's keys in every window of the application, and at a scan's Enter decides what becomes of
// the code. It watches the keys where they first arrive, at the window, so no widget, guard or closing form
// under the keyboard sees a key of a scan.
class ScanReader : public QObject {
public:
    static ScanReader *instance()
    {
        static QPointer<ScanReader> reader;
        if (!reader && qApp)
            reader = new ScanReader(qApp);
        return reader;
    }

    void add(ScanKeys *target) { _targets << target; }
    bool isScanField(const QWidget *widget) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_replaying || !watched->isWindowType() || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return read(static_cast<QWindow *>(watched), static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            // A person's hand elsewhere: what was typed before goes first.
            endRun();
            return false;
        default:
            return false;
        }
    }

private:
    explicit ScanReader(QObject *parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        _quiet.setSingleShot(true);
        connect(&_quiet, &QTimer::timeout, this, [this] {
            // After the key events that are waiting now: a busy moment that held the rest of a scan back is
            // not a pause in it.
            QMetaObject::invokeMethod(
                this,
                [this, run = _run] {
                    if (run == _run)
                        endRun();
                },
                Qt::QueuedConnection);
        });
    }

    struct HeldKey {
        std::unique_ptr<QKeyEvent> key;
        QPointer<QWindow> window;
    };

    // Where a key sent to `window` goes: as the window itself hands it on.
    static QWidget *receiverIn(QWindow *window)
    {
        if (QWidget *grabber = QWidget::keyboardGrabber())
            return grabber;
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // A completer's list passes the keys on to the field it completes: its focus proxy, whatever
            // inside the list last had the focus.
            QWidget *receiver = popup->focusProxy() || !popup->focusWidget() ? popup : popup->focusWidget();
            while (receiver->focusProxy())
                receiver = receiver->focusProxy();
            return receiver;
        }
        if (QWidget *focus = QApplication::focusWidget(); focus && focus->window()->windowHandle() == window)
            return focus;
        return topWidgetOf(window);
    }

    static QWidget *topWidgetOf(QWindow *window)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
        return nullptr;
    }

    // The keys are typed into something: a text field (not a screen's code field) or a keypad form.
    bool takesTyping(QWidget *receiver) const
    {
        if (!receiver)
            return false;
        if (isTextEntry(receiver) && !isScanField(receiver))
            return true;
        const ScanPolicy *policy = policyOf(entryOf(receiver));
        return policy && policy->takesTyping;
    }

    bool read(QWindow *window, QKeyEvent *key)
    {
        if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            endRun();
            return false;
        }
        // A key further from the one before than a scanner types ends what was held: a person's, or a
        // scan that never ended.
        if (!_held.empty() && (key->timestamp() < _lastAt || key->timestamp() - _lastAt > kScanKeyGapMs))
            endRun();
        if (isEnter(key)) {
            if (_held.size() < 2) {
                endRun();
                return false;
            }
            const QString code = takeRun();
            key->accept();
            decide(window, code);
            return true;
        }
        if (!isCodeKey(key, !_held.empty())) {
            endRun();
            return false;
        }
        if (_held.empty()) {
            QWidget *receiver = receiverIn(window);
            if (takesTyping(receiver))
                return false;
            _firstReceiver = receiver;
        }
        _held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
        _code += key->text();
        _lastAt = key->timestamp();
        ++_run;
        _quiet.start(_held.size() == 1 ? kLoneKeyWaitMs : kUnendedScanWaitMs);
        key->accept();
        return true;
    }

    QString takeRun()
    {
        _quiet.stop();
        _held.clear();
        _firstReceiver = nullptr;
        ++_run;
        return std::exchange(_code, QString());
    }

    // The held keys were no scan: a lone key is a person's and goes where the keyboard is now; keys at a
    // scanner's pace that no Enter ended are dropped, unless they were typed into a screen's code field.
    void endRun()
    {
        if (_held.empty())
            return;
        std::vector<HeldKey> held = std::exchange(_held, {});
        QPointer<QWidget> receiver = std::exchange(_firstReceiver, nullptr);
        const QString code = takeRun();
        if (held.size() == 1) {
            if (QWindow *window = held.front().window) {
                QScopedValueRollback replaying(_replaying, true);
                held.front().key->setAccepted(false);
                QCoreApplication::sendEvent(window, held.front().key.get());
            }
            return;
        }
        if (auto *field = qobject_cast<QLineEdit *>(receiver.data()); field && isScanField(field) && field->hasFocus())
            field->insert(code);
    }

    void decide(QWindow *window, const QString &code);

    QList<QPointer<ScanKeys>> _targets;
    std::vector<HeldKey> _held;
    QString _code;
    QPointer<QWidget> _firstReceiver;
    ulong _lastAt = 0;
    quint64 _run = 0; // counts every change of what is held, so a late check knows it is stale
    bool _replaying = false;
    QTimer _quiet;
};

class ScanKeys : public QObject {
public:
    ScanKeys(QWidget *screen, QLineEdit *field, bool whileHidden)
        : QObject(screen), _screen(screen), _field(field), _whileHidden(whileHidden)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
        if (ScanReader *reader = ScanReader::instance())
            reader->add(this);
    }

    QLineEdit *field() const { return _field; }

    // The screen is the current page of `window`, whatever is open over it.
    bool isCurrentPageOf(const QWidget *window) const { return isCurrentPage() && _screen->window() == window; }

    // A scan at its Enter, the screen being the current page: looked up, or refused in words.
    void takeScan(const QString &code, bool mayEndForms = true, bool afterLeavingForms = true)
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
            const ScanPolicy *policy = policyOf(holder);
            if (policy && policy->through)
                continue;
            if (policy && policy->end && mayEndForms) {
                ends.push_back(policy->end);
                continue;
            }
            // What refuses it, the form that would have ended over it included, stays as it was.
            refuse(noticeOf(policy, defaultScanRefusal()));
            return;
        }
        const ScanPolicy *own = _screen->findChild<ScanPolicy *>(QString(), Qt::FindDirectChildrenOnly);
        if (const QString busy = own && own->refusalNow ? own->refusalNow() : QString(); !busy.isEmpty()) {
            refuse(busy);
            return;
        }
        if (own && own->ready)
            own->ready();
        if (!fieldTakesScans()) {
            refuse(noticeOf(own, pageScanRefusal()));
            return;
        }
        if (ends.empty()) {
            lookUp(code);
            return;
        }
        for (const auto &end : ends)
            end();
        // Once the forms' own close has run (a sale's receipt starts the next sale).
        QTimer::singleShot(0, this, [this, code] {
            if (isCurrentPage())
                takeScan(code, false, false);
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
        const bool editing = typing && (isEnter(key) || key->key() == Qt::Key_Backspace);
        if ((!isCodeKey(key, typing) && !editing) || (!_whileHidden && !_field->isVisible()))
            return false;
        // The rest of the code follows the keyboard to a field that shows; a hidden one gets each key.
        if (_field->isVisible() && _field->isEnabled())
            _field->setFocus(Qt::OtherFocusReason);
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(_field, &copy);
        return true;
    }

    void refuse(const QString &notice) { AppToast::warning(_screen, notice); }

    // Into the field, in place of whatever was typed there, and looked up as if typed there with Enter.
    void lookUp(const QString &code)
    {
        // A sheet that lets scans through keeps the keyboard.
        if (_field->isVisible() && !AppOverlay::keysHeldAbove(_screen))
            _field->setFocus(Qt::OtherFocusReason);
        _field->setText(code);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(_field, &enter);
    }

    QPointer<QWidget> _screen;
    QPointer<QLineEdit> _field;
    bool _takePending = false;
    bool _afterRelease = false;
    const bool _whileHidden;
};

bool ScanReader::isScanField(const QWidget *widget) const
{
    for (const QPointer<ScanKeys> &target : _targets)
        if (target && target->field() == widget)
            return true;
    return false;
}

void ScanReader::decide(QWindow *window, const QString &code)
{
    QWidget *top = topWidgetOf(window);
    if (QWidget *popup = QApplication::activePopupWidget()) {
        // The menu stays open, as every form a scan is refused over does.
        AppToast::warning(popup->parentWidget() ? popup->parentWidget() : top, menuScanRefusal());
        return;
    }
    if (!top)
        return;
    _targets.removeAll(nullptr);
    for (const QPointer<ScanKeys> &target : std::as_const(_targets))
        if (target->isCurrentPageOf(top)) {
            target->takeScan(code);
            return;
        }
    // No screen here takes scans: the form on top says what to finish, or the page that it takes none.
    QWidget *within = QApplication::focusWidget() && QApplication::focusWidget()->window() == top
                          ? QApplication::focusWidget()
                          : top;
    if (Navigator *navigator = Navigator::of(within); navigator && navigator->currentPage() && within == top)
        within = navigator->currentPage();
    const OverlayEntry *holder = AppOverlay::keysHolderAbove(within);
    AppToast::warning(within, holder ? noticeOf(policyOf(holder), defaultScanRefusal()) : pageScanRefusal());
}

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

void refuseScansWhile(QWidget *screen, std::function<QString()> reason)
{
    ScanPolicy::of(screen)->refusalNow = std::move(reason);
}

void showScanView(QWidget *screen, std::function<void()> show)
{
    ScanPolicy::of(screen)->ready = std::move(show);
}

void formTakesTyping(QWidget *form)
{
    ScanPolicy::of(form)->takesTyping = true;
}

QString defaultScanRefusal()
{
    return QStringLiteral("สแกนไม่ได้ขณะนี้ ปิดหน้าต่างที่เปิดอยู่ก่อน แล้วจึงสแกนสินค้า");
}

QString menuScanRefusal()
{
    return QStringLiteral("ปิดเมนูก่อน แล้วจึงสแกนสินค้า");
}

QString pageScanRefusal()
{
    return QStringLiteral("หน้านี้สแกนสินค้าไม่ได้ ไปที่หน้าขายก่อน แล้วจึงสแกนสินค้า");
}

} // namespace app

// From the start, so that a scan on any page is known for one.
static void readScansFromTheStart()
{
    app::ScanReader::instance();
}
Q_COREAPP_STARTUP_FUNCTION(readScansFromTheStart)

#include "scan_keys.moc"
