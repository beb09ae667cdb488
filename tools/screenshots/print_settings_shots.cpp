// Receipt settings (at 1280 and 800 wide, and its preview at two font scales), a printed PromptPay payment
// request and a table-QR slip as the printer's dots (in the subfolder "printing/").
#include "tools/screenshots/shots.h"

#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/kit/theme/app_colors.h"
#include "app/printing/printer_service.h"
#include "app/printing/receipt_settings_screen.h"
#include "app/printing/windows_printer_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using shots::Shot;
using shots::kPrintStore;


// Stands in for the Windows spooler. Raw prints report success with nothing sent and the error
// text left untouched, and the printer names are fixed, so the settings page looks alike on any
// machine.
class SettingsSpooler : public app::WindowsPrinterService::Backend {
public:
    bool printRaw(const QString &, const QByteArray &, QString &) override { return true; }
    QStringList installedPrinters() override
    {
        return {QStringLiteral("Microsoft Print to PDF"), QStringLiteral("POS-80 Receipt"), QStringLiteral("Office")};
    }
    // Must be one of the names in installedPrinters(). It is deliberately kept apart from the
    // receipt printer's name in that list, so the default and the receipt printer are two
    // different entries.
    std::optional<QString> defaultPrinter() override { return QStringLiteral("Office"); }
};

// Sets process-wide state, so it has to run before the screen or the image is built. The cached
// brand must be written again for each shot, because main() points the preferences at a new file
// before calling a build function.
void useDemoStore()
{
    // QTemporaryDir deletes its folder when destroyed. Being static, it outlives this call and is
    // shared by the shots that come through here.
    static QTemporaryDir database;
    app::DatabaseHelper::setDatabaseDirectory(database.path());
    app::WindowsPrinterService::setBackend(std::make_shared<SettingsSpooler>());
    // The store id is part of the key, so it must be the same id that is handed to the screen and
    // to the image builder. The tax fields sit one level down here, under "config".
    app::PreferencesStore::instance().setString(
        QStringLiteral("cached_brand_settings_") + kPrintStore,
        QStringLiteral("{\"name\":\"ร้านกาแฟบ้านสวน\",\"address\":\"99/9 ถนนนิมมานเหมินท์ เชียงใหม่\",\"phone\":\"053-123456\","
                       "\"config\":{\"tax_id\":\"0105561234567\",\"company_name\":\"บริษัท บ้านสวน คอฟฟี่ จำกัด\"}}"));
}

// The store is prepared first because appWith() constructs the screen at once, and the constructor
// should already find the cached brand and the printer list.
QWidget *settingsPage()
{
    useDemoStore();
    return shots::appWith([] { return new app::ReceiptSettingsScreen(kPrintStore); });
}

// Scrolls the page so the preview card is in view and sets the preview's font scale.
void showPreview(QWidget *root, int fontScale)
{
    // findChild() searches the whole tree and gives null when there is no such screen. The picture
    // is then taken of the page as it stands.
    auto *screen = root->findChild<app::ReceiptSettingsScreen *>();
    if (!screen)
        return;
    screen->setFontScale(fontScale);
    // The new font scale can change the preview's height, so events run for 2.5 seconds before any
    // position is measured. Measured earlier, the scroll offset could belong to the old layout.
    shots::settle(2500);
    // Mapping to the scroll area's content widget gives a y that does not depend on the current
    // scroll position. A badge at y 900 scrolls to 888, leaving 12 pixels above it, and the scroll
    // bar clamps values beyond its range.
    if (auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("ReceiptSettingsScroll")))
        if (QWidget *paper = screen->findChild<QWidget *>(QStringLiteral("ReceiptSettingsFontBadge")))
            scroll->verticalScrollBar()->setValue(paper->mapTo(scroll->widget(), QPoint(0, 0)).y() - 12);
    shots::settle(300);
}

// The printer's dots on a grey ground, as they come out of the printer.
QWidget *dotsPage(const QImage &dots)
{
    // Returned without a parent, as main() owns the widget it grabs. The layout makes the label a
    // child of the page, so both go together.
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, app::theme::AppColors::background);
    page->setPalette(palette);
    auto *row = new QHBoxLayout(page);
    auto *picture = new QLabel;
    // Taller images are reduced to 700 pixels with their proportions kept: 576 x 1400 becomes 288
    // x 700. Shorter ones stay at one pixel per printer dot.
    picture->setPixmap(QPixmap::fromImage(dots.height() > 700 ? dots.scaledToHeight(700) : dots));
    row->addStretch();
    row->addWidget(picture);
    row->addStretch();
    return page;
}

// The amounts have to agree by hand: the lines' total_price values, 130 and 90, add up to the 220
// used in the QR data, the payable amount and the total.
QWidget *paymentRequestPage()
{
    useDemoStore();
    Json bill = Json::object();
    bill["brand_name"] = "ร้านกาแฟบ้านสวน";
    bill["table_label"] = "โต๊ะ 4";
    bill["items"] = Json::array({Json{{"product_name", "ลาเต้เย็น"}, {"quantity", 2}, {"total_price", 130}},
                                 Json{{"product_name", "ครัวซองต์เนยสด"}, {"quantity", 1}, {"total_price", 90}}});
    bill["receipt_type"] = "payment_request";
    bill["payment_method"] = "PROMPTPAY";
    // Written with dashes here, while the QR data below is made from the same ten digits without
    // them. Change both together.
    bill["promptpay_id"] = "081-234-5678";
    bill["promptpay_qr_data"] =
        app::PrinterService::_generatePromptPayQrData(QStringLiteral("0812345678"), 220).toStdString();
    bill["payable_amount"] = 220.0;
    bill["total_amount"] = 220.0;
    // Comes before the image is built, since the text is drawn into the image during that call and
    // fonts loaded later would not alter it.
    app::PrinterService::ensurePrintFonts();
    return dotsPage(app::PrinterService::_buildOrderImage(bill, kPrintStore, 1, std::nullopt, 0, false, false, false));
}

// The link, the shop's name and the table label are passed in as arguments, so useDemoStore() is
// not called here.
QWidget *tableQrPage()
{
    app::PrinterService::ensurePrintFonts();
    return dotsPage(app::PrinterService::_buildQrImage(QStringLiteral("https://order.plattera.test/s/demo?table=tok-4"),
                                                       QStringLiteral("ร้านกาแฟบ้านสวน"), true, QStringLiteral("โต๊ะ 4")));
}

// A kitchen ticket whose allergy note, written without spaces, is three rows long.
QWidget *kitchenTicketPage()
{
    Json ticket = Json::object();
    ticket["is_kitchen_ticket"] = true;
    ticket["order_id"] = "ORD-0042";
    // useDemoStore() is not called for this shot and its preferences file is new, so the ticket
    // carries the shop's name itself.
    ticket["brand_name"] = "ร้านกาแฟบ้านสวน";
    ticket["table_label"] = "โต๊ะ 4";
    ticket["items"] = Json::array(
        {Json{{"product_name", "ผัดไทยกุ้งสด"}, {"quantity", 2},
              {"note", QStringLiteral("แพ้ถั่วลิสงห้ามใส่ถั่วทุกชนิดและไม่ใส่น้ำมันถั่วในกระทะแยกอุปกรณ์ทำครัวให้สะอาด")
                           .toStdString()}}});
    app::PrinterService::ensurePrintFonts();
    return dotsPage(app::PrinterService::_buildOrderImage(ticket, kPrintStore, 1, std::nullopt, 0, false, true, false));
}

// Constructed before main(), when no QApplication exists yet, so it may only store the function.
// Widgets are made later, when main() calls each shot's build function. The settle time is spent
// twice if a shot has an after step: a font preview takes 3000 ms, then 2500 and 300 in
// showPreview(), then 3000 again, about 8.8 seconds.
const shots::ShotRegistrar printSettingsShots([] {
    const QString folder = QStringLiteral("printing");
    return QList<Shot>{
        {QStringLiteral("receipt_settings_1280"), QSize(1280, 720), settingsPage, {}, 3000, folder},
        {QStringLiteral("receipt_settings_800"), QSize(800, 720), settingsPage, {}, 3000, folder},
        {QStringLiteral("receipt_settings_preview_font80"), QSize(1280, 720), settingsPage,
         [](QWidget *root) { showPreview(root, 80); }, 3000, folder},
        {QStringLiteral("receipt_settings_preview_font120"), QSize(1280, 720), settingsPage,
         [](QWidget *root) { showPreview(root, 120); }, 3000, folder},
        {QStringLiteral("printed_payment_request"), QSize(600, 720), paymentRequestPage, {}, 300, folder},
        {QStringLiteral("printed_table_qr"), QSize(700, 520), tableQrPage, {}, 300, folder},
        {QStringLiteral("printed_kitchen_ticket_thai_note"), QSize(600, 520), kitchenTicketPage, {}, 300, folder},
    };
});

} // namespace
