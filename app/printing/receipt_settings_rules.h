#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace app {

// What the receipt settings screen loads, saves and previews, without a widget: the printer preference keys
// (each a prefix followed by the brand id) and the store's PrinterSettingsRow, written together.
namespace ReceiptSettingsRules {

struct Values {
    QString address;      // network printer, as typed
    int copies = 1;       // 1 or 2; no control on the screen, written back as loaded
    QString paperSize = QStringLiteral("58mm");
    int feedLines = 2;
    int fontScale = 100;  // preview only, 70..150
    std::optional<QString> windowsPrinter; // never an empty text

    bool operator==(const Values &other) const = default;
};

// A column of the PrinterSettingsRow as an integer when its text parses as one.
std::optional<int> rowInt(const Json &row, const char *column);
// The column, else the integer preference `key`, else `fallback`.
int rowIntOrKey(const Json &row, const char *column, const QString &key, int fallback);
// The column, trimmed, when it is a usable text, else the text preference `key`, trimmed.
QString rowOrKey(const Json &row, const char *column, const QString &key);

// The row wins, then the preference; copies become 1 or 2, feed never below 0, font scale 70..150.
QCoro::Task<Values> loadSavedSettings(QString brandId);
// The saved Windows printer, read again: the row's name, else the preference.
QCoro::Task<QString> savedWindowsPrinter(QString brandId);

// Thrown when a save stops part way; what() tells the user, the keys written before it stay written.
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Writes every key, then the row. A Bluetooth address stored under printer_mac_ is kept as it is.
QCoro::Task<> persistPrinterSettings(QString brandId, Values values);

// The system's printing service as this system names it: "Windows" (winspool) or "CUPS".
QString spoolerName();
// Its printers in a sentence: "เครื่องพิมพ์ Windows" or "เครื่องพิมพ์ของระบบ (CUPS)".
QString systemPrintersText();

struct FeedSpacingOption {
    int lines;
    QString cm;
    QString label;
    bool recommended;
};
const QList<FeedSpacingOption> &feedSpacingOptions();
// The chip's cm text, or lines × 0.35 with one decimal and " ซม." for other values.
QString feedLabel(int feedLines);

struct FontScaleOption {
    int value;
    QString label;
    bool recommended;
};
const QList<FontScaleOption> &fontScaleOptions();

// The sample receipt from product rows (name, price): at most four, filled up to four with "ทดสอบพิมพ์" at
// 50, with the store's details from its cached settings and the sample seller's where they are missing.
Json buildSampleReceipt(const QString &brandId, const QList<Json> &products, const QString &paperSize,
                        const QDateTime &now);

} // namespace ReceiptSettingsRules

} // namespace app
