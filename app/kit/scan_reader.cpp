#include "app/kit/scan_reader.h"

#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/scan_field.h"
#include "app/kit/scan_policy.h"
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
// A scanner's Enter may come this much later than its last key (a wireless one, a slow link), and keys at a
// scanner's pace with no Enter after them end after this; in a text field, where a late Enter is a person's,
// they end as a lone key does.
constexpr ulong kLateEnterMs = 400;
// How long a lone key waits for a next one before it is a person's and goes where the keyboard is.
constexpr int kLoneKeyWaitMs = 100;
// Keys into the field a person was typing in, this soon after their last key, are theirs however fast.
constexpr ulong kTypingGapMs = 500;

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

// Where the keys of a run were going when it began.
enum class Into {
    Nothing,     // no text field: a screen hands a person's keys to its code field
    ScreenField, // a screen's code field
    CodeField,   // another field made for codes
    Typing,      // a text field or a keypad form that takes a person's typing
};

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

    bool holds() const { return !_held.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window going to the back: a person's held keys go where they were typed while it still can.
        if (event->type() == QEvent::WindowDeactivate && !_replaying && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            endRun();
        if (_replaying || !watched->isWindowType() || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return readAt(static_cast<QWindow *>(watched), static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            // A person's hand elsewhere: what was typed before goes first, and what follows is no longer
            // the same typing.
            endRun();
            _typingInto = nullptr;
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

    static Into intoOf(QWidget *receiver)
    {
        if (!receiver)
            return Into::Nothing;
        if (isScreenScanField(receiver) && isTextEntry(receiver))
            return Into::ScreenField;
        if (isCodeField(receiver) && isTextEntry(receiver))
            return Into::CodeField;
        if (isTextEntry(receiver))
            return Into::Typing;
        const ScanPolicy *policy = ScanPolicy::ofEntry(overlayEntryOf(receiver));
        return policy && policy->takesTyping ? Into::Typing : Into::Nothing;
    }

    // The key goes on with what a person is typing into the text field `receiver`. Never a control's keys: a
    // scan's Enter would press it.
    bool continuesTyping(const QWidget *receiver, ulong at) const
    {
        return receiver && receiver == _typingInto && isTextEntry(receiver) && at >= _typingAt
               && at - _typingAt <= kTypingGapMs;
    }

    void noteTyping(QWidget *into, ulong at)
    {
        _typingInto = into;
        _typingAt = at;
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
        if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            endRun();
            return false;
        }
        const ulong at = key->timestamp();
        const bool apart = !_held.empty() && (at < _lastAt || at - _lastAt > kScanKeyGapMs);
        // A scanner presses Shift around each capital: inside a scan it belongs to the scan.
        if (isModifierKey(key)) {
            if (_held.empty() || apart)
                return false;
            hold(window, key, QString());
            return true;
        }
        if (isEnterKey(key)) {
            // A scanner's Enter may come a little late: while its keys are still held, it ends them. In a text
            // field a late Enter is a quick typist's, who ends what they typed (a password, a name).
            const ulong gap = at - _lastAt;
            if (_code.size() >= 2 && at >= _lastAt
                && (gap <= kScanKeyGapMs || (gap <= kLateEnterMs && _into != Into::Typing))) {
                key->accept();
                finish(window);
                return true;
            }
            endRun();
            return false;
        }
        // A key further from the one before than a scanner types ends what was held: a person's, or a scan
        // that never ended.
        if (apart)
            endRun();
        if (!isCodeKey(key, !_held.empty()) && !(key->key() == Qt::Key_Tab && !_held.empty())) {
            endRun();
            return false;
        }
        if (_held.empty()) {
            QWidget *receiver = receiverIn(window);
            if (continuesTyping(receiver, at)) {
                noteTyping(receiver, at);
                return false;
            }
            _firstReceiver = receiver;
            _into = intoOf(receiver);
        }
        hold(window, key, key->key() == Qt::Key_Tab ? QStringLiteral("\t") : key->text());
        return true;
    }

    void hold(QWindow *window, QKeyEvent *key, const QString &text)
    {
        _held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), window});
        _code += text;
        _lastAt = key->timestamp();
        ++_run;
        // Keys typed into a text field wait only for an Enter at a scanner's pace.
        _quiet.start(_code.size() <= 1 || _into == Into::Typing ? kLoneKeyWaitMs : int(kLateEnterMs));
        key->accept();
    }

    void clear()
    {
        _quiet.stop();
        _held.clear();
        _code.clear();
        _firstReceiver = nullptr;
        _into = Into::Nothing;
        ++_run;
    }

    // The held keys end with a scanner's Enter: a scan.
    void finish(QWindow *window)
    {
        const QString code = _code;
        QPointer<QWidget> receiver = _firstReceiver;
        const Into into = _into;
        clear();
        auto *field = qobject_cast<QLineEdit *>(receiver.data());
        if (into == Into::CodeField && field && QApplication::focusWidget() == field && field->isEnabled()) {
            // The field's own look-up, and nothing around it: the Enter is no key that a form could take.
            field->setText(code);
            emit field->returnPressed();
            return;
        }
        decide(window, code);
    }

    // The held keys were no scan: a lone key is a person's and goes where the keyboard is now, and so do a
    // typist's quick keys in a text field; keys at a scanner's pace that no Enter ended stay in a field made
    // for codes and are dropped elsewhere.
    void endRun()
    {
        if (_held.empty())
            return;
        std::vector<HeldKey> held = std::exchange(_held, {});
        QPointer<QWidget> receiver = _firstReceiver;
        const Into into = _into;
        const QString code = _code;
        clear();
        if (code.size() <= 1 || into == Into::Typing) {
            QScopedValueRollback replaying(_replaying, true);
            for (const HeldKey &key : held) {
                if (!key.window)
                    continue;
                key.key->setAccepted(false);
                QCoreApplication::sendEvent(key.window, key.key.get());
            }
            noteTyping(QApplication::focusWidget(), held.back().key->timestamp());
            return;
        }
        auto *field = qobject_cast<QLineEdit *>(receiver.data());
        if ((into == Into::ScreenField || into == Into::CodeField) && field && field->hasFocus()) {
            // Typed there: what follows soon after is the same typing (a quick typist's next keys and Enter).
            field->insert(code);
            noteTyping(field, held.back().key->timestamp());
        }
    }

    void decide(QWindow *window, const QString &code);

    std::vector<HeldKey> _held;
    QString _code;
    QPointer<QWidget> _firstReceiver;
    Into _into = Into::Nothing;
    ulong _lastAt = 0;
    QPointer<QWidget> _typingInto;
    ulong _typingAt = 0;
    quint64 _run = 0; // counts every change of what is held, so a late check knows it is stale
    bool _replaying = false;
    QTimer _quiet;
};

void ScanReader::decide(QWindow *window, const QString &code)
{
    QWidget *top = topWidgetOf(window);
    if (QWidget *popup = shownPopup(); popup && !isTextEntry(fieldBehind(popup))) {
        // The menu stays open, as every form a scan is refused over does.
        AppToast::warning(popup->parentWidget() ? popup->parentWidget() : top, menuScanRefusal());
        return;
    }
    if (!top)
        return;
    for (ScanTarget *target : scanTargets())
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
    AppToast::warning(within, holder ? ScanPolicy::noticeOf(ScanPolicy::ofEntry(holder), defaultScanRefusal())
                                     : pageScanRefusal());
}

} // namespace

bool scanKeysHeld()
{
    ScanReader *reader = ScanReader::instance();
    return reader && reader->holds();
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
