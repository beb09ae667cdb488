// Printing: the receipt preview, the busy overlay of a print and the printer failure dialog in both modes
// (in the subfolder "printing/"). The printers are a scripted list, the database a folder of its own.
#include "tools/screenshots/shots.h"

#include "app/core/scheduler.h"
#include "app/data/database_helper.h"
#include "app/kit/theme/app_colors.h"
#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/printing/printer_service.h"
#include "app/printing/windows_printer_service.h"
#include "tests/support/test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using shots::Shot;
using shots::kPrintStore;


// A spooler on which every raw print fails, with a fixed list of printers, so the failure dialog
// has the same names to show on any machine.
class DemoSpooler : public app::WindowsPrinterService::Backend {
public:
    bool printRaw(const QString &, const QByteArray &, QString &error) override
    {
        // The bool only tells that the job failed. The reason travels through the reference
        // parameter, so it is set before returning.
        error = QStringLiteral("printer offline");
        return false;
    }
    QStringList installedPrinters() override
    {
        return {QStringLiteral("Microsoft Print to PDF"), QStringLiteral("POS-58 Receipt"), QStringLiteral("Office")};
    }
    std::optional<QString> defaultPrinter() override { return QStringLiteral("Office"); }
};

// The backend and the database folder are process-wide, and shots of other files may have set
// their own. previewPage() therefore calls this for each shot instead of relying on what ran
// before.
void useDemoPrinters()
{
    // Static so that the folder lasts beyond this call. It is removed when the program ends.
    static QTemporaryDir database;
    app::DatabaseHelper::setDatabaseDirectory(database.path());
    app::WindowsPrinterService::setBackend(std::make_shared<DemoSpooler>());
}

// Amounts come both as numbers and as strings (50 and "45.00"), so the preview is drawn from both
// forms. The cash figures belong together: 200 received less the total of 140 leaves 60 in change.
// The text is parsed at run time, so a slip in the JSON throws when the shot is built and not at
// compile time.
Json sampleReceipt()
{
    return Json::parse(R"({
        "receipt_type": "sale", "payment_method": "cash", "brand_name": "ร้านกาแฟบ้านสวน",
        "table_label": "โต๊ะ 4", "order_id": "R-20240315-0042", "cashier": {"full_name": "สมชาย รักงาน"},
        "created_at": "2024-03-15T07:30:00Z",
        "items": [{"product_name": "อเมริกาโน่ร้อน", "qty": 1, "price": 50},
                  {"product_name": "Butter croissant", "qty": 2, "price": "45.00", "discount": 10,
                   "notes": "[อุ่นร้อน] ตัดครึ่ง"}],
        "total_amount": "140.00", "received_amount": 200, "change_amount": 60})");
}

// A page showing the receipt preview as the completed-receipt dialog will.
QWidget *previewPage(int fontScale)
{
    useDemoPrinters();
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, app::theme::AppColors::background);
    page->setPalette(palette);
    auto *row = new QHBoxLayout(page);
    auto *picture = new QLabel;
    // Paper width, feed and scale are given outright. As named locals they stay alive until
    // await() returns, as does the temporary receipt, so the task can refer to them while it is
    // suspended.
    const std::optional<QString> paper = QStringLiteral("58mm");
    const std::optional<int> feed = 2;
    const std::optional<int> scale = fontScale;
    // Runs the event loop until the image is finished, which lets this asynchronous builder be
    // used in a plain build function that has to return a complete page.
    const QImage preview = testing::await(
        app::PrinterService::buildReceiptPreviewImage(sampleReceipt(), kPrintStore, paper, feed, scale));
    // Limits the height to 680 so the receipt fits the 720 pixel window, and does not enlarge:
    // 1000 becomes 680, while 500 stays 500.
    picture->setPixmap(QPixmap::fromImage(preview.scaledToHeight(qMin(preview.height(), 680), Qt::SmoothTransformation)));
    row->addStretch();
    row->addWidget(picture);
    row->addStretch();
    return page;
}

// The lambda captures nothing and makes a new task on each call, so a repeated attempt ends in
// failure just like the first.
app::PrintJob failingJob()
{
    return []() -> QCoro::Task<bool> { co_return false; };
}

// Without a pending result the dialog gets an empty optional, the case of a print that has already
// failed. The Wi-Fi shot passes one.
void openFailureDialog(QWidget *root, std::optional<app::PrintResult> pending = std::nullopt)
{
    app::PrinterFailureDialog::show(kPrintStore, root, failingJob(), QStringLiteral("พิมพ์ใบเสร็จไม่สำเร็จ"), pending);
}

// Called by ShotRegistrar::all() inside main(). In the nested lambdas the outer one runs when the
// shot is built, and appWith() calls the inner one once the application root exists.
QList<Shot> printingShots()
{
    const QString folder = QStringLiteral("printing");
    return {
        {QStringLiteral("receipt_preview"), {1280, 720}, [] { return shots::appWith([] { return previewPage(100); }); },
         {}, 400, folder},
        {QStringLiteral("receipt_preview_150"), {1280, 720},
         [] { return shots::appWith([] { return previewPage(150); }); }, {}, 400, folder},
        {QStringLiteral("print_busy_overlay"), {1280, 720}, [] { return shots::appWith([] { return previewPage(100); }); },
         [](QWidget *root) {
             // A job that outlasts the shot.
             app::PrintLoadingOverlay::runPrint(
                 []() -> QCoro::Task<bool> {
                     // The picture is taken about 400 ms after this step returns, so a job of 60
                     // seconds keeps the overlay up. A job that ended sooner could take the
                     // overlay away before the grab.
                     co_await app::Scheduler::current().sleep(60000);
                     co_return true;
                 },
                 root);
         },
         400, folder},
        {QStringLiteral("printer_failure_usb"), {1280, 720},
         [] { return shots::appWith([] { return previewPage(100); }); }, [](QWidget *root) { openFailureDialog(root); },
         600, folder},
        {QStringLiteral("printer_failure_wifi"), {1280, 720},
         [] { return shots::appWith([] { return previewPage(100); }); },
         [](QWidget *root) {
             // Static because the dialog is still open when this lambda returns; the picture is
             // taken only after that and a further wait.
             static app::PrintResult stillRunning;
             openFailureDialog(root, stillRunning);
             // Gives the dialog time to finish what it does on opening, so that the mode and
             // address set below are not overtaken by it.
             shots::settle(500);
             // If no dialog is found under the root, the shot goes on without the mode change.
             if (auto *dialog = root->findChild<app::PrinterFailureDialog *>()) {
                 // The mode is switched before the address is typed, so the text goes into the
                 // field as Wi-Fi mode leaves it.
                 dialog->setMode(QStringLiteral("wifi"));
                 dialog->addressField()->setText(QStringLiteral("192.168.1.100"));
             }
         },
         600, folder},
        {QStringLiteral("printer_failure_narrow"), {600, 900},
         [] { return shots::appWith([] { return previewPage(100); }); }, [](QWidget *root) { openFailureDialog(root); },
         600, folder},
    };
}

// The constructor's default source location is evaluated here, so this group is sorted under this
// file's name. The object's name must differ from those of the other shot files, which may be
// compiled together with it.
const ::shots::ShotRegistrar printing(printingShots);

} // namespace
