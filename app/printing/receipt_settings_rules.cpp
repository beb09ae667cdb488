/*
 * Loads, saves and previews the printer settings of one brand, which are kept twice: in a database
 * row and in preference keys made from the brand id. Loading asks the row first, then the
 * preference, then a fixed default, so a brand without a row still gets usable values. Saving
 * writes the preferences, waits for their flush and then writes the row, stopping with a SaveError
 * at the first failure. The remaining code offers the choices and labels for feed and font scale,
 * and builds a sample receipt from product rows and cached store details, with filler for what is
 * missing.
 */
#include "app/printing/receipt_settings_rules.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/store/brand_settings.h"
#include "app/printing/printer_keys.h"
#include "app/data/database_helper.h"
#include "engine/json_decode.h"

#include <algorithm>
#include <climits>

namespace app::ReceiptSettingsRules {

namespace {

PreferencesStore &prefs()
{
    return PreferencesStore::instance();
}

// The sample seller fills in what the store has not told.
const QString kSampleCompany = QStringLiteral("บริษัท ตัวอย่างร้านอาหาร จำกัด");
const QString kSampleTaxId = QStringLiteral("0105561000001");
const QString kSampleAddress = QStringLiteral("99 ถนนสุขุมวิท แขวงคลองเตย เขตคลองเตย กรุงเทพฯ 10110");
const QString kSamplePhone = QStringLiteral("02-123-4567");
const QString kFillerName = QStringLiteral("ทดสอบพิมพ์");

// The first member present (not null) as trimmed text, or none.
std::optional<QString> firstText(std::initializer_list<std::pair<const Json *, const char *>> sources)
{
    for (const auto &[object, key] : sources) {
        const Json &value = jsonMember(*object, key);
        // Only null moves the search on. A member that is present but empty ends it with an empty
        // text, so a caller's value_or fallback is not used then; callers that need a filled text
        // test isEmpty() themselves.
        if (!value.is_null())
            return jsonText(value).trimmed();
    }
    return std::nullopt;
}

// Turns a setter's false into a SaveError that names the failed part, which ends
// persistPrinterSettings before its later writes.
void write(bool ok, const char *what)
{
    if (!ok)
        throw SaveError(std::string("บันทึกการตั้งค่าไม่สำเร็จ (") + what + ")");
}

} // namespace

std::optional<int> rowInt(const Json &row, const char *column)
{
    bool ok = false;
    // The whole text must be an integer that fits an int: " 12 " gives 12, while "2.5", an empty
    // text or 3000000000 gives none, and the caller falls back to the preference.
    const int value = jsonText(row, column).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString rowOrKey(const Json &row, const char *column, const QString &key)
{
    const QString fromRow = jsonText(row, column).trimmed();
    if (!fromRow.isEmpty())
        return fromRow;
    return prefs().getString(key).value_or(QString()).trimmed();
}

int rowIntOrKey(const Json &row, const char *column, const QString &key, int fallback)
{
    if (const std::optional<int> value = rowInt(row, column))
        return *value;
    const std::optional<qint64> stored = prefs().getInt(key);
    // Limits the 64-bit preference before it is narrowed: 3000000000 becomes 2147483647 and not a
    // wrapped negative number, which the callers' own limits would then pull to the wrong end.
    return stored ? int(std::clamp<qint64>(*stored, INT_MIN, INT_MAX)) : fallback;
}

QCoro::Task<Values> loadSavedSettings(QString brandId)
{
    const Json row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
    Values v;
    const QString rowAddress = jsonText(row, "ip").trimmed();
    v.address = !rowAddress.isEmpty() ? rowAddress
                                      : prefs().getString(PrinterKeys::networkAddress(brandId)).value_or(QString());
    // Anything above 1 counts as 2 and anything else as 1, so a stored 5 loads as 2 and a stored 0
    // as 1.
    v.copies = rowIntOrKey(row, "copies", PrinterKeys::receiptCopies(brandId), 1) > 1 ? 2 : 1;
    const QString rowPaper = jsonText(row, "paper_size").trimmed();
    v.paperSize = !rowPaper.isEmpty()
                      ? rowPaper
                      : prefs().getString(PrinterKeys::paperSize(brandId)).value_or(QStringLiteral("58mm"));
    v.feedLines = qMax(0, rowIntOrKey(row, "feed_lines", PrinterKeys::feedLines(brandId), 2));
    // The range is wider than the choices offered, which run from 80 to 120: a saved 70 or 150 is
    // kept, though it matches none of them.
    v.fontScale =
        std::clamp(rowIntOrKey(row, "font_scale", PrinterKeys::fontScale(brandId), 100), 70, 150);
    const QString rowPrinter = jsonText(row, "windows_printer_name").trimmed();
    const QString printer =
        !rowPrinter.isEmpty() ? rowPrinter
                              : prefs().getString(PrinterKeys::windowsPrinter(brandId)).value_or(QString());
    // Stays unset when neither place has a name, so that a later save leaves the stored preference
    // alone and does not overwrite it with an empty text.
    if (!printer.isEmpty())
        v.windowsPrinter = printer;
    co_return v;
}

QCoro::Task<QString> savedWindowsPrinter(QString brandId)
{
    const Json row = co_await DatabaseHelper::instance().getPrinterSettings(brandId);
    const QString rowPrinter = jsonText(row, "windows_printer_name").trimmed();
    co_return !rowPrinter.isEmpty()
        ? rowPrinter
        : prefs().getString(PrinterKeys::windowsPrinter(brandId)).value_or(QString());
}

QCoro::Task<> persistPrinterSettings(QString brandId, Values v)
{
    const QString mac = prefs().getString(PrinterKeys::bluetoothAddress(brandId)).value_or(QString());
    const QString address = v.address.trimmed();
    // An empty address has to be written too. Loading falls back from an empty column to the
    // preference, so an old address left here would come back although the row had been cleared.
    write(prefs().setString(PrinterKeys::networkAddress(brandId), address), "printer_ip");
    write(prefs().setInt(PrinterKeys::receiptCopies(brandId), v.copies), "receipt_copies");
    write(prefs().setString(PrinterKeys::paperSize(brandId), v.paperSize), "paper_size");
    write(prefs().setInt(PrinterKeys::feedLines(brandId), v.feedLines), "feed_lines");
    write(prefs().setInt(PrinterKeys::fontScale(brandId), v.fontScale), "font_scale");
    if (!mac.isEmpty())
        write(prefs().setString(PrinterKeys::bluetoothAddress(brandId), mac), "printer_mac");
    if (v.windowsPrinter)
        write(prefs().setString(PrinterKeys::windowsPrinter(brandId), *v.windowsPrinter), "windows_name");
    // The setters have only accepted the values so far; the row waits until the flush has reported
    // success.
    write(co_await prefs().flushed(), "preferences");
    try {
        co_await DatabaseHelper::instance().savePrinterSettings(brandId, v.copies, address, mac, v.windowsPrinter,
                                                                v.paperSize, v.feedLines, v.fontScale);
    } catch (const std::exception &error) {
        // Database errors become a SaveError as well, so callers can tell a failed save from a
        // failed print by its type.
        throw SaveError(std::string("บันทึกการตั้งค่าไม่สำเร็จ: ") + error.what());
    }
}

QString spoolerName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    return QStringLiteral("CUPS");
#endif
}

QString systemPrintersText()
{
#ifdef Q_OS_WIN
    return QStringLiteral("เครื่องพิมพ์ Windows");
#else
    return QStringLiteral("เครื่องพิมพ์ของระบบ (") + spoolerName() + QLatin1Char(')');
#endif
}

const QList<FeedSpacingOption> &feedSpacingOptions()
{
    // The order matters: the settings screen makes one chip per entry and later matches chip and
    // entry by index.
    static const QList<FeedSpacingOption> options{
        {0, QStringLiteral("0 ซม."), QStringLiteral("ไม่เว้น"), false},
        {3, QStringLiteral("1 ซม."), QStringLiteral("สั้น"), false},
        {6, QStringLiteral("2 ซม."), QStringLiteral("พอดีฉีก"), true},
        {10, QStringLiteral("3.5 ซม."), QStringLiteral("ปานกลาง"), false},
        {14, QStringLiteral("5 ซม."), QStringLiteral("ยาว"), false},
        {20, QStringLiteral("7 ซม."), QStringLiteral("ยาวพิเศษ"), false},
    };
    return options;
}

QString feedLabel(int feedLines)
{
    for (const FeedSpacingOption &option : feedSpacingOptions())
        if (option.lines == feedLines)
            return option.cm;
    // A feed outside the list is calculated, so 2 lines give "0.7 ซม."; a listed one keeps its
    // rounded text, so 6 lines read "2 ซม." and not 2.1.
    return QString::number(feedLines * 0.35, 'f', 1) + QStringLiteral(" ซม.");
}

const QList<FontScaleOption> &fontScaleOptions()
{
    static const QList<FontScaleOption> options{
        {80, QStringLiteral("กะทัดรัดพิเศษ"), false}, {90, QStringLiteral("กะทัดรัด"), false},
        {100, QStringLiteral("มาตรฐาน"), true},       {110, QStringLiteral("ตัวโต"), false},
        {120, QStringLiteral("ใหญ่พิเศษ"), false},
    };
    return options;
}

Json buildSampleReceipt(const QString &brandId, const QList<Json> &products, const QString &paperSize,
                        const QDateTime &now)
{
    Json items = Json::array();
    double sum = 0;
    for (const Json &row : products) {
        if (items.size() >= 4)
            break;
        QString name = jsonText(row, "name").trimmed();
        if (name.isEmpty())
            name = kFillerName;
        const Json &priceValue = jsonMember(row, "price");
        double price = priceValue.is_number() ? priceValue.get<double>() : 50.0;
        // Written as a negated test so that a NaN is replaced as well as zero and negative prices.
        if (!(price > 0))
            price = 50.0;
        items.push_back({{"product_name", name.toStdString()}, {"quantity", 1}, {"price", price}, {"total_price", price}});
        sum += price;
    }
    // Two products at 60 and 0 give lines of 60 and 50, then two fillers of 50 each, for a sum of
    // 210.
    while (items.size() < 4) {
        items.push_back({{"product_name", kFillerName.toStdString()}, {"quantity", 1}, {"price", 50.0}, {"total_price", 50.0}});
        sum += 50.0;
    }

    const std::string cachedText =
        prefs().getString(BrandSettings::cacheKey(brandId)).value_or(QString()).toStdString();
    Json store = jsondecode::decodeOrDiscarded(cachedText);
    // Absent, unreadable or non-object cached text leaves an empty object, so the lookups below
    // find nothing and take their fallbacks.
    const bool haveStore = store.is_object();
    if (!haveStore)
        store = Json::object();
    const Json config = jsonMember(store, "config").is_object() ? store["config"] : Json::object();

    QString name = firstText({{&store, "name"}, {&store, "brand_name"}, {&store, "store_name"}}).value_or(QString());
    if (!haveStore || name.isEmpty())
        name = QStringLiteral("POS Plattera");
    const QString taxId =
        firstText({{&config, "tax_id"}, {&store, "tax_id"}})
            .value_or(prefs().getString(BrandSettings::taxIdKey(brandId)).value_or(QString()).trimmed());
    const QString company = firstText({{&config, "company_name"}, {&store, "company_name"}}).value_or(QString());
    const QString branchType = firstText({{&config, "branch_type"}, {&store, "branch_type"}}).value_or(QStringLiteral("head_office"));
    const bool headOffice = branchType.isEmpty() || branchType == QLatin1String("head_office") || branchType == QLatin1String("head");
    // The default number follows the branch type: 00000 for a head office, 00001 for a branch. A
    // number that is present but empty is printed as 00000 further down.
    const QString branchNumber = firstText({{&config, "branch_number"}, {&store, "branch_number"}})
                                     .value_or(headOffice ? QStringLiteral("00000") : QStringLiteral("00001"));
    // Address and phone ask the store before its config, the reverse of the tax and company
    // details above.
    const QString address =
        firstText({{&store, "address"}, {&config, "address"}})
            .value_or(prefs().getString(BrandSettings::addressKey(brandId)).value_or(QString()).trimmed());
    const QString phone = firstText({{&store, "phone"}, {&config, "phone"}}).value_or(QString());

    // With a known tax id the store's own name stands in for a missing company, so that the sample
    // company is not printed beside a real tax id.
    const QString printedCompany = !company.isEmpty() ? company : (!taxId.isEmpty() ? name : kSampleCompany);
    Json sample = Json::object();
    sample["brand_id"] = brandId.toStdString();
    sample["brand_name"] = name.toStdString();
    sample["company_name"] = printedCompany.toStdString();
    sample["tax_id"] = (taxId.isEmpty() ? kSampleTaxId : taxId).toStdString();
    sample["branch_type"] = headOffice ? "head_office" : "branch";
    sample["branch_number"] = (branchNumber.isEmpty() ? QStringLiteral("00000") : branchNumber).toStdString();
    sample["address"] = (address.isEmpty() ? kSampleAddress : address).toStdString();
    sample["phone"] = (phone.isEmpty() ? kSamplePhone : phone).toStdString();
    sample["table_label"] = "โต๊ะทดสอบ";
    sample["receipt_type"] = "receipt";
    sample["order_id"] = "INV-2026-0001";
    sample["payment_method"] = "เงินสด";
    sample["items"] = items;
    sample["subtotal"] = sum;
    // Received equals the total, which is why the change below is fixed at zero.
    sample["total_amount"] = sum;
    sample["received_amount"] = sum;
    sample["change_amount"] = 0.0;
    sample["cashier_name"] = "พนักงานทดสอบ";
    sample["paper_size"] = paperSize.toStdString();
    sample["created_at"] = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
    return sample;
}

} // namespace app::ReceiptSettingsRules
