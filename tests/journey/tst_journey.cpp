// The application as a cashier runs it: the shipped programs on an X server, driven by input events.
// Each journey starts its own X server, back end, printer and application (the full ones a key store
// too, as a shop's till has), so each passes alone.

#include "tests/journey/journey_rig.h"
#include "tests/journey/touch_steps.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>

#include <sqlite3.h>

using journey::Failure;
using journey::Rig;

namespace {

constexpr auto kOwnerEmail = "owner@plattera.test";
constexpr auto kOwnerPassword = "plattera1234";

// A receipt picture is a real picture: wide as a roll, longer than a few lines, with ink on it.
void expectReceiptPicture(const QString &path)
{
    QImage picture(path);
    if (picture.isNull())
        throw Failure(("the printed job's picture cannot be read: " + path).toStdString());
    int dark = 0;
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            dark += grey.constScanLine(y)[x] < 128;
    if (grey.width() < 300 || grey.height() < 200 || dark < 2000)
        throw Failure(QStringLiteral("the printed picture %1 is %2x%3 with %4 dark dots: no receipt")
                          .arg(path)
                          .arg(grey.width())
                          .arg(grey.height())
                          .arg(dark)
                          .toStdString());
}

// The jobs at the printer must be exactly `count`, now and a moment later (a second copy comes late).
void expectJobs(Rig &rig, int count)
{
    rig.waitForJobs(count);
    QElapsedTimer settle;
    settle.start();
    rig.waitUntil(QStringLiteral("the printer to stay quiet"), [&] { return settle.elapsed() > 2500; });
    if (rig.printJobs() != count)
        throw Failure(QStringLiteral("%1 print jobs where %2 were expected").arg(rig.printJobs()).arg(count).toStdString());
    for (const QString &picture : rig.jobPictures())
        expectReceiptPicture(picture);
}

// The sales screen is shown with its grid, and it is the only till: a till built a second time would poll
// and listen beside the first one, each with a cart of its own. A till left on its tables tab is the same
// till: back to selling.
void waitForTheTill(Rig &rig)
{
    rig.waitForRoute(QStringLiteral("/pos"));
    rig.waitUntil(QStringLiteral("the till's grid or tables"), [&] {
        return !rig.widgets(QStringLiteral("ProductGridView")).empty() || !rig.widgets(QStringLiteral("TableList")).empty();
    });
    if (rig.widgets(QStringLiteral("ProductGridView")).empty())
        rig.clickWidget(QStringLiteral("PosSellTab"));
    rig.waitForWidget(QStringLiteral("ProductGridView"));
    const Json stack = rig.state().value("stack", Json::array());
    const auto tills = std::count(stack.begin(), stack.end(), Json("/pos"));
    if (tills != 1)
        throw Failure(QStringLiteral("%1 tills in the page stack %2").arg(tills).arg(QString::fromStdString(stack.dump())).toStdString());
}

// Back to the sales screen through a page's menu control, as a page opened from the drawer goes.
void tillFromMenu(Rig &rig, const QString &menuButton)
{
    rig.clickWidget(menuButton);
    rig.clickWidget(QStringLiteral("DrawerEntry_pos"));
    waitForTheTill(rig);
}

void firstStart(Rig &rig)
{
    rig.step(QStringLiteral("first start"), [&] {
        rig.startServer();
        rig.startPrinter();
        rig.startApp();
        rig.waitForWidget(QStringLiteral("EmailField"));
        rig.expectPainted(QStringLiteral("login page"));
    });
}

void signIn(Rig &rig)
{
    rig.step(QStringLiteral("sign in"), [&] {
        // As a quick typist signs in: the e-mail, Tab at once, the password and Enter at once.
        rig.focusField(QStringLiteral("EmailField"));
        rig.typeQuickly(QString::fromLatin1(kOwnerEmail) + QLatin1Char('\t') + QString::fromLatin1(kOwnerPassword)
                        + QLatin1Char('\n'));
        waitForTheTill(rig);
        rig.expectPainted(QStringLiteral("sales screen"));
    });
}

// Opens a screen from the drawer, as the menu button shows it.
void openFromDrawer(Rig &rig, const QString &entry, const QString &route)
{
    rig.clickWidget(QStringLiteral("PosMenuButton"));
    rig.scrollToWidget(QStringLiteral("DrawerEntry_") + entry, QStringLiteral("DrawerEntries"));
    rig.clickWidget(QStringLiteral("DrawerEntry_") + entry);
    rig.waitForRoute(route);
}

// The receipt printer is the stand-in, chosen in the receipt settings as a network printer.
void choosePrinter(Rig &rig)
{
    rig.step(QStringLiteral("choose the printer"), [&] {
        openFromDrawer(rig, QStringLiteral("receipt_settings"), QStringLiteral("/receipt_settings"));
        rig.clickWidget(QStringLiteral("ReceiptSettingsWifiStatus"));
        rig.scrollToWidget(QStringLiteral("ReceiptSettingsIp"), QStringLiteral("ReceiptSettingsScroll"));
        rig.focusField(QStringLiteral("ReceiptSettingsIp"));
        rig.type(QStringLiteral("127.0.0.1"));
        rig.expectPainted(QStringLiteral("receipt settings"));
        rig.clickWidget(QStringLiteral("ReceiptSettingsHeaderSave"));
        tillFromMenu(rig, QStringLiteral("KelvaroPageHeaderIcon"));
    });
}

// Every page pushed from the store settings goes back with Escape, and so does the settings page itself.
void settingsPagesGoBack(Rig &rig)
{
    rig.step(QStringLiteral("settings pages go back with Escape"), [&] {
        openFromDrawer(rig, QStringLiteral("settings"), QStringLiteral("/settings"));
        rig.waitForWidget(QStringLiteral("StoreQuickStaff"));
        rig.expectPainted(QStringLiteral("store settings"));
        for (const QString &page : {QStringLiteral("StoreQuickStaff"), QStringLiteral("StoreQuickCheckout"),
                                   QStringLiteral("StoreQuickReceipt")}) {
            rig.clickWidget(page);
            rig.waitGone(page);
            rig.expectPainted(page + QStringLiteral("'s page"));
            if (page == QLatin1String("StoreQuickCheckout")) {
                // The rig's terminal has no audio output: the sound's preview says so instead of staying silent.
                rig.scrollToWidget(QStringLiteral("PreviewCurrentSound"), QStringLiteral("PosOptionsCards"));
                rig.clickWidget(QStringLiteral("PreviewCurrentSound"));
                rig.waitForWidget(QStringLiteral("AppToast"), QStringLiteral("เล่นเสียงไม่ได้ เครื่องนี้ไม่มีอุปกรณ์เสียง หรือยังไม่ได้ต่อลำโพง"));
            }
            rig.pressKey("Escape");
            rig.waitForWidget(page);
        }
        rig.pressKey("Escape");
        waitForTheTill(rig);
    });
}

// The receive-ingredient sheet, opened from the inventory, is drawn on the display; Escape closes it and
// goes back to the hub, whose menu leads to the till.
void receiveIngredientSheet(Rig &rig)
{
    rig.step(QStringLiteral("the receive-ingredient sheet"), [&] {
        openFromDrawer(rig, QStringLiteral("inventory"), QStringLiteral("/inventory"));
        rig.clickWidget(QStringLiteral("InventoryIngredientsTile"));
        rig.clickWidget(QString(), QStringLiteral("รับวัตถุดิบเข้า"));
        rig.waitForWidget(QStringLiteral("ReceiveAdd"));
        rig.clickWidget(QStringLiteral("ReceiveAdd"));
        rig.waitForDialog(QStringLiteral("ReceiveItemForm"));
        rig.expectPainted(QStringLiteral("receive-ingredient sheet"));
        rig.pressKey("Escape");
        rig.waitForDialogGone(QStringLiteral("ReceiveItemForm"));
        rig.pressKey("Escape");
        rig.waitForWidget(QStringLiteral("InventoryIngredientsTile"));
        tillFromMenu(rig, QStringLiteral("InventoryMenuButton"));
    });
}

// On a narrow window the cart is a sheet opened from the bar at the bottom.
void showCart(Rig &rig)
{
    if (rig.widgets(QStringLiteral("MobileBottomCart")).empty() || rig.topDialog() == QLatin1String("MobileCartSheet"))
        return;
    rig.clickWidget(QStringLiteral("MobileBottomCart"));
    rig.waitForDialog(QStringLiteral("MobileCartSheet"));
    rig.expectPainted(QStringLiteral("cart sheet"));
}

void hideCart(Rig &rig)
{
    if (rig.topDialog() != QLatin1String("MobileCartSheet"))
        return;
    rig.clickWidget(QStringLiteral("MobileCartClose"));
    rig.waitForDialogGone(QStringLiteral("MobileCartSheet"));
}

// The cart's lines as the cashier reads them: each line's name, quantity and total.
QStringList cartLines(Rig &rig)
{
    showCart(rig);
    rig.waitForWidget(QStringLiteral("CartItemRow_0"));
    QStringList lines;
    for (const char *part : {"CartRowName", "CartRowQuantity", "CartRowAmount"})
        for (const Json &widget : rig.widgets(QLatin1String(part)))
            lines << QString::fromStdString(widget.value("text", std::string()));
    hideCart(rig);
    return lines;
}

// A walk-in cart of one product, read back: the line must name the product.
QStringList addToCart(Rig &rig, const QString &product)
{
    rig.clickCell(product);
    const QStringList lines = cartLines(rig);
    if (lines.size() != 3 || !lines.first().contains(product))
        throw Failure(QStringLiteral("the cart reads %1 after adding %2").arg(lines.join(QLatin1String(" | ")), product).toStdString());
    return lines;
}

// The cart must read as it did: the same lines, names, quantities and totals.
void expectCart(Rig &rig, const QStringList &lines)
{
    const QStringList now = cartLines(rig);
    if (now != lines)
        throw Failure(QStringLiteral("the cart reads %1 where it read %2")
                          .arg(now.join(QLatin1String(" | ")), lines.join(QLatin1String(" | ")))
                          .toStdString());
}

// A scanner's code typed as keys, with no click into the barcode field first: the cart then holds
// `expected` (each product's name and quantity, in the cart's order), each scan counted once. The cart as
// read.
QStringList scanWithNoClick(Rig &rig, const QString &code, const QList<std::pair<QString, int>> &expected)
{
    rig.scan(code);
    QStringList lines;
    QStringList wanted;
    for (const auto &[name, quantity] : expected)
        wanted << QStringLiteral("%1 x%2").arg(name).arg(quantity);
    QStringList read;
    rig.waitUntil(QStringLiteral("the cart to read %1").arg(wanted.join(QLatin1String(", "))), [&] {
        lines = cartLines(rig);
        const qsizetype rows = lines.size() / 3;
        read.clear();
        for (qsizetype row = 0; row < rows; ++row)
            read << QStringLiteral("%1 x%2").arg(lines[row], QString(lines[rows + row]).remove(QRegularExpression(QStringLiteral("\\D"))));
        return read == wanted;
    });
    return lines;
}

// The dialog `name` is on top and stays there a moment (a second click that closes it comes at once).
void expectDialogStays(Rig &rig, const QString &name)
{
    rig.waitForDialog(name);
    QElapsedTimer settle;
    settle.start();
    rig.waitUntil(QStringLiteral("dialog %1 to stay open").arg(name), [&] {
        if (rig.topDialog() != name)
            throw Failure(QStringLiteral("dialog %1 closed; on top: '%2'").arg(name, rig.topDialog()).toStdString());
        return settle.elapsed() > 1000;
    });
}

// Paid cash with change; `hurried`: the pay button and the confirm each double-clicked, which opens the
// cash dialog once and makes one sale, each dialog left open.
// A scanner's code typed as keys over the dialog `name`: it presses nothing there, and a notice says what to
// finish first.
void scanRefusedOver(Rig &rig, const QString &name, const QString &code, unsigned long enterAfterMs = 5)
{
    rig.scan(code, enterAfterMs);
    rig.waitUntil(QStringLiteral("the notice that the scan waits for %1").arg(name), [&] {
        for (const Json &entry : rig.state().value("modals", Json::array()))
            if (QString::fromStdString(entry.value("message", std::string())).endsWith(QStringLiteral("แล้วจึงสแกนสินค้า")))
                return true;
        return false;
    });
    expectDialogStays(rig, name);
}

// The stock receipt's quantity: a scan over it, its Enter 0.15 s or 0.3 s late, confirms nothing and the
// count stays; a tap into the field selects the count, so 4 typed is 4, and "ตกลง" takes it.
void stockReceiptQuantity(Rig &rig)
{
    rig.step(QStringLiteral("the stock receipt's quantity: late scans confirm nothing, a tap and 4 count 4"), [&] {
        openFromDrawer(rig, QStringLiteral("inventory"), QStringLiteral("/inventory"));
        rig.clickWidget(QStringLiteral("InventoryProductsTile"));
        rig.clickWidget(QString(), QStringLiteral("รับสินค้าเข้าสต็อก (Scan QR)"));
        rig.waitForWidget(QStringLiteral("ScanField"));
        rig.scan(QStringLiteral("SKU-010"));
        rig.waitForDialog(QStringLiteral("ReceiveQuantityDialog"));
        for (const unsigned long late : {150ul, 300ul}) {
            scanRefusedOver(rig, QStringLiteral("ReceiveQuantityDialog"), QStringLiteral("SKU-011"), late);
            if (rig.textOf(QStringLiteral("QuantityField")) != QLatin1String("1"))
                throw Failure(QStringLiteral("a scan %1 ms late left the count at '%2'")
                                  .arg(late)
                                  .arg(rig.textOf(QStringLiteral("QuantityField")))
                                  .toStdString());
        }
        rig.clickWidget(QStringLiteral("QuantityField"));
        rig.type(QStringLiteral("4"));
        rig.waitUntil(QStringLiteral("the count to read 4"),
                      [&] { return rig.textOf(QStringLiteral("QuantityField")) == QLatin1String("4"); });
        rig.clickWidget(QStringLiteral("QuantityConfirm"));
        rig.waitForDialogGone(QStringLiteral("ReceiveQuantityDialog"));
        rig.pressKey("Escape");
        rig.waitForWidget(QStringLiteral("InventoryProductsTile"));
        tillFromMenu(rig, QStringLiteral("InventoryMenuButton"));
    });
}

void payCashWithChange(Rig &rig, int jobsAfter, bool hurried = false, bool closeReceipt = true)
{
    const auto press = [&](const QString &name) {
        if (hurried)
            rig.doubleClickWidget(name);
        else
            rig.clickWidget(name);
    };
    showCart(rig);
    rig.clickWidget(QStringLiteral("CartCashSegment"));
    press(QStringLiteral("CartPayButton"));
    rig.waitForDialog(QStringLiteral("CashModal"));
    if (hurried)
        expectDialogStays(rig, QStringLiteral("CashModal"));
    rig.expectPainted(QStringLiteral("cash dialog"));
    rig.clickWidget(QStringLiteral("CashQuick_500"));
    rig.waitUntil(QStringLiteral("change shown"), [&] {
        const QString change = rig.textOf(QStringLiteral("CashChange"));
        return !change.isEmpty() && change.contains(QRegularExpression(QStringLiteral("[1-9]")));
    });
    rig.expectPainted(QStringLiteral("cash dialog with change"));
    press(QStringLiteral("CashConfirmButton"));
    rig.waitForDialog(QStringLiteral("CompletedReceiptModal"));
    if (hurried)
        expectDialogStays(rig, QStringLiteral("CompletedReceiptModal"));
    rig.expectPainted(QStringLiteral("receipt dialog"));
    expectJobs(rig, jobsAfter);
    if (!closeReceipt)
        return;
    rig.clickWidget(QStringLiteral("CompletedReceiptDone"));
    rig.waitForDialogGone(QStringLiteral("CompletedReceiptModal"));
    hideCart(rig);
}

void saleWithOptionsSizeAndTopping(Rig &rig)
{
    rig.step(QStringLiteral("an item with options, size and a topping"), [&] {
        rig.clickCell(QStringLiteral("ลาเต้"));
        rig.waitForDialog(QStringLiteral("ProductOptionsDialog"));
        rig.expectPainted(QStringLiteral("options dialog"));
        rig.clickWidget(QStringLiteral("OptionChoiceChip"), QStringLiteral("หวานน้อย"));
        rig.clickWidget(QStringLiteral("OptionChoiceChip"), QStringLiteral("เย็น"));
        rig.clickWidget(QStringLiteral("OptionsConfirmButton"));
        rig.waitForDialog(QStringLiteral("VariantModal"));
        rig.expectPainted(QStringLiteral("size dialog"));
        rig.clickWidget(QStringLiteral("VariantRow_special"));
        rig.waitForDialogGone(QStringLiteral("VariantModal"));
        showCart(rig);
        rig.clickWidget(QStringLiteral("AddToppingChip"));
        rig.waitForDialog(QStringLiteral("ToppingsDialog"));
        rig.expectPainted(QStringLiteral("toppings dialog"));
        rig.clickWidget(QStringLiteral("ToppingPlus"));
        rig.waitUntil(QStringLiteral("one topping counted"), [&] {
            for (const Json &count : rig.widgets(QStringLiteral("ToppingQuantity")))
                if (count.value("text", std::string()) == "1")
                    return true;
            return false;
        });
        rig.clickWidget(QStringLiteral("ToppingsSaveButton"));
        rig.waitForDialogGone(QStringLiteral("ToppingsDialog"));
        rig.waitForWidget(QStringLiteral("ToppingChip"));
        rig.waitForWidget(QStringLiteral("SizeChip"));
        rig.waitForWidget(QStringLiteral("OptionsChip"));
        rig.expectPainted(QStringLiteral("cart with the item"));
    });
    rig.step(QStringLiteral("paid cash with change, the receipt printed"), [&] { payCashWithChange(rig, 1); });
}

void promptPaySale(Rig &rig, int jobsAfter)
{
    rig.step(QStringLiteral("a PromptPay sale"), [&] {
        rig.clickCell(QStringLiteral("ครัวซองต์เนยสด"));
        showCart(rig);
        rig.waitForWidget(QStringLiteral("CartItemRow_0"));
        rig.clickWidget(QStringLiteral("CartPromptPaySegment"));
        rig.clickWidget(QStringLiteral("CartPayButton"));
        rig.waitForDialog(QStringLiteral("PromptPayModal"));
        rig.expectPainted(QStringLiteral("PromptPay dialog"));
        // A scan while the QR shows confirms nothing: only the cashier's press does.
        scanRefusedOver(rig, QStringLiteral("PromptPayModal"), QStringLiteral("8850000000012"));
        expectJobs(rig, jobsAfter - 1);
        rig.clickWidget(QStringLiteral("PromptPayConfirmButton"));
        rig.waitForDialog(QStringLiteral("CompletedReceiptModal"));
        expectJobs(rig, jobsAfter);
        rig.clickWidget(QStringLiteral("CompletedReceiptDone"));
        rig.waitForDialogGone(QStringLiteral("CompletedReceiptModal"));
        hideCart(rig);
    });
}

// The order alerts the application has started so far: banners, sounds and spoken sentences.
std::array<int, 3> alertCounts(Rig &rig)
{
    const Json alerts = rig.state().value("alerts", Json::object());
    return {alerts.value("banners", -1), alerts.value("sounds", -1), alerts.value("voices", -1)};
}

// A customer orders at a table (table 1 unless named) with the table's order token, as the table's QR page
// does. The order reaches the till by two realtime topics and the poll: it is announced once and printed
// once. The order's id.
QString customerOrder(Rig &rig, int jobsAfter, const QString &storeToken = {}, const std::string &table = "โต๊ะ 1")
{
    QString orderId;
    rig.step(QStringLiteral("a customer's table order, its alert and kitchen ticket"), [&] {
        const std::array<int, 3> before = alertCounts(rig);
        const Json init = rig.http("GET", QStringLiteral("/pos/init"), Json(),
                                   storeToken.isEmpty() ? rig.ownerToken() : storeToken);
        std::string token;
        std::function<void(const Json &)> findTables = [&](const Json &value) {
            if (!token.empty())
                return;
            if (value.is_object()) {
                if (value.value("name", std::string()) == table && value.contains("access_tokens") &&
                    !value["access_tokens"].empty())
                    token = value["access_tokens"][0].get<std::string>();
                for (const auto &item : value.items())
                    findTables(item.value());
            } else if (value.is_array()) {
                for (const Json &item : value)
                    findTables(item);
            }
        };
        findTables(init);
        if (token.empty())
            throw Failure("table " + table + " has no order token in /pos/init: " + init.dump().substr(0, 600));
        const Json placed = rig.http("POST", QStringLiteral("/dev/orders"), Json{{"table_access_token", token}});
        orderId = QString::fromStdString(placed.value("order", Json::object()).value("id", std::string()));
        if (orderId.isEmpty())
            throw Failure("the customer's order was not taken: " + placed.dump().substr(0, 600));
        rig.waitForWidget(QStringLiteral("OrderAlertBanner"));
        rig.expectPainted(QStringLiteral("order alert"));
        expectJobs(rig, jobsAfter);
        // The voice follows the sound; then nothing more may start.
        rig.waitUntil(QStringLiteral("the alert's voice"), [&] { return alertCounts(rig)[2] > before[2]; });
        QElapsedTimer settle;
        settle.start();
        rig.waitUntil(QStringLiteral("the alerts to settle"), [&] { return settle.elapsed() > 3000; });
        const std::array<int, 3> after = alertCounts(rig);
        const char *parts[] = {"banners", "sounds", "voices"};
        for (int part = 0; part < 3; ++part)
            if (after[part] - before[part] != 1)
                throw Failure(QStringLiteral("one order started %1 %2 (one expected)")
                                  .arg(after[part] - before[part])
                                  .arg(QLatin1String(parts[part]))
                                  .toStdString());
    });
    return orderId;
}

// The title the till's table list gives a table's row: "โต๊ะ" and the table's number or name.
QString tableRowTitle(const std::string &table)
{
    const QString word = QStringLiteral("โต๊ะ");
    QString number = QString::fromStdString(table).trimmed();
    if (number.startsWith(word))
        number = number.mid(word.size()).trimmed();
    return word + QLatin1Char(' ') + number;
}

// The till's table list: shown (its tab chosen when it is not), its rows' titles in order.
QStringList tableRows(Rig &rig)
{
    if (rig.widgets(QStringLiteral("TableList")).empty()) {
        rig.clickWidget(QStringLiteral("PosTablesTab"));
        rig.waitForWidget(QStringLiteral("TableList"));
    }
    QStringList titles;
    for (int row = 0;; ++row) {
        const Json found = rig.widgets(QStringLiteral("TableListRow_%1").arg(row));
        if (found.empty())
            return titles;
        titles << QString::fromStdString(found[0].value("text", std::string()));
    }
}

// The table's bill opened from the till's table list: the row of `table`, the first row when none is named.
void openTableBill(Rig &rig, const std::string &table = {})
{
    QString row = QStringLiteral("TableListRow_0");
    if (!table.empty()) {
        const QString title = tableRowTitle(table);
        rig.waitUntil(QStringLiteral("a row for %1 in the table list").arg(title), [&] {
            const qsizetype at = tableRows(rig).indexOf(title);
            row = QStringLiteral("TableListRow_%1").arg(at);
            return at >= 0;
        });
    } else {
        rig.clickWidget(QStringLiteral("PosTablesTab"));
    }
    rig.clickWidget(row);
    showCart(rig);
    rig.waitForWidget(QStringLiteral("CartPayButton"));
}

void payTable(Rig &rig, int jobsAfter, const std::string &table = {})
{
    rig.step(QStringLiteral("pay the table"), [&] {
        openTableBill(rig, table);
        rig.expectPainted(QStringLiteral("table's bill"));
        payCashWithChange(rig, jobsAfter);
    });
}

// The ids of the orders the back end lists as open for the token's store (GET /pos/init's unpaid_orders).
QStringList openOrderIds(Rig &rig, const QString &token)
{
    QStringList ids;
    const Json init = rig.http("GET", QStringLiteral("/pos/init"), Json(), token);
    for (const Json &order : init.value("unpaid_orders", Json::array()))
        ids << QString::fromStdString(order.value("id", std::string()));
    return ids;
}

// A table paid while its sale could not go up: the back end closes the table's order once the till's
// queued sale reaches it, and the till's table list, watched all along, never shows the table again, not
// while the back end still lists the order as open, nor after the till's own refresh (every 5 s) from it.
void expectPaidTableClosed(Rig &rig, const QString &token, const QString &orderId, const std::string &table, int ms)
{
    const QString title = tableRowTitle(table);
    const auto noRow = [&] {
        const QStringList rows = tableRows(rig);
        if (rows.contains(title))
            throw Failure(QStringLiteral("the till lists the paid %1 again: %2").arg(title, rows.join(QLatin1String(", "))).toStdString());
    };
    QElapsedTimer asked;
    bool closed = false;
    rig.waitUntil(QStringLiteral("the paid table's order closed at the back end"), [&] {
        noRow();
        if (!asked.isValid() || asked.elapsed() > 1000) {
            closed = !openOrderIds(rig, token).contains(orderId);
            asked.start();
        }
        return closed;
    }, ms);
    // Past the till's next refresh, its list from the back end: no notice that it is the last one loaded,
    // no "cannot load" in its place.
    QElapsedTimer settle;
    settle.start();
    rig.waitUntil(QStringLiteral("the till's table list refreshed from the back end"), [&] {
        noRow();
        return settle.elapsed() > Rig::limit(6000) && rig.widgets(QStringLiteral("TableListUnreachable")).empty() &&
               rig.widgets(QStringLiteral("TableListEmpty"), QStringLiteral("โหลดรายการค้างชำระไม่ได้ เพราะเชื่อมต่อเซิร์ฟเวอร์ไม่ได้")).empty();
    });
}

void openDrawerHere(Rig &rig);

QStringList syncedOrderIds(Rig &rig, const QString &token, const QDateTime &since);
QList<double> receivedSince(Rig &rig, const QDateTime &since);
// The sales the back end holds that the till made since `since` (its demo history left out).
QList<Json> salesSince(Rig &rig, const QString &token, const QDateTime &since);
QStringList coveringThePage(Rig &rig);

// Waits for the store's sales made since `since` on the back end, sent by the till's own sync (every 30 s):
// there must be `count`, each once, also once the sync has settled.
QStringList expectSyncedOnce(Rig &rig, const QString &token, const QDateTime &since, int count, const QString &what)
{
    QStringList ids;
    rig.waitUntil(QStringLiteral("%1 on the back end").arg(what), [&] {
        ids = syncedOrderIds(rig, token, since);
        return ids.size() >= count;
    }, 75000);
    QElapsedTimer settle;
    settle.start();
    rig.waitUntil(QStringLiteral("the sync to settle"), [&] { return settle.elapsed() > 4000; });
    ids = syncedOrderIds(rig, token, since);
    if (ids.size() != count || ids.removeDuplicates() != 0)
        throw Failure(QStringLiteral("the back end holds %1 of %2, not %3 once each: %4")
                          .arg(ids.size())
                          .arg(what)
                          .arg(count)
                          .arg(ids.join(QLatin1Char(' ')))
                          .toStdString());
    return ids;
}

// The start-up's status check: its answer comes when the gate lets it go, after the till is in use.
const QString kStatusCheck = QStringLiteral("/app-version");

// `start` starts the till with the status answer held at the gate; then from the till straight to the cash
// dialog of a sale of `product`. The till waits for the answer no longer than its limit (4 s): a machine too
// busy to open the dialog by then has the till give up on it, and the till is started again (with the
// answer held from the start) rather than the journey judging how fast the machine is.
void cashDialogUnderAHeldAnswer(Rig &rig, const QString &product, const std::function<void()> &start)
{
    for (int attempt = 1;; ++attempt) {
        const int givenUp = rig.givenUp(kStatusCheck);
        const auto gaveUp = [&] { return rig.givenUp(kStatusCheck) > givenUp; };
        rig.holdAnswers(kStatusCheck);
        if (attempt == 1) {
            start();
        } else {
            rig.startApp();
        }
        waitForTheTill(rig);
        rig.clickCell(product);
        rig.waitForWidget(QStringLiteral("CartItemRow_0"));
        rig.waitUntil(QStringLiteral("the start-up's status answer held"),
                      [&] { return rig.heldAnswers(kStatusCheck) > 0 || gaveUp(); });
        if (!gaveUp()) {
            rig.clickWidget(QStringLiteral("CartCashSegment"));
            rig.clickWidget(QStringLiteral("CartPayButton"));
            rig.waitForDialog(QStringLiteral("CashModal"));
            if (rig.heldAnswers(kStatusCheck) > 0)
                return;
        }
        if (attempt == 3)
            throw Failure("the till gave up on the start-up's status answer before its cash dialog was open, "
                          "three starts in a row");
        qInfo().noquote() << "[journey] the till gave up on the held status answer before its cash dialog was "
                             "open; it starts again";
        if (rig.topDialog() == QLatin1String("CashModal")) {
            rig.pressKey("Escape");
            rig.waitForDialogGone(QStringLiteral("CashModal"));
        }
        rig.quitApp();
    }
}

// The held answer goes to the till, which takes it in (`taken`) with its cash dialog still on top and
// nothing of `screen` (the screen the answer asks for) shown; the dialog's "จ่ายพอดี" pays, and then
// `screen` comes with nothing of the till over it.
void payUnderTheLateAnswer(Rig &rig, const QString &screen, const std::function<void()> &taken)
{
    const journey::Gate::Released released = rig.releaseAnswers(kStatusCheck);
    qInfo().noquote() << QStringLiteral("[journey] the status answer was held %1 ms").arg(released.longestMs);
    if (released.answers != 1)
        throw Failure("the till gave up on the start-up's status answer before its cash dialog was open "
                      "(the gate's log says after how long)");
    taken();
    if (rig.topDialog() != QLatin1String("CashModal") || !rig.widgets(screen).empty())
        throw Failure(QStringLiteral("%1 took the open cash dialog's place: on top '%2'")
                          .arg(screen, rig.topDialog())
                          .toStdString());
    rig.expectPainted(QStringLiteral("the cash dialog after the late answer"));
    rig.clickWidget(QStringLiteral("CashExactButton"));
    rig.waitUntil(QStringLiteral("%1 shown").arg(screen), [&] { return !rig.widgets(screen).empty(); });
    QStringList covering;
    try {
        rig.waitUntil(QStringLiteral("nothing of the till over %1").arg(screen), [&] {
            covering = coveringThePage(rig);
            return covering.isEmpty();
        });
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("%1; over it: %2")
                          .arg(QString::fromUtf8(failure.what()), covering.join(QLatin1String(", ")))
                          .toStdString());
    }
    rig.waitForWidget(screen);
}

// The next morning, the back end in maintenance: the till starts signed in and is in use before the
// start-up's status check has its answer, held back until a sale's cash dialog is open. The answer asks for
// maintenance: the dialog stays on top and takes its payment, and only then the maintenance screen comes,
// with nothing of the till over it. When maintenance is over an optional update is asked: put off
// ("ไว้ทีหลัง"), the start-up runs again and its own check, held back the same way, asks for it again under
// the next sale's cash dialog, which stays and takes its payment before the update screen comes; put off
// again, the till is back. Each sale reaches the back end once and prints one receipt.
void lateStatusUnderTheCashDialog(Rig &rig, const QString &restored)
{
    QDateTime since;
    int jobs = 0;
    rig.step(QStringLiteral("start again in maintenance, its answer held back; a sale's cash dialog"), [&] {
        rig.http("POST", QStringLiteral("/dev/app-version"), Json{{"maintenance_mode", true}});
        since = QDateTime::currentDateTimeUtc();
        jobs = rig.printJobs();
        cashDialogUnderAHeldAnswer(rig, QStringLiteral("บราวนี่"), [&] {
            rig.startApp();
            // The line the stop left is back in the cart; the sale takes it with its own.
            waitForTheTill(rig);
            rig.waitUntil(QStringLiteral("the line the stop left back in the cart"), [&] {
                const Json names = rig.widgets(QStringLiteral("CartRowName"));
                return names.size() == 1
                       && QString::fromStdString(names[0].value("text", std::string())).contains(restored);
            });
        });
    });
    rig.step(QStringLiteral("the late answer asks for maintenance; the cash dialog stays and takes its payment"), [&] {
        payUnderTheLateAnswer(rig, QStringLiteral("MaintenanceScreen"), [&] {
            rig.waitUntil(QStringLiteral("the till to take the maintenance answer in"), [&] {
                return rig.state().value("status", Json::object()).value("maintenance", false);
            });
        });
        rig.expectPainted(QStringLiteral("the maintenance screen"));
    });
    rig.step(QStringLiteral("maintenance over, an optional update put off; its check held again; a cash dialog"), [&] {
        rig.http("POST", QStringLiteral("/dev/app-version"),
                 Json{{"maintenance_mode", false}, {"windows_min_version", "9.0.0"}, {"force_update", false}});
        rig.clickWidget(QStringLiteral("MaintenanceRetry"));
        rig.waitForWidget(QStringLiteral("UpdateLater"));
        rig.expectPainted(QStringLiteral("the optional update"));
        cashDialogUnderAHeldAnswer(rig, QStringLiteral("ขนมปังปิ้งเนยนม"),
                                   [&] { rig.clickWidget(QStringLiteral("UpdateLater")); });
    });
    rig.step(QStringLiteral("the late answer asks for the update again; the cash dialog stays and pays"), [&] {
        // Nothing the probe reads changes when the start-up takes in an answer the status already had: the
        // dialog is to stay a moment after the answer reached the till.
        payUnderTheLateAnswer(rig, QStringLiteral("UpdateScreen"), [&] {
            QElapsedTimer settle;
            settle.start();
            rig.waitUntil(QStringLiteral("the cash dialog to stay"), [&] {
                return rig.topDialog() != QLatin1String("CashModal") || settle.elapsed() > 1000;
            });
        });
        rig.expectPainted(QStringLiteral("the update asked again"));
        rig.http("POST", QStringLiteral("/dev/app-version/reset"));
        rig.clickWidget(QStringLiteral("UpdateLater"));
        waitForTheTill(rig);
        rig.expectPainted(QStringLiteral("the till after the update put off"));
    });
    rig.step(QStringLiteral("the two sales reach the back end once each, one receipt each"), [&] {
        expectSyncedOnce(rig, rig.ownerToken(), since, 2, QStringLiteral("the sales paid under the late answers"));
        if (rig.printJobs() != jobs + 2)
            throw Failure(QStringLiteral("%1 receipts for the two sales paid under the late answers")
                              .arg(rig.printJobs() - jobs)
                              .toStdString());
    });
}

// The till's pending walk-in drafts as its next start reads them, from its database file: each one's stored
// total, and the names and sum of its lines that are not cancelled (lines without toppings).
struct PendingDraft {
    double total = 0;
    double sumOfLines = 0;
    QStringList lines;
};

QList<PendingDraft> pendingDrafts(Rig &rig)
{
    QDirIterator found(rig.dataHome(), {QStringLiteral("plattera_offline.db")}, QDir::Files, QDirIterator::Subdirectories);
    if (!found.hasNext())
        throw Failure("no database in the till's data folder");
    const QByteArray path = found.next().toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT o.id, o.total_price, i.product_name, i.quantity, i.price FROM orders o LEFT JOIN order_items i "
                      "ON i.order_id = o.id AND (i.status IS NULL OR i.status != 'cancelled') "
                      "WHERE o.status = 'pending' AND o.type = 'pos' ORDER BY o.id";
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw Failure("the till's database cannot be read: " + error);
    }
    QList<PendingDraft> drafts;
    QByteArray current;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const QByteArray id(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        if (drafts.isEmpty() || id != current) {
            drafts.append(PendingDraft{sqlite3_column_double(statement, 1), 0, {}});
            current = id;
        }
        if (sqlite3_column_type(statement, 2) == SQLITE_NULL)
            continue;
        drafts.last().lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)));
        drafts.last().sumOfLines += sqlite3_column_double(statement, 3) * sqlite3_column_double(statement, 4);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return drafts;
}

// A product tapped, and the system stops the till as soon as its line shows (SIGTERM, as a shutdown or a
// service manager sends it): the till ends as its window's close does, with exit code 0, and its draft
// holds the line with a total that agrees with it. At full size, where the cart's lines are in view.
void stoppedRightAfterATap(Rig &rig, const QString &product)
{
    rig.step(QStringLiteral("a product tapped; the system stops the till at once"), [&] {
        openDrawerHere(rig);
        rig.clickWidget(QStringLiteral("DrawerEntry_pos"));
        waitForTheTill(rig);
        if (!rig.widgets(QStringLiteral("CartItemRow_0")).empty())
            throw Failure("the cart holds a line before the tap");
        rig.clickCell(product);
        rig.waitUntil(QStringLiteral("the tapped line in the cart"),
                      [&] { return !rig.widgets(QStringLiteral("CartItemRow_0")).empty(); });
        rig.stopApp(SIGTERM);
        const QList<PendingDraft> drafts = pendingDrafts(rig);
        QStringList read;
        for (const PendingDraft &draft : drafts)
            read << QStringLiteral("[%1] total %2, lines %3").arg(draft.lines.join(QLatin1String(", "))).arg(draft.total).arg(draft.sumOfLines);
        if (drafts.size() != 1 || drafts[0].lines != QStringList{product} || std::abs(drafts[0].total - drafts[0].sumOfLines) > 0.005)
            throw Failure(QStringLiteral("after the stop the till's pending drafts read: %1").arg(read.join(QLatin1String("; "))).toStdString());
    });
}

// The next morning: the till starts signed in, its session read from the key store, with the till inside
// the start-up. At full size (`wide`) the till was stopped by the system right after a tap, and the start is
// through the late status answers above. A visit to the kitchen from the drawer comes back to that same
// till: one till in the page stack, the cart as it was. On the small screen the last sale is paid with an
// amount a person rolls, over short codes scanned late.
void startAgainSignedIn(Rig &rig, bool wide)
{
    const QString tapped = QStringLiteral("ขนมปังปิ้งเนยนม");
    if (wide) {
        stoppedRightAfterATap(rig, tapped);
        lateStatusUnderTheCashDialog(rig, tapped);
    } else {
        rig.step(QStringLiteral("quit"), [&] { rig.quitApp(); });
        rig.step(QStringLiteral("start again, signed in from the key store"), [&] {
            rig.startApp();
            waitForTheTill(rig);
            rig.expectPainted(QStringLiteral("after the restart"));
        });
    }
    // A USB scanner types the code and Enter, and nobody clicks into the barcode field first.
    const QString toast = tapped;
    rig.step(QStringLiteral("a scan right after the till shows"), [&] {
        scanWithNoClick(rig, QStringLiteral("8850000000012"), {{toast, 1}});
    });
    rig.step(QStringLiteral("to the kitchen and back to the one till"), [&] {
        rig.clickCell(QStringLiteral("ครัวซองต์เนยสด"));
        const QStringList cart = scanWithNoClick(rig, QStringLiteral("8850000000012"),
                                                 {{toast, 2}, {QStringLiteral("ครัวซองต์เนยสด"), 1}});
        openDrawerHere(rig);
        rig.scrollToWidget(QStringLiteral("DrawerEntry_kitchen"), QStringLiteral("DrawerEntries"));
        rig.clickWidget(QStringLiteral("DrawerEntry_kitchen"));
        rig.waitForRoute(QStringLiteral("/kitchen"));
        openDrawerHere(rig);
        rig.clickWidget(QStringLiteral("DrawerEntry_pos"));
        waitForTheTill(rig);
        expectCart(rig, cart);
        payCashWithChange(rig, rig.printJobs() + 1);
    });
    rig.step(QStringLiteral("a scan after the receipt's \"เสร็จสิ้น\""), [&] {
        scanWithNoClick(rig, QStringLiteral("8850000000012"), {{toast, 1}});
        payCashWithChange(rig, rig.printJobs() + 1, false, false);
    });
    // The cashier hands the change and scans the next customer's item with the receipt still open.
    rig.step(QStringLiteral("a scan over the receipt"), [&] {
        scanWithNoClick(rig, QStringLiteral("8850000000012"), {{toast, 1}});
        rig.waitForDialogGone(QStringLiteral("CompletedReceiptModal"));
        payCashWithChange(rig, rig.printJobs() + 1, false, false);
    });
    // Or closes the receipt and scans at once, while it slides away.
    rig.step(QStringLiteral("a scan right after the click on \"เสร็จสิ้น\""), [&] {
        rig.clickWidget(QStringLiteral("CompletedReceiptDone"));
        scanWithNoClick(rig, QStringLiteral("8850000000012"), {{toast, 1}});
    });
    // A menu is a window of its own: the scanner's Enter presses none of its entries.
    rig.step(QStringLiteral("a scan with the held bills' menu open"), [&] {
        showCart(rig);
        rig.clickWidget(QStringLiteral("CartHoldButton"));
        rig.waitGone(QStringLiteral("CartItemRow_0"));
        hideCart(rig);
        const QStringList cart = scanWithNoClick(rig, QStringLiteral("8850000000012"), {{toast, 1}});
        showCart(rig);
        rig.clickWidget(QStringLiteral("CartHoldMenuButton"));
        rig.waitUntil(QStringLiteral("the held bills' menu open"), [&] {
            return rig.state().value("popup", std::string()) == "CartHoldMenuButtonMenu";
        });
        rig.scan(QStringLiteral("8850000000012"));
        rig.waitUntil(QStringLiteral("the notice to close the menu"), [&] {
            for (const Json &entry : rig.state().value("modals", Json::array()))
                if (QString::fromStdString(entry.value("message", std::string())).startsWith(QStringLiteral("ปิดเมนูก่อน")))
                    return true;
            return false;
        });
        if (rig.state().value("popup", std::string()) != "CartHoldMenuButtonMenu")
            throw Failure("the held bills' menu closed under the scan");
        rig.pressKey("Escape");
        rig.waitUntil(QStringLiteral("the menu closed"), [&] { return !rig.state().contains("popup"); });
        expectCart(rig, cart);
        if (wide)
            payCashWithChange(rig, rig.printJobs() + 1);
    });
    if (wide)
        return;
    // A scanner's short code is a scan however late its Enter comes within the limit, and a person's roll is
    // theirs however quick the Enter after it. (On the small screen only: the sale's wait for the till's sync
    // is long.)
    rig.step(QStringLiteral("over the cash dialog, 123 scanned late pays nothing; 50 rolled and its Enter pay 50"), [&] {
        // The sales before this one were all paid before this moment.
        const QDateTime since = QDateTime::currentDateTimeUtc();
        showCart(rig);
        rig.clickWidget(QStringLiteral("CartCashSegment"));
        rig.clickWidget(QStringLiteral("CartPayButton"));
        rig.waitForDialog(QStringLiteral("CashModal"));
        const QString received = rig.textOf(QStringLiteral("CashReceived"));
        for (const unsigned long late : {60ul, 150ul, 300ul}) {
            scanRefusedOver(rig, QStringLiteral("CashModal"), QStringLiteral("123"), late);
            if (rig.textOf(QStringLiteral("CashReceived")) != received)
                throw Failure(QStringLiteral("123 scanned with its Enter %1 ms late made the amount '%2'")
                                  .arg(late)
                                  .arg(rig.textOf(QStringLiteral("CashReceived")))
                                  .toStdString());
        }
        const int jobs = rig.printJobs();
        rig.typeRolled(QStringLiteral("50"), 150);
        rig.waitForDialog(QStringLiteral("CompletedReceiptModal"));
        expectJobs(rig, jobs + 1);
        rig.clickWidget(QStringLiteral("CompletedReceiptDone"));
        rig.waitForDialogGone(QStringLiteral("CompletedReceiptModal"));
        hideCart(rig);
        // The till's own sync brings the sale to the back end: one sale since, 50 received.
        QList<double> amounts;
        rig.waitUntil(QStringLiteral("the sale paid with 50 on the back end"), [&] {
            amounts = receivedSince(rig, since);
            return !amounts.isEmpty();
        }, 75000);
        if (amounts != QList<double>{50.0}) {
            QStringList read;
            for (const double amount : std::as_const(amounts))
                read << QString::number(amount);
            throw Failure(QStringLiteral("the back end holds sales that received %1, not one of 50")
                              .arg(read.join(QLatin1String(", ")))
                              .toStdString());
        }
    });
}

void signOut(Rig &rig)
{
    rig.step(QStringLiteral("sign out"), [&] {
        rig.clickWidget(QStringLiteral("PosMenuButton"));
        rig.clickWidget(QStringLiteral("DrawerLogoutButton"));
        rig.waitForWidget(QStringLiteral("EmailField"));
        rig.expectPainted(QStringLiteral("login page after signing out"));
    });
}

// A sale of an item without options, paid cash with change.
void quickCashSale(Rig &rig, const QString &product, int jobsAfter, bool hurried = false)
{
    rig.clickCell(product);
    showCart(rig);
    rig.waitForWidget(QStringLiteral("CartItemRow_0"));
    payCashWithChange(rig, jobsAfter, hurried);
}

// Dark dots of a receipt picture, as the printer lays them.
QImage inkOf(const QImage &picture)
{
    QImage ink(picture.size(), QImage::Format_Grayscale8);
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ink.scanLine(y)[x] = grey.constScanLine(y)[x] < 128 ? 1 : 0;
    return ink;
}

// A receipt's contact line ("<address> โทร. <phone>") as the printer draws it: drawn by print_preview
// with this phone and with another, the rows where the two differ are the phone's.
QImage phoneRows(Rig &rig, const Json &store, const QString &phone, const QString &otherPhone, int width)
{
    QImage pictures[2];
    const QString phones[2] = {phone, otherPhone};
    for (int i = 0; i < 2; ++i) {
        const QString dir = rig.outputDir() + QStringLiteral("/expected-%1").arg(i);
        QDir().mkpath(dir);
        Json receipt = store;
        receipt["phone"] = phones[i].toStdString();
        receipt["items"] = Json::array({Json{{"product_name", "x"}, {"quantity", 1}, {"price", 1}}});
        QFile file(dir + QStringLiteral("/receipt.json"));
        if (!file.open(QIODevice::WriteOnly))
            throw Failure("cannot write the expected receipt");
        file.write(QByteArray::fromStdString(receipt.dump()));
        file.close();
        QProcess preview;
        preview.start(rig.binDir() + QStringLiteral("/print_preview"),
                      {QStringLiteral("--paper"), width > 400 ? QStringLiteral("80mm") : QStringLiteral("58mm"),
                       QStringLiteral("--receipt"), QStringLiteral("--out"), dir, file.fileName()});
        if (!preview.waitForFinished(30000) || preview.exitCode() != 0)
            throw Failure(("print_preview failed: " + preview.readAllStandardError()).toStdString());
        pictures[i] = inkOf(QImage(dir + QStringLiteral("/receipt.png")));
    }
    // The first run of differing rows: the date line below differs too, from one drawing to the next.
    int first = -1, last = -1;
    for (int y = 0; y < std::min(pictures[0].height(), pictures[1].height()); ++y) {
        const bool differs =
            std::memcmp(pictures[0].constScanLine(y), pictures[1].constScanLine(y), size_t(pictures[0].width())) != 0;
        if (differs && (first < 0 || last == y - 1)) {
            first = first < 0 ? y : first;
            last = y;
        } else if (first >= 0 && last < y - 1) {
            break;
        }
    }
    if (first < 0 || pictures[0].width() != width)
        throw Failure("the expected receipts show no phone line");
    return pictures[0].copy(0, first, width, last - first + 1);
}

// True when the rows appear in the picture, dot for dot but for a few.
bool showsRows(const QImage &picture, const QImage &rows)
{
    if (picture.width() != rows.width())
        return false;
    const int dots = rows.width() * rows.height();
    for (int top = 0; top + rows.height() <= picture.height(); ++top) {
        int differing = 0;
        for (int y = 0; y < rows.height() && differing * 100 <= dots; ++y)
            for (int x = 0; x < rows.width(); ++x)
                differing += picture.constScanLine(top + y)[x] != rows.constScanLine(y)[x];
        if (differing * 100 <= dots)
            return true;
    }
    return false;
}

// A store setting saved in the settings is on the very next receipt, without opening the till again.
void storePhoneOnTheNextReceipt(Rig &rig, int jobsAfter)
{
    const QString newPhone = QStringLiteral("029998888");
    QString oldPhone;
    Json store;
    rig.step(QStringLiteral("the store's phone changed in the settings"), [&] {
        const Json reply = rig.http("GET", QStringLiteral("/settings"), Json(), rig.ownerToken());
        const Json brand = reply.contains("brand") && reply["brand"].is_object() ? reply["brand"] : reply;
        const Json config = brand.value("config", Json::object());
        const std::string address = brand.value("address", config.value("address", std::string()));
        oldPhone = QString::fromStdString(brand.value("phone", config.value("phone", std::string())));
        store = Json{{"address", address}};
        openFromDrawer(rig, QStringLiteral("settings"), QStringLiteral("/settings"));
        rig.focusField(QStringLiteral("StorePhone"));
        rig.pressKey("End");
        rig.waitUntil(QStringLiteral("the phone field emptied"), [&] {
            rig.pressKey("BackSpace");
            return rig.textOf(QStringLiteral("StorePhone")).isEmpty();
        });
        rig.type(newPhone);
        rig.clickWidget(QStringLiteral("StoreSettingsSave"));
        rig.waitUntil(QStringLiteral("the back end to hold the new phone"), [&] {
            const Json saved = rig.http("GET", QStringLiteral("/settings"), Json(), rig.ownerToken());
            const Json savedBrand = saved.contains("brand") && saved["brand"].is_object() ? saved["brand"] : saved;
            return savedBrand.value("phone", std::string()) == newPhone.toStdString();
        });
        rig.pressKey("Escape");
        waitForTheTill(rig);
    });
    rig.step(QStringLiteral("the next receipt carries the new phone"), [&] {
        quickCashSale(rig, QStringLiteral("บราวนี่"), jobsAfter);
        const QString printedFile = rig.outputDir() + QStringLiteral("/receipt-after-the-change.png");
        QFile::remove(printedFile);
        QFile::copy(rig.jobPictures().constLast(), printedFile); // kept beside the expectations
        const QImage printed = inkOf(QImage(printedFile));
        if (oldPhone == newPhone)
            throw Failure("the demo store already had the new phone");
        if (!showsRows(printed, phoneRows(rig, store, newPhone, oldPhone, printed.width())) ||
            showsRows(printed, phoneRows(rig, store, oldPhone, newPhone, printed.width())))
            throw Failure(("the receipt does not print the new phone " + newPhone + " (it was " + oldPhone + ")").toStdString());
    });
}

// Opens the drawer from whatever page is shown, by the page's own menu control ("เมนู"), once the drawer
// that led to the page has gone. A page may open with a question of its own (the dashboard's offer to sync
// first), also just after its control was pressed: the question is put off and the control pressed again.
// A press that no drawer followed (one that came while the page was still coming in) is made again, each
// time after a longer pause. Never while the drawer slides in: a second press closes it.
void openDrawerHere(Rig &rig)
{
    const QString menu = QStringLiteral("เมนู");
    auto reachable = [&](const Json &widget) {
        return widget.value("reachable", false) && widget.value("enabled", false);
    };
    bool pressed = false;
    bool closed = false; // the drawer that led here may still be sliding out: it does not count
    QElapsedTimer sincePress;
    int pressAgainAfterMs = Rig::limit(2000);
    rig.waitUntil(QStringLiteral("the drawer, opened by the page's menu control"), [&] {
        bool open = false;
        bool shown = false; // on screen at all, also while it slides
        for (const Json &entry : rig.widgets(QStringLiteral("DrawerEntry_pos"))) {
            open = open || reachable(entry);
            shown = true;
        }
        if (open && closed && rig.topDialog().isEmpty())
            return true;
        closed = closed || !open;
        if (!rig.topDialog().isEmpty()) {
            rig.pressKey("Escape"); // not now
            pressed = false;
            return false;
        }
        if (pressed && !shown && sincePress.elapsed() > pressAgainAfterMs) {
            pressed = false; // swallowed
            pressAgainAfterMs *= 2;
        }
        if (!closed || pressed)
            return false;
        Json control;
        for (const Json &widget : rig.widgets(QStringLiteral("PosMenuButton")))
            if (reachable(widget))
                control = widget;
        for (const Json &widget : rig.widgets(QString(), menu))
            if (control.is_null() && reachable(widget))
                control = widget;
        if (!control.is_null()) {
            rig.click(control);
            pressed = true;
            sincePress.start();
        }
        return false;
    });
}

// A walk-in cart is a bill a customer waits for: a visit to every page of the drawer leaves it whole.
void cartSurvivesEveryPage(Rig &rig)
{
    QStringList cart;
    rig.step(QStringLiteral("a walk-in cart kept across every page"),
             [&] { cart = addToCart(rig, QStringLiteral("บราวนี่")); });
    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("kitchen"), QStringLiteral("/kitchen")},
        {QStringLiteral("receipt_history"), QStringLiteral("/receipt_history")},
        {QStringLiteral("dashboard"), QStringLiteral("/dashboard")},
        {QStringLiteral("inventory"), QStringLiteral("/inventory")},
        {QStringLiteral("menu_management"), QStringLiteral("/menu_management")},
        {QStringLiteral("main_product"), QStringLiteral("/master_product")},
        {QStringLiteral("table"), QStringLiteral("/table")},
        {QStringLiteral("discount"), QStringLiteral("/discount")},
        {QStringLiteral("banner"), QStringLiteral("/banner")},
        {QStringLiteral("settings"), QStringLiteral("/settings")},
        {QStringLiteral("receipt_settings"), QStringLiteral("/receipt_settings")},
    };
    for (const auto &[entry, route] : pages)
        rig.step(QStringLiteral("to %1 and back to the till").arg(entry), [&] {
            openDrawerHere(rig);
            if (rig.widgets(QStringLiteral("DrawerEntry_") + entry).empty())
                rig.clickWidget(QStringLiteral("DrawerGroup_products")); // a group opens first
            rig.scrollToWidget(QStringLiteral("DrawerEntry_") + entry, QStringLiteral("DrawerEntries"));
            rig.clickWidget(QStringLiteral("DrawerEntry_") + entry);
            rig.waitForRoute(route);
            openDrawerHere(rig);
            rig.clickWidget(QStringLiteral("DrawerEntry_pos"));
            waitForTheTill(rig);
        });
    rig.step(QStringLiteral("the cart is whole"), [&] {
        expectCart(rig, cart);
        showCart(rig);
        rig.expectPainted(QStringLiteral("the cart after every page"));
        payCashWithChange(rig, rig.printJobs() + 1);
    });
}

void fullJourney(const QString &name, QSize screen)
{
    Rig rig(name, screen);
    rig.startKeychain();
    firstStart(rig);
    signIn(rig);
    choosePrinter(rig);
    settingsPagesGoBack(rig);
    receiveIngredientSheet(rig);
    stockReceiptQuantity(rig);
    saleWithOptionsSizeAndTopping(rig);
    promptPaySale(rig, 2);
    customerOrder(rig, 3);
    payTable(rig, 4);
    storePhoneOnTheNextReceipt(rig, 5);
    if (screen.width() >= 1280)
        cartSurvivesEveryPage(rig);
    journey::touchSteps(rig);
    startAgainSignedIn(rig, screen.width() >= 1280);
    signOut(rig);
    rig.step(QStringLiteral("quit at the end"), [&] { rig.quitApp(); });
    rig.finish();
    qInfo().noquote() << QStringLiteral("[journey %1] took %2 s").arg(name).arg(rig.elapsedMs() / 1000.0, 0, 'f', 1);
}

// The sales the back end holds that the till made (its demo history left out).
QStringList syncedOrderIds(Rig &rig, const QString &token, const QDateTime &since)
{
    QStringList ids;
    for (const Json &record : salesSince(rig, token, since))
        ids << QString::fromStdString(record.value("order_id", std::string()));
    return ids;
}

// The cash received of each sale the till made since `since`, as the back end holds them.
QList<double> receivedSince(Rig &rig, const QDateTime &since)
{
    QList<double> amounts;
    for (const Json &record : salesSince(rig, rig.ownerToken(), since))
        amounts << (record.value("received_amount", Json()).is_number() ? record["received_amount"].get<double>() : -1.0);
    return amounts;
}

QList<Json> salesSince(Rig &rig, const QString &token, const QDateTime &since)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("start_date"), since.toUTC().toString(Qt::ISODateWithMs));
    query.addQueryItem(QStringLiteral("end_date"), QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODateWithMs));
    query.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    const Json answer = rig.http("GET", QStringLiteral("/receipts?") + query.toString(QUrl::FullyEncoded), Json(), token);
    QList<Json> sales;
    for (const Json &record : answer.value("data", Json::array()))
        if (!QString::fromStdString(record.value("order_id", std::string())).startsWith(QLatin1String("demo-")))
            sales << record;
    return sales;
}

// A customer's table order comes in; the back end goes down; two walk-in sales and the table's payment
// from the table list are kept on the till. Back up, the till's own sync sends them: each sale once, the
// table's order closed at the back end, and the paid table never listed on the till again.
void serverDownJourney()
{
    Rig rig(QStringLiteral("server-down"), QSize(1280, 720));
    firstStart(rig);
    signIn(rig);
    choosePrinter(rig);
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-5);
    const QString token = rig.ownerToken();
    const std::string table = "โต๊ะ 1";
    const QString tableOrder = customerOrder(rig, 1, token, table);
    rig.step(QStringLiteral("the back end goes down"), [&] { rig.setServerReachable(false); });
    rig.step(QStringLiteral("a first sale while it is down"),
             [&] { quickCashSale(rig, QStringLiteral("บราวนี่"), 2); });
    // Its pay button and confirm double-clicked: still one sale, below.
    rig.step(QStringLiteral("a second sale while it is down, double-clicked"),
             [&] { quickCashSale(rig, QStringLiteral("ขนมปังปิ้งเนยนม"), 3, true); });
    payTable(rig, 4, table);
    rig.step(QStringLiteral("the paid table leaves the till's list while the back end is down"), [&] {
        rig.waitUntil(QStringLiteral("no row for the paid table"),
                      [&] { return !tableRows(rig).contains(tableRowTitle(table)); });
    });
    rig.step(QStringLiteral("the back end is back"), [&] { rig.setServerReachable(true); });
    // The till sends what it kept on its own timer (every 30 s), not at a user's step: a longer wait.
    rig.step(QStringLiteral("the table's order closed by the till's sync, never listed again"),
             [&] { expectPaidTableClosed(rig, token, tableOrder, table, 75000); });
    const QStringList ids = expectSyncedOnce(rig, token, since, 3, QStringLiteral("the three sales of the till"));
    if (ids.count(tableOrder) != 1)
        throw Failure(QStringLiteral("the table's order %1 is not among the till's sales: %2")
                          .arg(tableOrder, ids.join(QLatin1Char(' ')))
                          .toStdString());
    rig.step(QStringLiteral("quit"), [&] { rig.quitApp(); });
    rig.finish();
    qInfo().noquote() << QStringLiteral("[journey server-down] took %1 s").arg(rig.elapsedMs() / 1000.0, 0, 'f', 1);
}

// What covers the pages now: every overlay entry the probe lists but a toast.
QStringList coveringThePage(Rig &rig)
{
    QStringList shown;
    for (const Json &entry : rig.state().value("modals", Json::array())) {
        const QString kind = QString::fromStdString(entry.value("class", std::string()));
        if (!kind.endsWith(QLatin1String("ToastCard")))
            shown << kind + QLatin1Char(' ') + QString::fromStdString(entry.value("content", entry.value("name", std::string())));
    }
    return shown;
}

// A shop signed up in the application and set up through its wizard sells at once: the back end has the
// sale on the till's own sync, without a restart, and a customer's order at table T-1 prints its kitchen
// ticket. The owner changes the password on another device while the till is off the network, which ends
// the till's session; T-1's bill, opened from the table list, has its cash dialog open when the till, back
// on the network, meets that: the dialog stays on top and takes the table's payment, then the till says the
// session has ended. Answered "ปิด", a red strip over the catalogue keeps saying so; its sign-in asks again,
// leaves nothing over the login page, and once signed in the two sales it kept reach the back end once
// each: T-1's order is closed there, and the till never lists the table again.
void sessionEndedElsewhere(Rig &rig, const QString &email, const QString &otherDevice, const QDateTime &since,
                           const QString &tableOrder, const std::string &table)
{
    const QString password = QStringLiteral("changed5678");
    const qsizetype before = syncedOrderIds(rig, otherDevice, since).size();
    rig.step(QStringLiteral("off the network, a sale; the password changed elsewhere; the table's cash dialog"), [&] {
        rig.setServerReachable(false);
        quickCashSale(rig, QStringLiteral("บราวนี่"), rig.printJobs() + 1);
        rig.http("POST", QStringLiteral("/auth/password"), Json{{"password", password.toStdString()}}, otherDevice);
        openTableBill(rig, table);
        rig.clickWidget(QStringLiteral("CartCashSegment"));
        rig.clickWidget(QStringLiteral("CartPayButton"));
        rig.waitForDialog(QStringLiteral("CashModal"));
        rig.setServerReachable(true);
    });
    rig.step(QStringLiteral("the session ends under the cash dialog, which takes the table's payment"), [&] {
        const int jobs = rig.printJobs();
        // Its auto-sync reaches the back end within a period (30 s).
        rig.waitUntil(QStringLiteral("the till to meet the ended session"),
                      [&] { return rig.state().value("sessionLost", false); }, 45000);
        if (rig.topDialog() != QLatin1String("CashModal"))
            throw Failure(QStringLiteral("the session's end took the cash dialog's place: on top '%1'")
                              .arg(rig.topDialog())
                              .toStdString());
        rig.clickWidget(QStringLiteral("CashExactButton"));
        expectJobs(rig, jobs + 1);
    });
    rig.step(QStringLiteral("the till says the session has ended; closed, a red strip keeps saying so"), [&] {
        rig.waitForWidget(QStringLiteral("ConfirmDialogCancel"), QStringLiteral("ปิด"));
        rig.expectPainted(QStringLiteral("the session-ended notice"));
        if (syncedOrderIds(rig, otherDevice, since).size() != before)
            throw Failure("a sale reached the back end without the store's session");
        rig.clickWidget(QStringLiteral("ConfirmDialogCancel"));
        rig.waitForDialogGone(QStringLiteral("ConfirmDialog"));
        // The table's receipt, under the question, is closed as after any sale.
        rig.clickWidget(QStringLiteral("CompletedReceiptDone"));
        rig.waitForDialogGone(QStringLiteral("CompletedReceiptModal"));
        rig.waitForWidget(QStringLiteral("SessionEndedSignIn"));
        if (!rig.textOf(QStringLiteral("SessionEndedText")).startsWith(QStringLiteral("เซสชันหมดอายุ")))
            throw Failure(("the strip reads: " + rig.textOf(QStringLiteral("SessionEndedText"))).toStdString());
        rig.expectPainted(QStringLiteral("the session-ended strip"));
    });
    rig.step(QStringLiteral("the strip's sign-in asks again and leads to the login page"), [&] {
        rig.clickWidget(QStringLiteral("SessionEndedSignIn"));
        rig.clickWidget(QStringLiteral("ConfirmDialogConfirm"), QStringLiteral("เข้าสู่ระบบอีกครั้ง"));
        rig.waitForRoute(QStringLiteral("/login"));
        rig.waitUntil(QStringLiteral("nothing over the login page"), [&] { return coveringThePage(rig).isEmpty(); });
    });
    rig.step(QStringLiteral("signed in again, the kept sales reach the back end once each"), [&] {
        rig.focusField(QStringLiteral("EmailField"));
        if (rig.textOf(QStringLiteral("EmailField")).isEmpty())
            rig.type(email);
        rig.focusField(QStringLiteral("PasswordField"));
        rig.type(password);
        rig.pressKey("Return");
        waitForTheTill(rig);
        rig.waitGone(QStringLiteral("SessionEndedStrip"));
        expectPaidTableClosed(rig, otherDevice, tableOrder, table, 45000);
        QStringList ids;
        rig.waitUntil(
            QStringLiteral("the kept sales on the back end"),
            [&] {
                ids = syncedOrderIds(rig, otherDevice, since);
                return ids.size() >= before + 2;
            },
            45000);
        if (ids.size() != before + 2 || ids.count(tableOrder) != 1 || ids.removeDuplicates() != 0)
            throw Failure(QStringLiteral("the back end holds %1 sales of the new shop, not %2 once each with the "
                                         "table's order %3: %4")
                              .arg(ids.size())
                              .arg(before + 2)
                              .arg(tableOrder, ids.join(QLatin1Char(' ')))
                              .toStdString());
    });
}

void newShopJourney()
{
    const QString email = QStringLiteral("newshop@plattera.test");
    const QString password = QStringLiteral("newshop1234");
    Rig rig(QStringLiteral("new-shop"), QSize(1280, 720));
    firstStart(rig);
    rig.step(QStringLiteral("sign up"), [&] {
        rig.clickWidget(QStringLiteral("RegisterLink"));
        rig.focusField(QStringLiteral("EmailField"));
        rig.type(email);
        rig.focusField(QStringLiteral("PasswordField"));
        rig.type(password);
        rig.focusField(QStringLiteral("ConfirmPasswordField"));
        rig.type(password);
        rig.pressKey("Return");
        rig.focusField(QStringLiteral("OtpField"));
        rig.type(QStringLiteral("123456"));
        rig.pressKey("Return");
        rig.waitGone(QStringLiteral("OtpField"));
        // Back at the sign-in with the address verified; the password typed at sign-up may still be there.
        rig.focusField(QStringLiteral("PasswordField"));
        if (rig.textOf(QStringLiteral("PasswordField")).isEmpty())
            rig.type(password);
        rig.pressKey("Return");
        rig.focusField(QStringLiteral("OwnerNameField"));
        rig.type(QStringLiteral("Somsri"));
        rig.focusField(QStringLiteral("OwnerPhoneField"));
        rig.type(QStringLiteral("0891112222"));
        rig.focusField(QStringLiteral("ShopNameField"));
        rig.type(QStringLiteral("Somsri Cafe"));
        rig.pressKey("Return");
        rig.waitForRoute(QStringLiteral("/onboarding"));
    });
    rig.step(QStringLiteral("the wizard: a café with its menu and tables"), [&] {
        rig.clickWidget(QStringLiteral("StoreTypeName"));
        rig.clickWidget(QStringLiteral("OnboardingMain"));
        rig.waitForWidget(QStringLiteral("ProductCard"));
        rig.clickWidget(QStringLiteral("OnboardingMain"));
        rig.waitForWidget(QStringLiteral("BannerTile"));
        rig.clickWidget(QStringLiteral("OnboardingMain"));
        rig.waitForWidget(QStringLiteral("TableCountField"));
        rig.expectPainted(QStringLiteral("the wizard's tables"));
        rig.clickWidget(QStringLiteral("OnboardingMain"));
        waitForTheTill(rig);
        rig.expectPainted(QStringLiteral("the new shop's till"));
    });
    choosePrinter(rig);
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-5);
    const QString token = rig.tokenOf(email, password);
    rig.step(QStringLiteral("the first sale"), [&] { quickCashSale(rig, QStringLiteral("บราวนี่"), 1); });
    // Sent by the till's own auto-sync: its first run after the sale is at most one period (30 s) away.
    QStringList ids;
    rig.waitUntil(QStringLiteral("the sale on the back end"), [&] {
        ids = syncedOrderIds(rig, token, since);
        return !ids.isEmpty();
    }, 45000);
    if (ids.size() != 1)
        throw Failure(QStringLiteral("the back end holds %1 sales of the new shop, not 1").arg(ids.size()).toStdString());
    const QString tableOrder = customerOrder(rig, 2, token, "T-1");
    sessionEndedElsewhere(rig, email, token, since, tableOrder, "T-1");
    rig.step(QStringLiteral("quit"), [&] { rig.quitApp(); });
    rig.finish();
    qInfo().noquote() << QStringLiteral("[journey new-shop] took %1 s").arg(rig.elapsedMs() / 1000.0, 0, 'f', 1);
}

// A product's picture through the real file dialog: picked by its path, it reaches the crop step on screen.
void productPictureJourney()
{
    Rig rig(QStringLiteral("product-picture"), QSize(1280, 720));
    QTemporaryDir pictures;
    const QString path = pictures.filePath(QStringLiteral("latte.png"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(180, 120, 70));
    if (!picture.save(path))
        throw Failure("the picture to pick cannot be written");
    firstStart(rig);
    signIn(rig);
    rig.step(QStringLiteral("a product picture reaches the crop step"), [&] {
        rig.clickWidget(QStringLiteral("PosMenuButton"));
        rig.clickWidget(QStringLiteral("DrawerGroup_products"));
        rig.clickWidget(QStringLiteral("DrawerEntry_menu_management"));
        rig.waitForRoute(QStringLiteral("/menu_management"));
        rig.clickWidget(QStringLiteral("MenuAdd"));
        rig.clickWidget(QStringLiteral("ProductImageBox"));
        // The system's file dialog reads the folder and the icon theme as it first opens: on a busy machine
        // that takes longer than a screen of the application's own.
        rig.waitForWidget(QStringLiteral("fileNameEdit"), {}, 3 * journey::Rig::kWaitLimitMs);
        rig.focusField(QStringLiteral("fileNameEdit"));
        rig.type(path);
        rig.pressKey("Return");
        rig.waitForDialog(QStringLiteral("CropDialog"));
        rig.expectPainted(QStringLiteral("picture crop"));
        rig.clickWidget(QStringLiteral("CropCancel"));
        rig.waitForDialogGone(QStringLiteral("CropDialog"));
    });
    rig.step(QStringLiteral("quit"), [&] { rig.quitApp(); });
    rig.finish();
}

} // namespace

class tst_journey : public QObject {
    Q_OBJECT

private slots:
    // The port in front of the back end is the gate's from the start: closed, a connection there is
    // refused and no other program can take the port, so opening again never finds it in use.
    void gateHoldsItsPort()
    {
        QTcpServer backEnd;
        QVERIFY(backEnd.listen(QHostAddress::LocalHost, 0));
        journey::Gate gate;
        gate.setBackPort(backEnd.serverPort());
        for (int round = 0; round < 2; ++round) {
            QTcpSocket refused;
            refused.connectToHost(QHostAddress::LocalHost, gate.port());
            QVERIFY(!refused.waitForConnected(Rig::limit(5000)));
            QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
            QTcpServer other;
            QVERIFY(!other.listen(QHostAddress::LocalHost, gate.port()));

            QVERIFY(gate.setOpen(true));
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, gate.port());
            QVERIFY(client.waitForConnected(Rig::limit(5000)));
            QVERIFY(backEnd.waitForNewConnection(Rig::limit(5000)));
            delete backEnd.nextPendingConnection();
            QVERIFY(gate.setOpen(false));
        }
    }

    void fullSizeScreen()
    {
        try {
            fullJourney(QStringLiteral("full-size"), QSize(1280, 720));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void smallScreen()
    {
        try {
            fullJourney(QStringLiteral("small-screen"), QSize(800, 600));
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void serverDownMidway()
    {
        try {
            serverDownJourney();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void newShopSellsAtOnce()
    {
        try {
            newShopJourney();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }

    void productPicture()
    {
        try {
            productPictureJourney();
        } catch (const Failure &failure) {
            QFAIL(failure.what());
        }
    }
};

QTEST_GUILESS_MAIN(tst_journey)
#include "tst_journey.moc"
