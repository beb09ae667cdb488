/*
 * Merges the printer settings a caller passes with the stored row into one complete row, reading
 * stored values leniently so that odd types fall back to defaults instead of throwing.
 */
#include "app/data/printer_settings_row.h"

#include <algorithm>

namespace app {

namespace {

// A value that is not a string comes back as its JSON text, so a stored 58 reads as "58".
std::optional<QString> storedText(const Json &stored, const char *key)
{
    if (!stored.is_object() || !stored.contains(key) || stored.at(key).is_null())
        return std::nullopt;
    const Json &value = stored.at(key);
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// The stored value read as text and parsed as a whole number; nothing when it is absent or does not parse.
std::optional<int> storedInt(const Json &stored, const char *key)
{
    if (stored.is_object() && stored.contains(key) && stored.at(key).is_number_integer())
        return static_cast<int>(stored.at(key).get<qint64>());
    const std::optional<QString> text = storedText(stored, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text such as " 3 " gives 3; "2.5" or an empty string fails, and the caller's default
    // applies.
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

Json PrinterSettingsRow::build(const QString &brandId, int copies, const QString &ip, const QString &mac,
                               const std::optional<QString> &windowsPrinter, const std::optional<QString> &paperSize,
                               const std::optional<int> &feedLines, const std::optional<int> &fontScale,
                               const Json &stored, const QDateTime &now)
{
    // A passed name wins even when blank, which clears the stored one; only a missing argument
    // keeps it.
    const QString printer = windowsPrinter ? windowsPrinter->trimmed()
                                           : storedText(stored, "windows_printer_name").value_or(QString());
    const int feed = feedLines ? *feedLines : storedInt(stored, "feed_lines").value_or(2);
    const int scale = fontScale ? *fontScale : storedInt(stored, "font_scale").value_or(100);

    // Here a blank argument counts as not given, unlike the printer name: the stored size comes
    // next, then 58mm.
    QString paper = paperSize ? paperSize->trimmed() : QString();
    if (paper.isEmpty())
        paper = storedText(stored, "paper_size").value_or(QString()).trimmed();
    if (paper.isEmpty())
        paper = QStringLiteral("58mm");

    Json row = Json::object();
    row["brand_id"] = brandId.toStdString();
    row["ip"] = ip.trimmed().toStdString();
    row["mac"] = mac.trimmed().toStdString();
    row["windows_printer_name"] = printer.toStdString();
    // Limited to 1 or 2: 0 gives 1, 5 gives 2.
    row["copies"] = copies > 1 ? 2 : 1;
    row["paper_size"] = paper.toStdString();
    // The limits come after the merge, so stored values obey them too: a scale of 40 becomes 70.
    row["feed_lines"] = std::max(0, feed);
    row["font_scale"] = std::clamp(scale, kMinFontScale, kMaxFontScale);
    row["updated_at"] = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return row;
}

} // namespace app
