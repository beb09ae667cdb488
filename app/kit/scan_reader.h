#pragma once

class QKeyEvent;

namespace app {

// A barcode scanner is a keyboard: it types a code's keys a few milliseconds apart (a Shift pressed and let go
// around each capital), then Enter, wherever the keyboard is. Every window of the application (popup menus
// included) knows such keys for a scan as they arrive at the window, before any widget, guard or closing
// form sees them. A scan's keys reach nothing; at its Enter, once:
// - with the keyboard in a field made for codes (typeScansInto), the code is that field's;
// - anywhere else (a screen's code field, another text field, a keypad form, no field at all), what the
//   cashier sees decides: a screen that takes scans looks it up, a form over it says what to finish first, a
//   popup menu or a page that takes no scans refuses it in words. A field the keyboard was in keeps what it
//   held: a scan never sends, confirms or saves a form.
// Keys at a person's pace go where the keyboard is, a moment late, and keys that follow a person's into the
// same field soon after are that person's too, however fast. Keys at a scanner's pace that no Enter ends are
// a typist's in a text field or a keypad form, stay in a field made for codes, and are dropped elsewhere.

// Keys are held now as a scan that has not ended.
bool scanKeysHeld();

// A key that types a code: printable, and not a space before the code begins.
bool isCodeKey(const QKeyEvent *key, bool begun);
bool isEnterKey(const QKeyEvent *key);

} // namespace app
