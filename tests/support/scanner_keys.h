#pragma once

// Keys as the platform hands them to a window: spontaneous, to the window first, each stamped on the events'
// clock. A USB scanner types as a keyboard does: a code's keys a few milliseconds apart, each let go before
// the next is pressed, and Enter, a capital (or a shifted symbol) between a Shift press and its release, the
// Shift a key of its own with no text, as X delivers it. A person's keys come further apart, or roll: each
// held 60-120 ms, so keys typed quickly are down two at once. A key may be held across others, X repeating
// it as a release and a press stamped alike. The stamps, not the test's own speed, set the pace, so a busy
// machine changes nothing: every key of one call is delivered before anything else runs, and what is due
// before a key (a release, a repeat) comes before it, in stamp order. Where a release and the next press of
// one key are stamped alike, both are marked as a repeat, as Qt marks them when it finds the press already
// queued (`markRepeats`).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <vector>

namespace testing {

class KeyTyping {
public:
    static constexpr ulong kScannerGapMs = 5;
    // A wireless scanner's keys come further apart, still well under a person's.
    static constexpr ulong kWirelessGapMs = 30;
    // A quick typist's keys (as `xdotool type --delay 120` presses them under X).
    static constexpr ulong kQuickTypistGapMs = 60;
    static constexpr ulong kPersonGapMs = 400;
    // A scan begins this long after the keys before it: the cashier has put the keyboard down.
    static constexpr ulong kBeforeScanMs = 2000;

    // A scanner's code, its keys `gap` apart, and, with `enter`, the Enter that ends it, `enterAfter`
    // milliseconds after its last key. It begins a moment after the keys before it, unless it `continues` them
    // (the rest of a code begun by an earlier call).
    static void scan(QWindow *window, const QString &code, bool enter = true, bool continues = false,
                     ulong enterAfter = kScannerGapMs, ulong gap = kScannerGapMs)
    {
        if (!continues)
            s_clock += kBeforeScanMs;
        type(window, code, gap);
        if (enter)
            key(window, Qt::Key_Return, QStringLiteral("\r"), enterAfter);
    }

    // Keys at a person's pace, each `gap` after the one before; a tab in the text is the Tab key.
    static void typeByHand(QWindow *window, const QString &text, ulong gap = kPersonGapMs)
    {
        type(window, text, gap);
    }

    // A quick typist: keys 60 to 100 ms apart, but for `rolled` keys from `from` on, which roll over at a
    // scanner's pace (35, 30 and 40 ms apart) as a common word's do. With `from` at 0 and `rolled` the whole
    // text, every key comes 35 ms after the one before. Each key is held 60 to 120 ms, as fingers hold them,
    // so the rolled keys are down two at once; the last ones are let go as the next key or wait comes.
    static void typeRolling(QWindow *window, const QString &text, int from, int rolled)
    {
        static constexpr ulong kTypist[] = {60, 80, 100};
        static constexpr ulong kRoll[] = {35, 30, 40};
        static constexpr ulong kHeld[] = {90, 70, 110, 60, 120};
        const bool everyKey = from == 0 && rolled >= int(text.size());
        for (int i = 0; i < int(text.size()); ++i) {
            const bool inRoll = i > from && i < from + rolled;
            const ulong gap = everyKey ? 35 : inRoll ? kRoll[(i - from - 1) % 3] : kTypist[i % 3];
            press(window, keyOf(text.at(i)), QString(text.at(i)), gap, kHeld[i % 5]);
        }
    }

    static void enter(QWindow *window, ulong gap) { key(window, Qt::Key_Return, QStringLiteral("\r"), gap); }

    // One key, pressed `gap` after the key before and let go as a scanner lets go (before any next key); a
    // Shift around it where the character needs one.
    static void key(QWindow *window, int code, const QString &text, ulong gap)
    {
        press(window, code, text, gap, kLetGoMs);
    }

    // A person's key, pressed `gap` after the key before and held `held` ms while other keys come; X repeats
    // it, from `kRepeatDelayMs` on, every `kRepeatEveryMs`, as a release and a press stamped alike. A key
    // held forever is let go by `forget()`.
    static void hold(QWindow *window, int code, const QString &text, ulong gap, ulong held)
    {
        press(window, code, text, gap, held);
        const Pending down = s_pending.back();
        s_pending.pop_back();
        for (ulong at = s_clock + kRepeatDelayMs; at < s_clock + held; at += kRepeatEveryMs) {
            s_pending.push_back({down.window, QEvent::KeyRelease, code, down.text, at});
            s_pending.push_back({down.window, QEvent::KeyPress, code, text, at});
        }
        s_pending.push_back(down);
    }

    // A scanner's code sent in one go (a busy moment, a scanner sending a whole report at once): every press,
    // release and its Enter stamped alike, `enterAfter` after the code's last key.
    static void scanAlike(QWindow *window, const QString &code, ulong enterAfter = 0)
    {
        s_clock += kBeforeScanMs;
        for (const QChar c : code)
            press(window, keyOf(c), QString(c), 0, 0);
        key(window, Qt::Key_Return, QStringLiteral("\r"), enterAfter);
    }

    // The events' clock moves on: the next key comes `ms` later.
    static void wait(ulong ms)
    {
        s_clock += ms;
        deliverUntil(s_clock);
    }

    // What is still due (keys held, repeats) is dropped, not delivered.
    static void forget() { s_pending.clear(); }

    // A scanner lets go of its key this soon after pressing it.
    static constexpr ulong kLetGoMs = 2;
    // X's repeat of a held key: its first after this long, then one this often.
    static constexpr ulong kRepeatDelayMs = 500;
    static constexpr ulong kRepeatEveryMs = 40;
    // Whether a repeat's release and press are marked so (Qt finding the press already queued at the
    // release) or come unmarked (the press not yet there).
    static inline bool markRepeats = true;

private:
    static void type(QWindow *window, const QString &text, ulong gap)
    {
        for (const QChar c : text)
            key(window, keyOf(c), QString(c), gap);
    }

    // A key pressed `gap` after the one before and let go `held` ms later; what is due before it is delivered
    // first.
    static void press(QWindow *window, int code, const QString &text, ulong gap, ulong held)
    {
        s_clock += gap;
        const bool shifted = text.size() == 1 && needsShift(text.at(0));
        const QString typed = shifted ? text.toLower() : text;
        // A key still held is let go before it is pressed again.
        for (Pending &due : s_pending)
            if (due.code == code && due.type == QEvent::KeyRelease)
                due.at = std::min(due.at, s_clock);
        s_pressing = shifted ? 0 : code;
        deliverUntil(s_clock);
        s_pressing = 0;
        const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
        if (shifted && !send(window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), s_clock))
            return;
        if (!send(window, QEvent::KeyPress, code, modifiers, text, s_clock, s_lastWasRepeatOf == code))
            return;
        s_lastWasRepeatOf = 0;
        // As X sends a scanner's capital: the Shift let go first, then the key, which then types no capital.
        if (shifted && !send(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString(), s_clock))
            return;
        s_pending.push_back({window, QEvent::KeyRelease, code, typed, s_clock + held});
        // A release stamped with its press waits for what comes next, which may be its key again.
        if (held > 0 && held <= kLetGoMs)
            deliverUntil(s_clock + held);
    }

    struct Pending {
        QPointer<QWindow> window;
        QEvent::Type type;
        int code;
        QString text;
        ulong at;
    };

    // What is due at `at` or before is delivered, in stamp order (a release before a press stamped alike).
    static void deliverUntil(ulong at)
    {
        std::stable_sort(s_pending.begin(), s_pending.end(), [](const Pending &a, const Pending &b) { return a.at < b.at; });
        while (!s_pending.empty() && s_pending.front().at <= at) {
            const Pending due = s_pending.front();
            s_pending.erase(s_pending.begin());
            // Qt marks a release as a repeat when the next press of its key, stamped alike, is already queued.
            const bool next = markRepeats && due.type == QEvent::KeyRelease && pressFollows(due.code, due.at);
            if (due.window)
                send(due.window, due.type, due.code, Qt::NoModifier, due.text, due.at,
                     due.type == QEvent::KeyPress ? s_lastWasRepeatOf == due.code : next);
            s_lastWasRepeatOf = next ? due.code : 0;
        }
    }

    // The next press is of key `code`, stamped `at`: due now, or the key about to be pressed.
    static bool pressFollows(int code, ulong at)
    {
        for (const Pending &due : s_pending)
            if (due.at == at && due.type == QEvent::KeyPress)
                return due.code == code;
        return s_pressing == code && s_clock == at;
    }

    static bool send(QWindow *window, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers,
                     const QString &text, ulong at, bool repeat = false)
    {
        QPointer<QWindow> alive(window);
        if (!alive)
            return false;
        QKeyEvent event(type, code, modifiers, text, repeat);
        event.setTimestamp(at);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(window, &event);
        return true;
    }

    // On a US keyboard: capitals and the symbols above the digits and punctuation.
    static bool needsShift(QChar c)
    {
        return c.isUpper() || QStringLiteral("~!@#$%^&*()_+{}|:\"<>?").contains(c);
    }

    static int keyOf(QChar c)
    {
        if (c == QLatin1Char('\t'))
            return Qt::Key_Tab;
        const QChar upper = c.toUpper();
        return upper.unicode() < 0x80 ? upper.unicode() : int(Qt::Key_unknown);
    }

    // The events' clock, well after any stamp the test's other input has had.
    static inline ulong s_clock = 1'000'000'000;
    static inline std::vector<Pending> s_pending;
    static inline int s_lastWasRepeatOf = 0; // the key whose release just went as a repeat's
    static inline int s_pressing = 0;        // the key being pressed, while what is due before it goes
};

} // namespace testing
