#pragma once

#include "app/core/wait_list.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>

class QLineEdit;
class QPushButton;
class QTimer;

namespace app {

class StockTabButton;

// What the two product stock screens share: the tab bar, the code field and the summary card.
struct StockTabs {
    QWidget *bar;
    StockTabButton *scan;
    StockTabButton *review;
};
StockTabs stockTabs(char16_t scanIcon, const QString &scanLabel);

// The code field a USB barcode scanner types into; Enter ends a code.
QLineEdit *scanCodeField(char16_t icon, const QString &hint);

// The codes scanned into `field`, handled one at a time in the order they came. Enter takes its code out of
// the field at once, so the next scan types into an empty field and is not run into the one before, and a
// code scanned while the one before is still looked up or counted waits for it to end: one sheet at a time,
// and no scan lost. `handle` looks a code up and counts it; it reports its own failures.
class ScanQueue : public QObject {
public:
    using Handler = std::function<QCoro::Task<>(QString code)>;
    // A pause between keys this long ends the code being typed: a scanner's keys come far closer together,
    // and a code typed by hand and left in the field holds no sheet back for longer.
    static constexpr int kTypingPauseMs = 500;

    ScanQueue(QLineEdit *field, Handler handle);
    ~ScanQueue() override;

    // The codes scanned that wait for the one being handled.
    int waiting() const { return int(_waiting.size()); }
    // Ends once no code is being typed into the field, at its Enter or when the keys pause. A sheet opened
    // in the middle of a scan would take the rest of its keys: the digits as its count, the Enter as its
    // confirmation.
    QCoro::Task<> untilNoScanIsTyped();

private:
    void take(const QString &code);
    QCoro::Task<> run();
    void typingEnded();

    Handler _handle;
    std::deque<QString> _waiting;
    bool _running = false;
    QTimer *_typing;
    WaitList _typed;
};

// Two figures side by side: label over value.
QWidget *summaryCard(const QString &leftLabel, QWidget *leftValue, const QString &rightLabel, QWidget *rightValue);

// The full-width confirm button of the bottom bar, inside its bar.
QWidget *stockBottomBar(QPushButton *button);

// A whole number as typed in the quantity sheets ("+3", "-2", " 4 "); 0 when it does not read.
int parseCount(const QString &text);

} // namespace app
