// Receipt history, the date-range picker, the tax invoice buyer form and the A4 invoice preview (in the
// subfolder "receipts/"). The history is signed in as the demo owner against the demo back end.
#include "tools/screenshots/shots.h"

#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/kit/thai_date_range_picker_dialog.h"
#include "app/receipts/buyer_tax_info.h"
#include "app/receipts/receipt_history_model.h"
#include "app/receipts/receipt_history_screen.h"
#include "app/receipts/tax_invoice_a4_dialog.h"
#include "app/receipts/tax_invoice_buyer_dialog.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using shots::Shot;
using shots::kDemoStore;

// Signing in runs to its end before the screen is constructed, so the screen starts with a session
// in place.
QWidget *signedInHistory()
{
    shots::signInDemoOwner();
    return shots::appWith([] { return new app::ReceiptHistoryScreen; });
}

// Runs after the page has first settled. click() emits the button's signal straight away, and
// main() then waits the shot's 900 ms again, which gives the newly chosen range time to load. If
// the button is missing, the history is pictured with its initial range.
void showLastSevenDays(QWidget *root)
{
    if (auto *button = root->findChild<QPushButton *>(QStringLiteral("ReceiptHistoryRange_last7days")))
        button->click();
}

// Enough lines to fill an invoice, varied by remainders. For i = 7 that gives the third name,
// quantity 2 and price 45 + 5 * 3 = 60. Only the third line has a discount. No total is stored:
// the lines come to 1160 before that discount of 10.
Json fifteenItemSale()
{
    Json items = Json::array();
    const char *names[] = {"อเมริกาโน่เย็น", "ชาไทยปั่น", "ข้าวกะเพราไก่ไข่ดาว", "ครัวซองต์เนยสด", "น้ำผึ้งมะนาวโซดา"};
    for (int i = 0; i < 15; ++i)
        items.push_back({{"product_name", names[i % 5]}, {"quantity", 1 + i % 2}, {"price", 45 + 5 * (i % 4)},
                         {"discount", i == 2 ? 10 : 0}});
    // The list becomes a JSON object because each entry is a pair that starts with a string. One
    // entry of another shape would turn the whole value into an array.
    return {{"order_id", "c0ffee00-0000-4000-8000-00000000a1b2"},
            {"brand_id", kDemoStore.toStdString()},
            {"brand_name", "บ้านสวนคาเฟ่"},
            {"created_at", "2026-12-14T05:32:00.000Z"},
            {"cashier_name", "สมชาย ใจดี"},
            {"payment_method", "PROMPTPAY"},
            {"vat_rate", 7},
            {"vat_mode", "included"},
            {"items", items}};
}

// A buyer with the fields filled in. It heads the recent buyers of the form and is passed directly
// to the invoice preview, so the two show the same company.
app::BuyerTaxInfo demoBuyer()
{
    app::BuyerTaxInfo buyer;
    buyer.name = QStringLiteral("บริษัท สยาม ฟู๊ด จำกัด");
    buyer.nameEn = QStringLiteral("Siam Food Co., Ltd.");
    buyer.taxId = QStringLiteral("0105561234567");
    buyer.address = QStringLiteral("88 ถนนพระราม 4 แขวงคลองเตย เขตคลองเตย กรุงเทพฯ 10110");
    buyer.phone = QStringLiteral("02-123-4567");
    buyer.email = QStringLiteral("account@siamfood.co.th");
    return buyer;
}

// Called by each invoice shot before its page is built, because main() gives every shot an empty
// preferences file and the brand must be cached there anew.
void storeDemoSettings()
{
    // Invoice numbers go to a database of the tool's own, not the user's.
    static QTemporaryDir database;
    // The same folder serves all the invoice shots of a run, so what one of them stores there is
    // still present for the next.
    app::DatabaseHelper::setDatabaseDirectory(database.path());
    app::PreferencesStore &prefs = app::PreferencesStore::instance();
    // The raw strings are joined into one JSON text, so the comma at the end of a piece belongs to
    // the JSON and has to stay inside its literal. The tax fields are at the top level here.
    prefs.setString(QStringLiteral("cached_brand_settings_") + kDemoStore,
                    QStringLiteral(R"({"name":"บ้านสวนคาเฟ่","name_en":"Baan Suan Cafe","company_name":"บริษัท บ้านสวนคาเฟ่ จำกัด",)"
                                   R"("tax_id":"0105551234567","branch_type":"head_office","phone":"02-123-4567",)"
                                   R"("address":"99/1 ถนนสุขุมวิท แขวงคลองตัน เขตคลองเตย กรุงเทพฯ 10110"})"));
    QList<app::BuyerTaxInfo> recent{demoBuyer()};
    // Holds a name and nothing else, in contrast to the complete company before it. The long name
    // also tests how the list of recent buyers copes with width.
    app::BuyerTaxInfo person;
    person.name = QStringLiteral("คุณวราภรณ์ ศรีสุวรรณ (ร้านดอกไม้หน้าปากซอย)");
    recent << person;
    app::RecentTaxBuyers::save(kDemoStore, recent);
}

QList<Shot> receiptShots()
{
    const QString folder = QStringLiteral("receipts");
    return {
        Shot{QStringLiteral("receipt_history_1280"), {1280, 720}, signedInHistory, showLastSevenDays, 900, folder},
        Shot{QStringLiteral("receipt_history_800"), {800, 720}, signedInHistory, showLastSevenDays, 900, folder},
        Shot{QStringLiteral("date_range_picker"), {1280, 720}, signedInHistory,
             [](QWidget *root) {
                 // Six days back plus today makes seven calendar days: on the 14th the range
                 // starts on the 8th. The dates follow the clock, so this picture changes from day
                 // to day.
                 if (auto *screen = root->findChild<app::ReceiptHistoryScreen *>()) {
                     const QDateTime now = QDateTime::currentDateTime();
                     app::DateTimeRange range{now.addDays(-6), now};
                     // Set before selectCustomRange(), which takes no range as an argument.
                     screen->model()->customRange = range;
                     screen->selectCustomRange();
                 }
             },
             700, folder},
        Shot{QStringLiteral("tax_invoice_buyer_form"), {1280, 720},
             [] {
                 // The settings come first, then an empty page as background. The form itself is
                 // opened in the after step, when the root is already shown and can carry it.
                 storeDemoSettings();
                 return shots::appWith([] { return new QWidget; });
             },
             [](QWidget *root) { app::showTaxInvoiceBuyerForm(root, fifteenItemSale()); }, 700, folder},
        Shot{QStringLiteral("tax_invoice_buyer_form_800x600"), {800, 600},
             [] {
                 storeDemoSettings();
                 return shots::appWith([] { return new QWidget; });
             },
             [](QWidget *root) { app::showTaxInvoiceBuyerForm(root, fifteenItemSale()); }, 700, folder},
        Shot{QStringLiteral("tax_invoice_preview"), {1280, 720},
             [] {
                 // The buyer goes straight to the preview in the after step, without passing
                 // through the form.
                 storeDemoSettings();
                 return shots::appWith([] { return new QWidget; });
             },
             [](QWidget *root) { app::showTaxInvoiceA4(root, kDemoStore, demoBuyer(), fifteenItemSale()); }, 900, folder},
    };
}

// Stores the function and no more. receiptShots() runs later, from ShotRegistrar::all().
const ::shots::ShotRegistrar receiptScreens(receiptShots);

} // namespace
