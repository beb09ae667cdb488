#pragma once

#include <QLoggingCategory>

class QKeyEvent;

namespace app {

// What the reader made of each key and each run, for a scan that went astray; off unless the rules turn it on
// (QT_LOGGING_RULES="plattera.scan.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcScan)

// A barcode scanner is a keyboard: it types a code's keys a few milliseconds apart, letting go of each before
// the next (a Shift pressed and let go around each capital), then Enter, wherever the keyboard is. A person
// holds a key 50-150 ms: their keys come further apart, or overlap. Every window of the application (popup
// menus included) reads the keys as they arrive at the window, before any widget, guard or closing form sees
// them, and tells a scan by the pace and the order of its keys (the rule heads scan_reader.cpp):
// - with the keyboard in a text field, every key lands there at once, as typed; at a scan's Enter the
//   scanner's keys are taken back out of the field, and the Enter reaches nothing;
// - anywhere else (no field, a control, a keypad form) a key waits only until the next one shows whether
//   it is a scanner's: a person's key goes on as it came, a scanner's reaches nothing.
// At a scan's Enter, once: with the keyboard in a field made for codes (typeScansInto), the code replaces
// its text and the field's own look-up runs; anywhere else what the cashier sees decides: a screen that takes
// scans looks it up, a form over it says what to finish first, a popup menu or a page that takes no scans
// refuses it in words. A scanner's Enter never sends, confirms, presses or saves anything.

// Keys at a scanner's pace are being read now, their Enter not yet come.
bool scanUnderWay();

// A key that types a code: printable, and not a space before the code begins.
bool isCodeKey(const QKeyEvent *key, bool begun);
bool isEnterKey(const QKeyEvent *key);

} // namespace app
