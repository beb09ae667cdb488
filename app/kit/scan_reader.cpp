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
#include <climits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

Q_LOGGING_CATEGORY(lcScan, "plattera.scan", QtWarningMsg)

namespace {

// The rule, by the events' own stamps and the order of presses and releases:
// - A scanner types a code's keys at most kScanKeyGapMs apart, letting go of each before it presses the next.
//   A person holds a key 50-150 ms, so their keys that come that close overlap: a key of a run still down
//   when the run's next key comes is a person's, and only the run's other keys can be a scanner's.
// - An Enter pressed within kScanKeyGapMs of the key before it, that key let go, is a scanner's: it never
//   presses anything. It ends a scan, whatever the keys before it looked like; with fewer than two scanner's
//   keys before it, one cut short, refused.
// - Two scanner's keys or more and their Enter up to kLateEnterMs after the last are a scan too; a pause of
//   up to that long inside them (a busy moment, a wireless link) does not cut the code in two.
// - An Enter pressed while the last key is down, or long after it, is a person's.
// - A run right after a person's key goes on their typing: in a field made for codes, a few keys; anywhere,
//   a keypad's 00 or 000 key after a digit.
constexpr ulong kScanKeyGapMs = 45;
constexpr int kMinCodeKeys = 2;
constexpr ulong kLateEnterMs = 400;
// The stamps of a late Enter may fall a little further apart than it was sent.
constexpr ulong kStampSlackMs = 20;
constexpr int kTypingRunKeys = 3;
constexpr ulong kTypingPauseMs = 1000;
// A scanner lets go of a key within this long.
constexpr ulong kScannerHoldMs = 20;
// A key counts as down this long at most after its last press, in case its release went to another program.
constexpr ulong kHeldMs = 500;
// X repeats a held key as a release and a press stamped alike, the first this long after its press at the
// soonest (Qt marks them as a repeat only when both were queued together); a scanner's doubled key may be
// stamped so too, held a few milliseconds.
constexpr ulong kRepeatAfterMs = 150;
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
    bool underWay() const { return !_run.waiting.empty() || _run.scannerKeys() >= kMinCodeKeys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window going to the back: a person's waiting key goes where it was typed while it still can, and
        // the releases of keys held now go elsewhere.
        if (event->type() == QEvent::WindowDeactivate && !_replaying && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            endRun("the window went to the back", false);
            _down.clear();
            _up.clear();
            _lastPress.reset();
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

    // A key event kept to be delivered later, or again.
    struct Kept {
        std::unique_ptr<QKeyEvent> key;
        QPointer<QWindow> window;
        int of = -1; // the run's key it belongs to
    };

    struct RunKey {
        quint32 id = 0;
        ulong at = 0;
        QString text;
        bool persons = false; // still down when the next key came
        ulong letGo = ULONG_MAX;
        Kept press;           // to type again what was taken back out with a scan
    };

    // How a run goes on a person's typing just before it.
    enum class Follows {
        Nothing,
        Typing, // in a field made for codes: its Enter looks the whole text up
        Zeros,  // a keypad's 00 or 000 key after a digit
    };

    struct Run {
        Into into = Into::Elsewhere;
        QPointer<QWidget> receiver; // what the keys went to
        QPointer<QWidget> field;    // the text field they land in
        TextEntryState before;      // what that field held before them
        std::vector<RunKey> keys;
        std::vector<Kept> waiting; // elsewhere: the keys that wait, and their releases, in order
        Follows follows = Follows::Nothing;

        ulong lastAt() const { return keys.empty() ? 0 : keys.back().at; }

        int scannerKeys() const
        {
            return int(std::count_if(keys.begin(), keys.end(), [](const RunKey &key) { return !key.persons; }));
        }

        QString code() const
        {
            QString code;
            for (const RunKey &key : keys)
                if (!key.persons)
                    code += key.text;
            return code;
        }

        // Still a person's typing: short, and for a keypad's zeros, zeros alone.
        bool followsTyping() const
        {
            if (follows == Follows::Nothing || int(keys.size()) > kTypingRunKeys)
                return false;
            return follows == Follows::Typing
                   || std::all_of(keys.begin(), keys.end(), [](const RunKey &key) { return key.text == QLatin1String("0"); });
        }
    };

    struct LastKey {
        ulong at = 0;
        QPointer<QWidget> receiver;
        QPointer<QWindow> window;
        QString text;
    };

    struct DownKey {
        quint32 id = 0;
        ulong since = 0; // its press; a repeat keeps it
        ulong last = 0;  // its last press or repeat
    };

    struct Press {
        quint32 id = 0;
        ulong at = 0;
    };

    // A key by the key itself, as its press and release both name it: the keyboard's code where there is one
    // (a symbol's release may come after its Shift's, naming the unshifted symbol), else Qt's.
    static quint32 idOf(const QKeyEvent *key)
    {
        return key->nativeScanCode() ? key->nativeScanCode() : quint32(key->key()) | 0x80000000u;
    }

    DownKey *downKey(quint32 id)
    {
        const auto it = std::find_if(_down.begin(), _down.end(), [id](const DownKey &down) { return down.id == id; });
        return it == _down.end() ? nullptr : &*it;
    }

    void forgetDown(quint32 id)
    {
        _down.erase(std::remove_if(_down.begin(), _down.end(), [id](const DownKey &down) { return down.id == id; }),
                    _down.end());
    }

    // Key `id` was down at `at`.
    bool isDown(quint32 id, ulong at)
    {
        const DownKey *down = downKey(id);
        return down && at >= down->last && at - down->last <= kHeldMs;
    }

    // A press of a key already down is a repeat (held past the limit, only if marked so); so is one stamped
    // with its key's release after a hold a person's, as X repeats a key. A scanner's key pressed again at once
    // is a new press, however it is marked.
    bool isRepeat(quint32 id, ulong at, bool marked)
    {
        if (DownKey *down = downKey(id)) {
            if (at >= down->last && (marked || at - down->last <= kHeldMs)) {
                down->last = at;
                return true;
            }
            forgetDown(id);
            return false;
        }
        const auto up = std::find_if(_up.begin(), _up.end(), [id](const DownKey &key) { return key.id == id; });
        if (up != _up.end() && up->last == at && at - up->since >= kRepeatAfterMs) {
            _down.push_back({id, up->since, at});
            _up.erase(up);
            return true;
        }
        return false;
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
        const quint32 id = idOf(key);
        // A held key repeating goes where the keyboard is, and is no part of what the other keys are doing.
        if (isRepeat(id, at, key->isAutoRepeat())) {
            qCDebug(lcScan) << "repeat of a held key" << traceable(key->text(), _run.field) << at;
            return false;
        }
        // The key before it, let go at once: a scanner's pace.
        const bool soonAfterALetGoKey = _lastPress && at >= _lastPress->at && at - _lastPress->at <= kScanKeyGapMs
                                        && !isDown(_lastPress->id, at);
        const bool overRunKey = !_run.keys.empty() && isDown(_run.keys.back().id, at);
        _down.push_back({id, at, at});
        _lastPress = Press{id, at};
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            _strayEnterSince.reset();
            endRun("a shortcut");
            return false;
        }
        if (isEnterKey(key))
            return readEnter(window, key, id, at, soonAfterALetGoKey, overRunKey);
        _strayEnterSince.reset();
        // A key further from the one before than a scanner types ends the run, unless the run is a scanner's
        // waiting for its Enter: a pause in a code is no end of it.
        if (!_run.keys.empty()) {
            const ulong gap = at >= _run.lastAt() ? at - _run.lastAt() : ULONG_MAX;
            const bool paused = gap <= kLateEnterMs + kStampSlackMs && _run.scannerKeys() >= kMinCodeKeys
                                && !_run.followsTyping();
            if (gap > kScanKeyGapMs && !paused)
                endRun("a key further apart than a scanner's");
        }
        // Tab, Backspace, the arrows: never part of a code; they go where the keyboard is.
        if (!isCodeKey(key, !_run.keys.empty())) {
            endRun("a key of no code");
            return false;
        }
        if (_run.keys.empty()) {
            begin(window, at, key->text());
        } else if (overRunKey) {
            qCDebug(lcScan) << "the key before is still down: a person's";
            _run.keys.back().persons = true;
        } else if (const RunKey &last = _run.keys.back(); last.id == id && _run.keys.size() >= 2
                                                              && last.letGo - last.at > kScannerHoldMs) {
            // The same key again, held until it was pressed again: let go only to be pressed again, it is what
            // the key it rolled over made it, a person's.
            _run.keys.back().persons = _run.keys[_run.keys.size() - 2].persons;
        }
        qCDebug(lcScan) << "key" << traceable(key->text(), _run.field) << at << "read at" << readAt() << "gap"
                        << (_run.keys.empty() ? -1 : qint64(at) - qint64(_run.lastAt())) << "overlaps" << overRunKey
                        << (_run.into == Into::Elsewhere ? "waits" : "lands");
        _lastKey = {at, _run.receiver, window, key->text()};
        _run.keys.push_back({id, at, key->text(), false, ULONG_MAX, {std::unique_ptr<QKeyEvent>(key->clone()), window, -1}});
        ++_serial;
        const int late = int(kLateEnterMs + kStampSlackMs);
        if (_run.into != Into::Elsewhere) {
            // In a text field every key lands as typed; a scanner's keys wait for their Enter a moment.
            if (_run.scannerKeys() >= kMinCodeKeys)
                wait(late);
            return false;
        }
        _run.waiting.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window, int(_run.keys.size()) - 1});
        // A first key waits only for the next one to show it is no scanner's; a scanner's keys, for their Enter.
        wait(_run.scannerKeys() < kMinCodeKeys ? int(kScanKeyGapMs) : late);
        key->accept();
        return true;
    }

    void begin(QWindow *window, ulong at, const QString &text)
    {
        // The run before may have been refused just now: the Enter that follows this key is not its.
        _strayEnterSince.reset();
        QWidget *receiver = receiverIn(window);
        _run.receiver = receiver;
        _run.into = intoOf(receiver);
        if (_run.into != Into::Elsewhere) {
            _run.field = receiver;
            _run.before = textEntryState(receiver);
        }
        const bool soonAfter = at >= _lastKey.at && at - _lastKey.at <= kTypingPauseMs;
        if (soonAfter && _lastKey.receiver && _lastKey.receiver == receiver
            && (_run.into == Into::CodeField || _run.into == Into::ScreenField))
            _run.follows = Follows::Typing;
        // The digit may have moved the keyboard (a screen handing it to its code field): the same window will do.
        else if (soonAfter && _lastKey.window == window && text == QLatin1String("0") && _lastKey.text.size() == 1
                 && _lastKey.text.at(0).isDigit())
            _run.follows = Follows::Zeros;
        qCDebug(lcScan) << "run begins in" << receiver << "into" << nameOf(_run.into) << "after typing"
                        << int(_run.follows);
    }

    bool readEnter(QWindow *window, QKeyEvent *key, quint32 id, ulong at, bool scanners, bool overRunKey)
    {
        qCDebug(lcScan) << "Enter" << at << "read at" << readAt() << "after" << _run.keys.size() << "keys, the last at"
                        << _run.lastAt() << (overRunKey ? "over the last key" : scanners ? "a scanner's" : "");
        if (overRunKey) {
            // Pressed before the last key was let go: a person's, and so are the keys before it.
            for (RunKey &each : _run.keys)
                each.persons = true;
            endRun("a person's Enter");
            _strayEnterSince.reset();
            return false;
        }
        if (scanners || endsScan(at)) {
            key->accept();
            swallowRelease(id);
            _strayEnterSince.reset();
            if (_run.keys.empty())
                qCDebug(lcScan) << "a scanner's Enter with no keys: presses nothing";
            else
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

    // Keys kept are delivered as they came, once each.
    void deliver(const std::vector<Kept> &kept)
    {
        QScopedValueRollback replaying(_replaying, true);
        for (const Kept &each : kept) {
            if (!each.window)
                continue;
            each.key->setAccepted(true);
            QCoreApplication::sendEvent(each.window, each.key.get());
        }
    }

    // A late Enter stamped `at` makes the run a scan: a scanner's keys, two at least, and their Enter up to
    // its limit after them; not a person's typing going on.
    bool endsScan(ulong at) const
    {
        if (_run.scannerKeys() < kMinCodeKeys || _run.followsTyping() || at < _run.lastAt())
            return false;
        return at - _run.lastAt() <= kLateEnterMs + kStampSlackMs;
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
        if (isModifierKey(key))
            return false;
        // Marked as a repeat or not, a release: what follows says whether it was one.
        const quint32 id = idOf(key);
        if (DownKey *down = downKey(id)) {
            _up.erase(std::remove_if(_up.begin(), _up.end(), [id](const DownKey &up) { return up.id == id; }), _up.end());
            _up.push_back({id, down->since, key->timestamp()});
            while (_up.size() > 16)
                _up.removeFirst();
            forgetDown(id);
        }
        for (size_t i = 0; i < _run.keys.size(); ++i) {
            RunKey &each = _run.keys[i];
            if (each.id != id || each.letGo != ULONG_MAX)
                continue;
            each.letGo = key->timestamp();
            // Elsewhere the run's keys wait, each release after its press.
            if (!_run.waiting.empty()) {
                _run.waiting.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window, int(i)});
                key->accept();
                return true;
            }
            break;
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

    // Elsewhere, a run's person's keys go on as they came, in order; a scanner's never do, nor do their
    // releases still to come.
    void deliverPersons(Run &run)
    {
        std::vector<Kept> persons;
        for (Kept &kept : run.waiting)
            if (run.keys[size_t(kept.of)].persons)
                persons.push_back(std::move(kept));
        for (const RunKey &key : run.keys)
            if (!key.persons && key.letGo == ULONG_MAX)
                swallowRelease(key.id);
        run.waiting.clear();
        deliver(persons);
    }

    // The run ends with a scanner's Enter, or a late one after a scanner's keys: a scan.
    void finish(QWindow *window)
    {
        Run run = takeRun();
        _lastKey = {}; // a scanner's keys: nobody's typing goes on after them
        // A few keys going on a person's typing in a field made for codes: the field's whole text is the code.
        const bool typing = run.followsTyping() && run.follows == Follows::Typing && run.field;
        const QString code = typing ? textEntryState(run.field).text.trimmed() : run.code().trimmed();
        const bool cutShort = !typing && run.scannerKeys() < kMinCodeKeys;
        qCDebug(lcScan) << "scan" << traceable(code, run.field) << "into" << nameOf(run.into) << run.field.data()
                        << (cutShort ? "cut short" : "");
        if (run.into == Into::Elsewhere) {
            deliverPersons(run);
            if (cutShort)
                refuseCutShort(window);
            else
                decide(window, code);
            return;
        }
        if (!run.field)
            return;
        // A completer's list the keys opened goes with them.
        if (QWidget *popup = shownPopup(); popup && fieldBehind(popup) == run.field)
            popup->hide();
        auto *line = qobject_cast<QLineEdit *>(run.field.data());
        if (!cutShort && run.into == Into::CodeField && line && QApplication::focusWidget() == line && line->isEnabled()) {
            // The field's own look-up, and nothing around it: the Enter is no key that a form could take.
            setTextAsEdit(line, code);
            emit line->returnPressed();
            return;
        }
        restoreTextEntry(run.field, run.before);
        // A person's key among the scanner's is theirs: typed again where it was.
        std::vector<Kept> persons;
        for (RunKey &key : run.keys)
            if (key.persons && !typing)
                persons.push_back(std::move(key.press));
        deliver(persons);
        QWindow *fieldWindow = run.field->window()->windowHandle();
        if (cutShort)
            refuseCutShort(fieldWindow);
        else
            decide(fieldWindow, code);
    }

    void refuseCutShort(QWindow *window)
    {
        QWidget *top = window ? topWidgetOf(window) : nullptr;
        if (top)
            AppToast::warning(noticeHost(top), unreadScanNotice());
    }

    // The run ends with no scan: a person's keys stay as typed, or go on as they came if they waited; in a
    // text field a scanner's keys stay as a quick typist's would; elsewhere a scanner's keys were never
    // delivered and are refused, the cashier told (`tell`, unless the window is going away or to the back).
    void endRun(const char *why, bool tell = true)
    {
        if (_run.keys.empty())
            return;
        qCDebug(lcScan) << "run" << traceable(_run.code(), _run.field) << "of" << _run.keys.size() << "keys in"
                        << nameOf(_run.into) << "ends with no scan:" << why;
        Run run = takeRun();
        if (run.into != Into::Elsewhere || run.waiting.empty())
            return;
        if (run.scannerKeys() < kMinCodeKeys || run.followsTyping()) {
            deliver(run.waiting);
            return;
        }
        _lastKey = {};
        _strayEnterSince = run.lastAt();
        QWindow *window = run.waiting.back().window.data();
        deliverPersons(run);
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
    LastKey _lastKey; // the last code key read, and what it went to
    std::optional<Press> _lastPress; // the last key pressed, but the modifiers and repeats
    QList<DownKey> _down; // every key held now, but the modifiers
    QList<DownKey> _up;   // the keys let go lately, to tell X's repeats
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
