#include "app/kit/scan_reader.h"

#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/scan_field.h"
#include "app/kit/scan_policy.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

Q_LOGGING_CATEGORY(lcScan, "plattera.scan", QtWarningMsg)

namespace {

// A scanner types a code's keys at most this far apart (a wired one a few milliseconds, a wireless one up to
// about 30); a person's keys come 60 ms apart or more, even in a quick burst.
constexpr ulong kScanKeyGapMs = 45;
// Only its Enter makes a run a scan: two keys or more with the Enter at a scanner's pace too (shops print short
// codes of their own), or, for an Enter that comes late, a run a person's rolled keys never make.
constexpr int kMinShortCodeKeys = 2;
constexpr int kMinCodeKeys = 4;
// Keys this close after a person's key in a field made for codes go on that person's typing there: a short
// run that follows them, its Enter included, is theirs, and looks the whole text up.
constexpr ulong kTypingPauseMs = 1000;
// A scanner's Enter may come this long after its last key (a wireless one, a slow link), and a few
// milliseconds more as the stamps fall.
constexpr ulong kLateEnterMs = 400;
constexpr ulong kStampSlackMs = 20;
// An Enter this soon after a scan that came without one in time is that scan's, later still: it presses
// nothing.
constexpr ulong kStrayEnterMs = 1000;
// Keys reach the application a little later than they were typed, and unevenly (the X server's queue, a busy
// moment): the pace is judged by their stamps, and a wait for the next key gives them this much more.
constexpr int kDeliveryMarginMs = 60;
// A wait whose end comes this much late found the application busy: the keys typed meanwhile may not have
// been read yet, so it waits a little more, a few times at most.
constexpr int kBusyMs = 50;
constexpr int kMoreWaits = 10;

bool isModifierKey(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

QString unreadScanNotice()
{
    return QStringLiteral("อ่านรหัสที่สแกนได้ไม่ครบ กรุณาสแกนใหม่อีกครั้ง");
}

// Where the keys of a run go.
enum class Into {
    Elsewhere,   // no text field (a control, a keypad form, nothing): the keys wait
    Field,       // a text field: they land at once
    CodeField,   // a field made for codes: they land at once
    ScreenField, // a screen's code field: they land at once
};

// What the trace may show of keys typed into `field`: nothing of a password.
QString traceable(const QString &text, const QWidget *field)
{
    const auto *line = qobject_cast<const QLineEdit *>(field);
    return line && line->echoMode() != QLineEdit::Normal ? QStringLiteral("(hidden)") : text;
}

const char *nameOf(Into into)
{
    switch (into) {
    case Into::Field:
        return "a field";
    case Into::CodeField:
        return "a code field";
    case Into::ScreenField:
        return "a screen's code field";
    default:
        return "no field";
    }
}

// Knows a scanner's keys in every window of the application, and at a scan's Enter decides what becomes of
// the code. It watches the keys where they first arrive, at the window, so no widget, guard or closing form
// under the keyboard sees a key it should not.
class ScanReader : public QObject {
public:
    static ScanReader *instance()
    {
        static QPointer<ScanReader> reader;
        if (!reader && qApp)
            reader = new ScanReader(qApp);
        return reader;
    }

    bool underWay() const { return !_run.held.empty() || _run.keys >= kMinCodeKeys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window going to the back: a person's waiting key goes where it was typed while it still can.
        if (event->type() == QEvent::WindowDeactivate && !_replaying && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            endRun("the window went to the back", false);
        if (_replaying || !watched->isWindowType() || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return readAt(static_cast<QWindow *>(watched), static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            return releaseOf(static_cast<QWindow *>(watched), static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            // A person's hand elsewhere: what the keys were doing has ended.
            endRun("a press");
            _strayEnterSince.reset();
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
            qCDebug(lcScan) << "wait of" << _quiet.interval() << "ms over after" << _waited.elapsed()
                            << "ms, more waits" << _moreWaits;
            if (_waited.elapsed() - _quiet.interval() > kBusyMs && _moreWaits < kMoreWaits) {
                ++_moreWaits;
                _waited.start();
                _quiet.start(kBusyMs);
                return;
            }
            // After the key events that are waiting now: a busy moment that held the rest of a scan back is
            // not a pause in it.
            QMetaObject::invokeMethod(
                this,
                [this, serial = _serial] {
                    if (serial == _serial)
                        endRun("no key in time");
                },
                Qt::QueuedConnection);
        });
    }

    struct HeldKey {
        std::unique_ptr<QKeyEvent> key;
        QPointer<QWindow> window;
    };

    struct Run {
        Into into = Into::Elsewhere;
        QString code;
        int keys = 0;
        ulong lastAt = 0;
        QPointer<QWidget> field;     // where the keys land
        TextEntryState before;       // what that field held before them
        std::vector<HeldKey> held;   // elsewhere: the keys that wait, and their releases, in order
        QList<int> pressed;          // held keys whose release has not come
        bool followsTyping = false;  // begun in a code field right after a person's key there
    };

    struct LastKey {
        ulong at = 0;
        QPointer<QWidget> field;
    };

    // Where a popup's keys go: a completer's list passes them on to its field (its focus proxy, whatever
    // inside the list last had the focus); a menu keeps them.
    static QWidget *fieldBehind(QWidget *popup)
    {
        QWidget *receiver = popup->focusProxy() || !popup->focusWidget() ? popup : popup->focusWidget();
        while (receiver->focusProxy())
            receiver = receiver->focusProxy();
        return receiver;
    }

    static QWidget *shownPopup()
    {
        QWidget *popup = QApplication::activePopupWidget();
        return popup && popup->isVisible() ? popup : nullptr;
    }

    // Where a key sent to `window` goes: as the window hands it on. A window that no longer shows (a list
    // that closed as the key came) hands nothing: the key is the focused widget's.
    static QWidget *receiverIn(QWindow *window)
    {
        if (QWidget *grabber = QWidget::keyboardGrabber())
            return grabber;
        if (QWidget *popup = shownPopup())
            return fieldBehind(popup);
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus->window()->windowHandle() == window || !window->isVisible()))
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

    static Into intoOf(const QWidget *receiver)
    {
        if (!receiver || !isTextEntry(receiver))
            return Into::Elsewhere;
        if (isScreenScanField(receiver))
            return Into::ScreenField;
        return isCodeField(receiver) ? Into::CodeField : Into::Field;
    }

    bool readAt(QWindow *window, QKeyEvent *key)
    {
        // A key that reaches a window no longer shown (a list that hid as the key came) is the focused
        // widget's: its own window takes it.
        QWidget *focus = QApplication::focusWidget();
        QWindow *focusWindow = focus && focus->isVisible() ? focus->window()->windowHandle() : nullptr;
        if (window->isVisible() || !focusWindow || focusWindow == window)
            return read(window, key);
        if (!read(focusWindow, key)) {
            QScopedValueRollback replaying(_replaying, true);
            QCoreApplication::sendEvent(focusWindow, key);
        }
        return true;
    }

    bool read(QWindow *window, QKeyEvent *key)
    {
        // A scanner presses Shift around a capital: it types nothing and ends nothing.
        if (isModifierKey(key))
            return false;
        const ulong at = key->timestamp();
        if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            _strayEnterSince.reset();
            endRun("a repeat or a shortcut");
            return false;
        }
        if (isEnterKey(key)) {
            qCDebug(lcScan) << "Enter" << at << "read at" << readAt() << "after" << _run.keys << "keys, the last at"
                            << _run.lastAt << (endsScan(at) ? "ends the scan" : "is no scan's");
            if (endsScan(at)) {
                key->accept();
                swallowRelease(key->key());
                finish(window);
                return true;
            }
            endRun("an Enter no scan's");
            if (const std::optional<ulong> since = std::exchange(_strayEnterSince, std::nullopt);
                since && at >= *since && at - *since <= kStrayEnterMs) {
                // The late Enter of a scan already refused in words.
                key->accept();
                swallowRelease(key->key());
                return true;
            }
            return false;
        }
        _strayEnterSince.reset();
        // A key further from the one before than a scanner types ends the run: a person's key, or a scan that
        // never ended.
        if (_run.keys > 0 && (at < _run.lastAt || at - _run.lastAt > kScanKeyGapMs))
            endRun("a key further apart than a scanner's");
        // Tab, Backspace, the arrows: never part of a code; they go where the keyboard is.
        if (!isCodeKey(key, _run.keys > 0)) {
            endRun("a key of no code");
            return false;
        }
        if (_run.keys == 0) {
            _strayEnterSince.reset();
            QWidget *receiver = receiverIn(window);
            _run.into = intoOf(receiver);
            if (_run.into != Into::Elsewhere) {
                _run.field = receiver;
                _run.before = textEntryState(receiver);
            }
            _run.followsTyping = (_run.into == Into::CodeField || _run.into == Into::ScreenField) && _lastKey.field
                                 && _lastKey.field == receiver && at >= _lastKey.at
                                 && at - _lastKey.at <= kTypingPauseMs;
            qCDebug(lcScan) << "run begins in" << receiver << "into" << nameOf(_run.into) << "after typing"
                            << _run.followsTyping;
        }
        qCDebug(lcScan) << "key" << traceable(key->text(), _run.field) << at << "read at" << readAt() << "gap"
                        << (_run.keys > 0 ? qint64(at) - qint64(_run.lastAt) : -1)
                        << (_run.into == Into::Elsewhere ? "held" : "lands");
        _lastKey = {at, _run.field};
        _run.code += key->text();
        ++_run.keys;
        _run.lastAt = at;
        ++_serial;
        if (_run.into != Into::Elsewhere) {
            // In a text field every key lands as typed; a whole code there waits for its Enter a moment.
            if (_run.keys >= kMinCodeKeys)
                wait(int(kLateEnterMs + kStampSlackMs));
            return false;
        }
        _run.held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
        _run.pressed << key->key();
        // A person's key waits only for the next one to show it is no scanner's; a code, for its Enter.
        wait(int(_run.keys < kMinCodeKeys ? kScanKeyGapMs : kLateEnterMs + kStampSlackMs));
        key->accept();
        return true;
    }

    // An Enter stamped `at` makes the run a scan: right after its keys, as a scanner types it, or a little
    // later after a whole code's.
    bool endsScan(ulong at) const
    {
        if (_run.keys == 0 || at < _run.lastAt)
            return false;
        const ulong after = at - _run.lastAt;
        if (_run.keys >= kMinCodeKeys)
            return after <= kLateEnterMs + kStampSlackMs;
        return _run.keys >= kMinShortCodeKeys && !_run.followsTyping && after <= kScanKeyGapMs;
    }

    // The monotonic clock the X server stamps keys by, so a key's stamp and its reading compare.
    static qint64 readAt() { return QDeadlineTimer::current().deadline(); }

    // The run ends if nothing comes for `ms` after its last key, as late as keys reach the application.
    void wait(int ms)
    {
        _waited.start();
        _moreWaits = 0;
        _quiet.start(ms + kDeliveryMarginMs);
    }

    // The release of a key that waits waits after it; that of a key a scan took reaches nothing either.
    bool releaseOf(QWindow *window, QKeyEvent *key)
    {
        if (key->isAutoRepeat())
            return false;
        if (_run.pressed.removeOne(key->key())) {
            _run.held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
            key->accept();
            return true;
        }
        if (_swallowed.removeOne(key->key())) {
            key->accept();
            return true;
        }
        return false;
    }

    void swallowRelease(int key)
    {
        _swallowed << key;
        // Only what may still come: a release lost on the way does not take a later one.
        while (_swallowed.size() > 16)
            _swallowed.removeFirst();
    }

    Run takeRun()
    {
        _quiet.stop();
        ++_serial;
        return std::exchange(_run, Run{});
    }

    // The run ends with a scanner's Enter: a scan.
    void finish(QWindow *window)
    {
        qCDebug(lcScan) << "scan" << traceable(_run.code, _run.field) << "into" << nameOf(_run.into) << _run.field.data();
        Run run = takeRun();
        _lastKey = {}; // a scanner's keys: nobody's typing goes on after them
        const QString code = run.code.trimmed();
        for (const int key : std::as_const(run.pressed))
            swallowRelease(key);
        if (run.into == Into::Elsewhere) {
            decide(window, code);
            return;
        }
        if (!run.field)
            return;
        // A completer's list the keys opened goes with them.
        if (QWidget *popup = shownPopup(); popup && fieldBehind(popup) == run.field)
            popup->hide();
        auto *line = qobject_cast<QLineEdit *>(run.field.data());
        if (run.into == Into::CodeField && line && QApplication::focusWidget() == line && line->isEnabled()) {
            // The field's own look-up, and nothing around it: the Enter is no key that a form could take.
            setTextAsEdit(line, code);
            emit line->returnPressed();
            return;
        }
        restoreTextEntry(run.field, run.before);
        decide(run.field->window()->windowHandle(), code);
    }

    // The run ends with no Enter: in a text field whatever it typed is a quick typist's and stays as typed;
    // elsewhere a person's keys that waited go on as they came, and a code a scanner typed is refused, the
    // cashier told (`tell`, unless the window is going away or to the back).
    void endRun(const char *why, bool tell = true)
    {
        if (_run.keys == 0)
            return;
        qCDebug(lcScan) << "run" << traceable(_run.code, _run.field) << "of" << _run.keys << "keys in" << nameOf(_run.into)
                        << "ends with no scan:" << why;
        Run run = takeRun();
        if (run.into != Into::Elsewhere)
            return;
        if (run.keys < kMinCodeKeys) {
            QScopedValueRollback replaying(_replaying, true);
            for (const HeldKey &held : run.held) {
                if (!held.window)
                    continue;
                held.key->setAccepted(true);
                QCoreApplication::sendEvent(held.window, held.key.get());
            }
            return;
        }
        for (const int key : std::as_const(run.pressed))
            swallowRelease(key);
        _strayEnterSince = run.lastAt;
        QWindow *window = run.held.empty() ? nullptr : run.held.back().window.data();
        QWidget *top = window && tell ? topWidgetOf(window) : nullptr;
        // Over a popup menu the notice shows on what opened it, as a refused scan's does.
        if (top && top->windowType() == Qt::Popup && top->parentWidget())
            top = top->parentWidget()->window();
        QWidget *host = top ? noticeHost(top) : nullptr;
        // From the event loop: what ended the run (a press, a key) is still being handled.
        if (host)
            QTimer::singleShot(0, host, [host] { AppToast::warning(host, unreadScanNotice()); });
    }

    // What a notice about a scan in `top` shows over: the keyboard's page or form.
    static QWidget *noticeHost(QWidget *top)
    {
        QWidget *within = QApplication::focusWidget() && QApplication::focusWidget()->window() == top
                              ? QApplication::focusWidget()
                              : top;
        if (Navigator *navigator = Navigator::of(within); navigator && navigator->currentPage() && within == top)
            within = navigator->currentPage();
        return within;
    }

    void decide(QWindow *window, const QString &code);

    Run _run;
    LastKey _lastKey; // the last code key read, and the field it landed in
    QList<int> _swallowed;
    std::optional<ulong> _strayEnterSince;
    quint64 _serial = 0; // counts every change of the run, so a late check knows it is stale
    bool _replaying = false;
    QTimer _quiet;
    QElapsedTimer _waited;
    int _moreWaits = 0;
};

void ScanReader::decide(QWindow *window, const QString &code)
{
    QWidget *top = window ? topWidgetOf(window) : nullptr;
    if (QWidget *popup = shownPopup(); popup && !isTextEntry(fieldBehind(popup))) {
        qCDebug(lcScan) << "refused over the menu" << popup;
        // The menu stays open, as every form a scan is refused over does.
        AppToast::warning(popup->parentWidget() ? popup->parentWidget() : top, menuScanRefusal());
        return;
    }
    if (!top)
        return;
    for (ScanTarget *target : scanTargets())
        if (target->isCurrentPageOf(top)) {
            qCDebug(lcScan) << "to the screen's code field";
            target->takeScan(code);
            return;
        }
    // No screen here takes scans: the form on top says what to finish, or the page that it takes none.
    QWidget *within = noticeHost(top);
    const OverlayEntry *holder = AppOverlay::keysHolderAbove(within);
    qCDebug(lcScan) << "refused on" << within << "under" << holder;
    AppToast::warning(within, holder ? ScanPolicy::noticeOf(ScanPolicy::ofEntry(holder), defaultScanRefusal())
                                     : pageScanRefusal());
}

} // namespace

bool scanUnderWay()
{
    ScanReader *reader = ScanReader::instance();
    return reader && reader->underWay();
}

bool isEnterKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool isCodeKey(const QKeyEvent *key, bool begun)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && (begun || !text.at(0).isSpace());
}

} // namespace app

// From the start, so that a scan on any page is known for one.
static void readScansFromTheStart()
{
    app::ScanReader::instance();
}
Q_COREAPP_STARTUP_FUNCTION(readScansFromTheStart)
