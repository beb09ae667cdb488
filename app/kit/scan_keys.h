#pragma once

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
//   and its Enter then looks the code up.
// Keys typed into a text field, and anything typed while a dialog or drawer is open over the screen, stay
// where they are. Lives as long as `screen`.
void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden = false);

} // namespace app
