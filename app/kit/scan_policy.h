#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace app {

class OverlayEntry;

// What a scan does while `form` (a dialog, sheet, drawer or veil) is open over a screen that takes scans.
// Unless the form says otherwise it is refused with defaultScanRefusal(), the form left as it was.
// The notice says what the cashier is to finish first.
void refuseScansWith(QWidget *form, const QString &notice);
// The scan ends the form as its own button would (`end`), and is then looked up; when what is under the form
// would refuse it, the form stays and the scan is refused.
void endFormOnScan(QWidget *form, std::function<void()> end);
// The form shows what a scan adds to (the cart's sheet): the code is looked up as if the form were not there.
void letScansThrough(QWidget *form);

QString defaultScanRefusal();
// Over a menu (a popup, the drawer).
QString menuScanRefusal();
// On a page that takes no scans.
QString pageScanRefusal();

// The rules set on a form, or on a screen that takes scans; a child of it.
class ScanPolicy : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString notice;
    std::function<QString()> refusalNow; // a screen's: what refuses a scan there now, if anything
    std::function<void()> ready;         // a screen's: shows the view that takes the scan
    std::function<void()> end;
    bool through = false;

    // The widget's own rules, made when it has none.
    static ScanPolicy *of(QWidget *widget);
    // The widget's own rules, if any.
    static const ScanPolicy *ownOf(const QWidget *widget);
    // The rules of a form open over a screen, wherever inside it they were set.
    static const ScanPolicy *ofEntry(const OverlayEntry *entry);
    // The notice of `policy`, or `otherwise` when it sets none.
    static QString noticeOf(const ScanPolicy *policy, const QString &otherwise);
};

// The overlay entry (a dialog, sheet, drawer, veil) that `widget` is part of, if any.
OverlayEntry *overlayEntryOf(QWidget *widget);

} // namespace app
