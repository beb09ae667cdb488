#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace app {

// A barcode scanner is a keyboard: it types a code's keys a few milliseconds apart, then Enter, wherever the
// keyboard is. Every window of the application (popup menus included) knows such keys for a scan as they
// arrive at the window, before any widget, guard or closing form sees them: unless the keyboard is in a text
// field or a form that takes typing (those keys are the field's), a scan's keys reach nothing, and at its
// Enter what the cashier sees then decides, once:
// - a screen that takes scans (takeScansInto) with nothing over it: the code is looked up in its field;
// - a dialog, sheet, drawer or veil over it: the form's rule below, by default refused with a Thai notice
//   and the form left as it was;
// - a popup menu, or a page that takes no scans: refused with a Thai notice.
// Keys at a person's pace go where the keyboard is, a moment late. Keys at a scanner's pace that no Enter
// ends are dropped (typed into a screen's code field, they are left there).

// On `screen`, `field` is where scans are looked up. It holds the keyboard when it shows (the screen opened,
// or its view came back), when a dialog, sheet or drawer over the screen closes, and after a tap on the
// screen's cards, chips and buttons, which take none from it; a person's keys that reach the screen (or its
// window, with nothing focused) outside a text field are handed to it. With `whileHidden` a scan is looked
// up while another view of the screen hides the field (a review whose scans still count); without, a scan
// then is refused with the screen's own notice (refuseScansWith(screen, …)). Lives as long as `screen`.
void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden = false);

// While `reason` gives a notice, a scan on `screen` (given to takeScansInto) is refused with it: the screen is
// busy (a payment being stored) or shows another view.
void refuseScansWhile(QWidget *screen, std::function<QString()> reason);

// Before a scan is looked up on `screen`, `show` brings the view whose field takes it (the till's sale view
// in place of its tables).
void showScanView(QWidget *screen, std::function<void()> show);

// What a scan does while `form` is open over a screen that takes scans. Unless the form says otherwise it
// is refused with defaultScanRefusal().
// The notice says what the cashier is to finish first.
void refuseScansWith(QWidget *form, const QString &notice);
// The scan ends the form as its own button would (`end`), and is then looked up; when what is under the form
// would refuse it, the form stays and the scan is refused.
void endFormOnScan(QWidget *form, std::function<void()> end);
// The form shows what a scan adds to (the cart's sheet): the code is looked up as if the form were not there.
void letScansThrough(QWidget *form);
// The form takes typed keys itself (a keypad's amount): they stay in it, as they would in a text field.
void formTakesTyping(QWidget *form);
QString defaultScanRefusal();
// Over a menu (a popup, the drawer).
QString menuScanRefusal();
// On a page that takes no scans.
QString pageScanRefusal();

} // namespace app
