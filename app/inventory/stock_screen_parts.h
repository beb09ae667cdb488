#pragma once

#include "engine/json.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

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

// Two figures side by side: label over value.
QWidget *summaryCard(const QString &leftLabel, QWidget *leftValue, const QString &rightLabel, QWidget *rightValue);

// The full-width confirm button of the bottom bar, inside its bar.
QWidget *stockBottomBar(QPushButton *button);

// A whole number as typed in the quantity sheets ("+3", "-2", " 4 "); 0 when it does not read.
int parseCount(const QString &text);

} // namespace app
