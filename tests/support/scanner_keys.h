#pragma once

// Keys as the platform hands them to a window: spontaneous, to the window first, each stamped on the events'
// clock. A USB scanner types as a keyboard does: a code's keys a few milliseconds apart, each let go before
// the next is pressed, and Enter, a capital (or a shifted symbol) between a Shift press and its release, the
// Shift a key of its own with no text, as X delivers it. A person's keys come further apart, or roll: each
// held 60-120 ms, so keys typed quickly are down two at once. The stamps, not the test's own speed, set the
// pace, so a busy machine changes nothing: every key of one call is delivered before anything else runs, and
// a key still held then is let go before the next key that comes after its release.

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

    // The events' clock moves on: the next key comes `ms` later.
    static void wait(ulong ms)
    {
        s_clock += ms;
        letGoUntil(s_clock);
    }

    // A scanner lets go of its key this soon after pressing it.
    static constexpr ulong kLetGoMs = 2;

private:
    static void type(QWindow *window, const QString &text, ulong gap)
    {
        for (const QChar c : text)
            key(window, keyOf(c), QString(c), gap);
    }

    // A key pressed `gap` after the one before and let go `held` ms later; the keys due to be let go before it
    // are let go first.
    static void press(QWindow *window, int code, const QString &text, ulong gap, ulong held)
    {
        s_clock += gap;
        // A key still held is let go before it is pressed again.
        for (Held &before : s_held)
            if (before.code == code)
                before.until = std::min(before.until, s_clock);
        letGoUntil(s_clock);
        const bool shifted = text.size() == 1 && needsShift(text.at(0));
        const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
        if (shifted && !send(window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), s_clock))
            return;
        if (!send(window, QEvent::KeyPress, code, modifiers, text, s_clock))
            return;
        // As X sends a scanner's capital: the Shift let go first, then the key, which then types no capital.
        if (shifted && !send(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString(), s_clock))
            return;
        s_held.push_back({window, code, shifted ? text.toLower() : text, s_clock + held});
        if (held <= kLetGoMs)
            letGoUntil(s_clock + held);
    }

    struct Held {
        QPointer<QWindow> window;
        int code;
        QString text;
        ulong until;
    };

    // The keys held until `at` or before are let go, in the order their releases come.
    static void letGoUntil(ulong at)
    {
        std::stable_sort(s_held.begin(), s_held.end(), [](const Held &a, const Held &b) { return a.until < b.until; });
        while (!s_held.empty() && s_held.front().until <= at) {
            const Held key = s_held.front();
            s_held.erase(s_held.begin());
            if (key.window)
                send(key.window, QEvent::KeyRelease, key.code, Qt::NoModifier, key.text, key.until);
        }
    }

    static bool send(QWindow *window, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers,
                     const QString &text, ulong at)
    {
        QPointer<QWindow> alive(window);
        if (!alive)
            return false;
        QKeyEvent event(type, code, modifiers, text);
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
    static inline std::vector<Held> s_held;
};

} // namespace testing
