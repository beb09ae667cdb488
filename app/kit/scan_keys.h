#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace app {

// A barcode scanner is a keyboard: it types the code and Enter wherever the keyboard is. On `screen`, a
// screen that takes scans, `field` gets every scan that is not typed into another text field:
// - it holds the keyboard when it shows (the screen opened, or its view came back), when a dialog, sheet
//   or drawer over the screen closes, and after a tap on the screen's cards, chips and buttons, which take
//   none from it;
// - keys that reach the screen (or its window, with nothing focused) outside a text field are handed to it;
//   with `whileHidden`, also while another view of the screen hides it (a review whose scans still count),
//   and its Enter then looks the code up;
// - a scan typed while a dialog, sheet, drawer or veil is open over the screen presses nothing there, its
//   Enter included: the form on top decides (below) whether it is refused with a short notice or ends the
//   form and reaches the field.
// Keys typed into a text field stay where they are. Lives as long as `screen`.
void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden = false);

// What a scan does while `form` is open over a screen that takes scans. Unless the form says otherwise it
// is refused with defaultScanRefusal().
// The notice says what the cashier is to finish first.
void refuseScansWith(QWidget *form, const QString &notice);
// The scan ends the form as its own button would (`end`), and then reaches the screen's field.
void endFormOnScan(QWidget *form, std::function<void()> end);
// The form shows what a scan adds to (the cart's sheet): the code reaches the screen's field as if the form
// were not there.
void letScansThrough(QWidget *form);
// The form takes typed keys itself (a keypad's amount): they stay in it, as they would in a text field.
void formTakesTyping(QWidget *form);
QString defaultScanRefusal();

} // namespace app
