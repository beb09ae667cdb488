#pragma once

#include <QList>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace app {

// On `screen`, `field` is where scans are looked up. It holds the keyboard when it shows (the screen opened,
// or its view came back), when a dialog, sheet or drawer over the screen closes, and after a tap on the
// screen's cards, chips and buttons, which take none from it; a person's keys that reach the screen (or its
// window, with nothing focused) outside a text field are handed to it. A scan on the screen, wherever the
// keyboard is outside a field made for codes, replaces what the field held and is looked up there. With
// `whileHidden` a scan is looked up while another view of the screen hides the field (a review whose scans
// still count); without, a scan then is refused with the screen's own notice (refuseScansWith(screen, …)).
// Lives as long as `screen`.
void takeScansInto(QWidget *screen, QLineEdit *field, bool whileHidden = false);

// `field` is made for codes (a search, a product's barcode or SKU): a scan with the keyboard there replaces
// its text, and the scan's Enter does the field's own look-up (returnPressed), nothing more: it never
// reaches the form around the field.
void typeScansInto(QLineEdit *field);

// While `reason` gives a notice, a scan on `screen` (given to takeScansInto) is refused with it: the screen is
// busy (a payment being stored) or shows another view.
void refuseScansWhile(QWidget *screen, std::function<QString()> reason);

// Before a scan is looked up on `screen`, `show` brings the view whose field takes it (the till's sale view
// in place of its tables).
void showScanView(QWidget *screen, std::function<void()> show);

// A screen that takes scans, as the reader of scans sees it.
class ScanTarget {
public:
    virtual ~ScanTarget() = default;
    // The screen is the current page of `window`, whatever is open over it.
    virtual bool isCurrentPageOf(const QWidget *window) const = 0;
    // A scan at its Enter, the screen being the current page: looked up, or refused in words.
    virtual void takeScan(const QString &code) = 0;
};

// The screens that take scans, as they live now.
QList<ScanTarget *> scanTargets();
// The field where a screen looks its scans up.
bool isScreenScanField(const QWidget *widget);
// A field made for codes (typeScansInto).
bool isCodeField(const QWidget *widget);

} // namespace app
