#pragma once

#include <QString>

// The store's printer preferences on this terminal, by store; the printer settings row of the database
// wins over them where it has a value.
namespace app::PrinterKeys {

inline QString networkAddress(const QString &brandId) { return QStringLiteral("printer_ip_") + brandId; }
inline QString bluetoothAddress(const QString &brandId) { return QStringLiteral("printer_mac_") + brandId; }
inline QString windowsPrinter(const QString &brandId) { return QStringLiteral("printer_windows_name_") + brandId; }
inline QString paperSize(const QString &brandId) { return QStringLiteral("printer_paper_size_") + brandId; }
inline QString feedLines(const QString &brandId) { return QStringLiteral("printer_feed_lines_") + brandId; }
inline QString fontScale(const QString &brandId) { return QStringLiteral("printer_font_scale_") + brandId; }
inline QString receiptCopies(const QString &brandId) { return QStringLiteral("receipt_copies_") + brandId; }

} // namespace app::PrinterKeys
