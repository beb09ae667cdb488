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

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

Q_LOGGING_CATEGORY(lcScan, "plattera.scan", QtWarningMsg)

namespace {

// A scanner types a code's keys at most this far apart (a wired one a few milliseconds, a wireless one up to
// about 30); a person's keys come 60 ms apart or more, unless they roll.
constexpr ulong kScanKeyGapMs = 45;
// A scanner lets go of each key before it presses the next; a person holds a key 50-150 ms, so keys they type
// that close together overlap: a roll, never a scan, whatever comes after it. A key counts as held this long
// at most, in case its release went to another program.
constexpr ulong kHeldMs = 500;
// Two keys or more that never overlap, and their Enter up to this late (a wireless scanner, a slow link; a few
// milliseconds more as the stamps fall), make a scan: shops print short codes of their own.
constexpr int kMinCodeKeys = 2;
constexpr ulong kLateEnterMs = 400;
constexpr ulong kStampSlackMs = 20;
// A run this short that follows a person's key in a field made for codes (within the pause) goes on that
// person's typing there: its Enter looks the whole text up.
constexpr int kTypingRunKeys = 3;
constexpr ulong kTypingPauseMs = 1000;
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

    // Keys that may still be a scan are being read.
    bool underWay() const { return !_run.held.empty() || (_run.keys >= kMinCodeKeys && !_run.rolled); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window going to the back: a person's waiting key goes where it was typed while it still can, and
        // the releases of keys held now go elsewhere.
        if (event->type() == QEvent::WindowDeactivate && !_replaying && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            endRun("the window went to the back", false);
            _down.clear();
        }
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
        QList<quint32> down;         // the run's keys whose release has not come
        bool followsTyping = false;  // begun in a code field right after a person's key there
        bool rolled = false;         // a key came while another was held: a person's
    };

    struct LastKey {
        ulong at = 0;
        QPointer<QWidget> field;
    };

    struct DownKey {
        quint32 id = 0;
        ulong at = 0;
    };

    // A key by the key itself, as its press and release both name it: the keyboard's code where there is one
    // (a symbol's release may come after its Shift's, naming the unshifted symbol), else Qt's.
    static quint32 idOf(const QKeyEvent *key)
    {
        return key->nativeScanCode() ? key->nativeScanCode() : quint32(key->key()) | 0x80000000u;
    }

    // Another key than `id` is held at `at`: the key pressed then overlaps it.
    bool anotherHeld(quint32 id, ulong at) const
    {
        for (const DownKey &down : _down)
            if (down.id != id && at >= down.at && at - down.at <= kHeldMs)
                return true;
        return false;
    }

    void pressed(quint32 id, ulong at)
    {
        _down.erase(std::remove_if(_down.begin(), _down.end(),
                                   [&](const DownKey &down) { return down.id == id || at < down.at || at - down.at > kHeldMs; }),
                    _down.end());
        _down.push_back({id, at});
    }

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
        // A scanner presses Shift around a capital: it types nothing, ends nothing and overlaps nothing.
        if (isModifierKey(key))
            return false;
        const ulong at = key->timestamp();
        if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            _strayEnterSince.reset();
            endRun("a repeat or a shortcut");
            return false;
        }
        const quint32 id = idOf(key);
        const bool overlaps = anotherHeld(id, at);
        pressed(id, at);
        if (isEnterKey(key)) {
            // An Enter pressed before the keys were let go is a person's.
            if (overlaps && _run.keys > 0)
                rollOver();
            qCDebug(lcScan) << "Enter" << at << "read at" << readAt() << "after" << _run.keys << "keys, the last at"
                            << _run.lastAt << "rolled" << _run.rolled << (endsScan(at) ? "ends the scan" : "is no scan's");
            if (endsScan(at)) {
                key->accept();
                swallowRelease(id);
                finish(window);
                return true;
            }
            endRun("an Enter no scan's");
            if (const std::optional<ulong> since = std::exchange(_strayEnterSince, std::nullopt);
                since && at >= *since && at - *since <= kStrayEnterMs) {
                // The late Enter of a scan already refused in words.
                key->accept();
                swallowRelease(id);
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
            // The run before may have been refused just now: the Enter that follows this key is not its.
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
            _run.rolled = overlaps;
            qCDebug(lcScan) << "run begins in" << receiver << "into" << nameOf(_run.into) << "after typing"
                            << _run.followsTyping << "rolled" << _run.rolled;
        } else if (overlaps) {
            rollOver();
        }
        qCDebug(lcScan) << "key" << traceable(key->text(), _run.field) << at << "read at" << readAt() << "gap"
                        << (_run.keys > 0 ? qint64(at) - qint64(_run.lastAt) : -1) << "overlaps" << overlaps
                        << (_run.into == Into::Elsewhere && !_run.rolled ? "held" : "lands");
        _lastKey = {at, _run.field};
        _run.code += key->text();
        ++_run.keys;
        _run.lastAt = at;
        _run.down << id;
        ++_serial;
        if (_run.rolled)
            return false;
        if (_run.into != Into::Elsewhere) {
            // In a text field every key lands as typed; a scanner's keys wait for their Enter a moment.
            if (_run.keys >= kMinCodeKeys)
                wait(int(kLateEnterMs + kStampSlackMs));
            return false;
        }
        _run.held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
        // A first key waits only for the next one to show it is no scanner's; a scanner's keys, for their Enter.
        wait(int(_run.keys < kMinCodeKeys ? kScanKeyGapMs : kLateEnterMs + kStampSlackMs));
        key->accept();
        return true;
    }

    // A key came while another was held: the run is a person's roll. Keys that waited go on as they came.
    void rollOver()
    {
        if (_run.rolled)
            return;
        qCDebug(lcScan) << "run" << traceable(_run.code, _run.field) << "rolls: a person's";
        _run.rolled = true;
        _quiet.stop();
        ++_serial;
        replay(std::exchange(_run.held, {}));
    }

    void replay(const std::vector<HeldKey> &held)
    {
        QScopedValueRollback replaying(_replaying, true);
        for (const HeldKey &each : held) {
            if (!each.window)
                continue;
            each.key->setAccepted(true);
            QCoreApplication::sendEvent(each.window, each.key.get());
        }
    }

    // An Enter stamped `at` makes the run a scan: a scanner's keys, however few, and their Enter up to its
    // limit after them; not a person's roll, nor a few keys that go on a person's typing.
    bool endsScan(ulong at) const
    {
        if (_run.keys < kMinCodeKeys || _run.rolled || at < _run.lastAt)
            return false;
        if (_run.followsTyping && _run.keys <= kTypingRunKeys)
            return false;
        return at - _run.lastAt <= kLateEnterMs + kStampSlackMs;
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
        const quint32 id = idOf(key);
        _down.erase(std::remove_if(_down.begin(), _down.end(), [id](const DownKey &down) { return down.id == id; }),
                    _down.end());
        if (_run.down.removeOne(id) && !_run.held.empty()) {
            _run.held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
            key->accept();
            return true;
        }
        if (_swallowed.removeOne(id)) {
            key->accept();
            return true;
        }
        return false;
    }

    void swallowRelease(quint32 id)
    {
        _swallowed << id;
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
        if (run.into == Into::Elsewhere) {
            // Their presses never went on: neither do their releases.
            for (const quint32 id : std::as_const(run.down))
                swallowRelease(id);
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

    // The run ends with no Enter in time: a person's keys stay as typed, or go on as they came if they waited
    // (one key, or a roll); in a text field a scanner's keys stay as a quick typist's would; elsewhere a
    // scanner's keys were never delivered and are refused, the cashier told (`tell`, unless the window is
    // going away or to the back).
    void endRun(const char *why, bool tell = true)
    {
        if (_run.keys == 0)
            return;
        qCDebug(lcScan) << "run" << traceable(_run.code, _run.field) << "of" << _run.keys << "keys in" << nameOf(_run.into)
                        << "ends with no scan:" << why;
        Run run = takeRun();
        if (run.into != Into::Elsewhere || run.held.empty())
            return;
        if (run.keys < kMinCodeKeys) {
            replay(run.held);
            return;
        }
        for (const quint32 id : std::as_const(run.down))
            swallowRelease(id);
        _strayEnterSince = run.lastAt;
        QWindow *window = run.held.back().window.data();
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
    QList<DownKey> _down; // every key held now, but the modifiers
    QList<quint32> _swallowed;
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
