#pragma once

// Keys as the platform hands them to a window: spontaneous, to the window first, each stamped on the events'
// clock. A USB scanner types a code's keys a few milliseconds apart and Enter; a person's keys come further
// apart. The stamps, not the test's own speed, set the pace, so a busy machine changes nothing: every key of
// one call is delivered before anything else runs.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace testing {

class KeyTyping {
public:
    static constexpr ulong kScannerGapMs = 5;
    static constexpr ulong kPersonGapMs = 400;

    // A scanner's code and, with `enter`, the Enter that ends it. It begins a person's moment after the keys
    // before it, unless it `continues` them (the rest of a code begun by an earlier call).
    static void scan(QWindow *window, const QString &code, bool enter = true, bool continues = false)
    {
        if (!continues)
            s_clock += kPersonGapMs;
        type(window, code, kScannerGapMs);
        if (enter)
            key(window, Qt::Key_Return, QStringLiteral("\r"), kScannerGapMs);
    }

    // Keys at a person's pace, each `kPersonGapMs` after the one before.
    static void typeByHand(QWindow *window, const QString &text)
    {
        type(window, text, kPersonGapMs);
    }

    static void key(QWindow *window, int code, const QString &text, ulong gap)
    {
        s_clock += gap;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QPointer<QWindow> alive(window);
            if (!alive)
                return;
            QKeyEvent event(type, code, Qt::NoModifier, text);
            event.setTimestamp(s_clock);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QCoreApplication::instance()->notify(window, &event);
        }
    }

private:
    static void type(QWindow *window, const QString &text, ulong gap)
    {
        for (const QChar c : text)
            key(window, keyOf(c), QString(c), gap);
    }

    static int keyOf(QChar c)
    {
        const QChar upper = c.toUpper();
        return upper.unicode() < 0x80 ? upper.unicode() : int(Qt::Key_unknown);
    }

    // The events' clock, well after any stamp the test's other input has had.
    static inline ulong s_clock = 1'000'000'000;
};

} // namespace testing
