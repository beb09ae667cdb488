#include "app/core/entry_rules.h"
#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/inventory/ingredient_adjustment_screen.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_create_dialog.h"
#include "app/inventory/ingredient_history_screen.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/inventory/ingredient_prompt_dialog.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_receive_screen.h"
#include "app/inventory/inventory_overview_screen.h"
#include "app/inventory/inventory_screen.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/receive_stock_screen.h"
#include "app/inventory/stock_adjustment_screen.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_balance_screen.h"
#include "app/inventory/stock_draft_store.h"
#include "app/inventory/stock_import_history_screen.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/navigator.h"
#include "app/kit/page_navigation.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_reader.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/kit/toast_card.h"
#include "app/plattera_app.h"
#include "app/session/storage_service.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSemaphore>
#include <QtTest>

using devserver::Reply;
using namespace dbtest;

namespace {

using testing::kDemoStore;
const std::string kLatte = "3febba66-77d8-54e7-97d2-7cd8f9634707";               // demo stock 18
const std::string kAmericano = "d677b3a2-de46-5516-ae55-5e1d9844a3fc";           // demo stock 24

void tapAt(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

// The visible widget of that type and name; null, the test failed, when none shows within the wait limit.
template <typename T>
T *waitFor(QWidget *root, const QString &name = QString())
{
    T *found = nullptr;
    const bool seen = testing::waitUntil([&] {
        for (T *candidate : root->findChildren<T *>(name))
            if (candidate->isVisible())
                found = candidate;
        return found != nullptr;
    }, qPrintable(QStringLiteral("%1 %2 to show").arg(QString::fromLatin1(T::staticMetaObject.className()), name)));
    return seen ? found : nullptr;
}

// The delete icon of a list line under `global` in `window`, if one is there.
QAbstractButton *deleteIconAt(QWidget *window, QPoint global)
{
    for (QWidget *widget = window->childAt(window->mapFromGlobal(global)); widget; widget = widget->parentWidget())
        if (auto *icon = qobject_cast<app::IconTileButton *>(widget); icon && icon->toolTip() == QStringLiteral("ลบรายการ"))
            return icon;
    return nullptr;
}

// Keys as the window gets them, for whatever has the keyboard: a scan is its code and Enter, as a USB scanner
// types it.
void typeIn(QWindow *window, const QString &text)
{
    testing::KeyTyping::scan(window, text);
}

// "ตกลง" of the quantity sheet on top, pressed as a finger does: the quantity field itself takes no Enter.
bool confirmQuantity(QWidget *root)
{
    QPushButton *ok = nullptr;
    const bool shown = testing::waitUntil([&] {
        for (QPushButton *button : root->findChildren<QPushButton *>())
            if ((button->objectName() == QLatin1String("QuantityConfirm") || button->objectName() == QLatin1String("AdjustConfirm"))
                && button->isVisible() && !app::ResponsiveModal::of(button)->isClosing())
                ok = button;
        return ok != nullptr;
    }, "the quantity sheet's ตกลง");
    if (shown)
        testing::PlatformMouse().click(ok->mapToGlobal(ok->rect().center()));
    return shown;
}

// A quantity typed by hand into the field that has the keyboard, at a person's pace, and "ตกลง".
bool countByHand(QWidget *root, const QString &text)
{
    testing::KeyTyping::typeByHand(root->windowHandle(), text);
    return confirmQuantity(root);
}

// True once the keyboard is on `widget`; false, the test failed, when it never is within the wait limit.
bool focusedOn(QWidget *widget)
{
    return widget && testing::waitUntil([widget] { return QApplication::focusWidget() == widget; }, "the keyboard on the field");
}

// The lines of a product stock screen's drafts as "name qty", in name order.
QStringList countedLines(const app::SqlRows &drafts)
{
    QStringList lines;
    for (const Json &row : drafts)
        lines.append(app::jsonText(row, "name") + QLatin1Char(' ') + app::jsonText(row, "qty"));
    lines.sort();
    return lines;
}

QStringList namesOf(const std::vector<Json> &lines, const char *key)
{
    QStringList names;
    for (const Json &line : lines)
        names.append(app::jsonText(line, key));
    return names;
}

qint64 stockOf(const std::vector<Json> &items, const std::string &productId)
{
    for (const Json &item : items)
        if (item["product_id"] == productId)
            return item["quantity"].get<qint64>();
    return -999;
}

} // namespace

class TestInventoryScreens : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<DatabaseFolder> _folder;
    std::unique_ptr<app::PlatteraApp> _root;

    app::Navigator *navigator() { return _root->navigator(); }

    // Once the veil is down beside the form, the form's margin, where it draws nothing itself, shows its
    // ground and not the dimmed page.
    bool standsOnItsGround(QWidget *form) const
    {
        const QImage image = _root->grab().toImage();
        const QPoint margin = form->mapTo(_root.get(), QPoint(8, form->height() / 2));
        const QColor seen = image.pixelColor(margin);
        const QColor beside = image.pixelColor(app::ResponsiveModal::of(form)->frameGeometry().left() - 12, margin.y());
        const QColor ground = app::theme::AppColors::surface;
        const bool veilDown = qGray(beside.rgb()) < qGray(ground.rgb()) - 60;
        return veilDown
               && qAbs(seen.red() - ground.red()) + qAbs(seen.green() - ground.green()) + qAbs(seen.blue() - ground.blue()) < 12;
    }

    // The quantity sheets on screen that are not closing.
    QList<app::ResponsiveModal *> openSheets() const
    {
        QList<app::ResponsiveModal *> open;
        for (app::ResponsiveModal *modal : _root->findChildren<app::ResponsiveModal *>())
            if (modal->isVisible() && !modal->isClosing())
                open.append(modal);
        return open;
    }

    // The stock receipt or, `adjusting`, the stock adjustment, shown in the active window; `listed` its drafts.
    // Null when it never shows.
    QWidget *openProductStockScreen(bool adjusting, const app::SqlRows *&listed)
    {
        QWidget *screen = nullptr;
        if (adjusting) {
            auto *adjustment = open<app::StockAdjustmentScreen>();
            listed = adjustment ? &adjustment->drafts() : nullptr;
            screen = adjustment;
        } else {
            auto *receipt = open<app::ReceiveStockScreen>();
            listed = receipt ? &receipt->drafts() : nullptr;
            screen = receipt;
        }
        _root->activateWindow();
        return screen && QTest::qWaitForWindowActive(_root.get()) ? screen : nullptr;
    }

    // Pushes a new screen and waits until it is the one shown; null when it never is.
    template <typename T>
    T *open()
    {
        auto *page = new T;
        navigator()->push(page);
        const bool shown = testing::waitUntil([&] { return navigator()->currentPage() == page && page->isVisible(); },
                                              qPrintable(QStringLiteral("%1 to show").arg(T::staticMetaObject.className())));
        return shown ? page : nullptr;
    }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        _folder = std::make_unique<DatabaseFolder>();
        testing::await(app::DatabaseHelper::instance().database());
        // The till of the case before may still be writing its catalogue copy, here by now: replace its row.
        query("INSERT OR REPLACE INTO products (id, brand_id, barcode, sku, name) VALUES (?, ?, '8850000000002', 'SKU-002', 'ลาเต้')",
              {Json(kLatte), Json(kDemoStore.toStdString())});
        _server->resetStore();
        // A fresh demo store has forgotten the tokens it gave out.
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        _server->clearRequests();
        _server->clearScripts();
        _root = std::make_unique<app::PlatteraApp>();
        _root->resize(1280, 720);
        _root->show();
    }

    void cleanup()
    {
        app::setDrawerOpener({});
        app::AppToast::hide();
        _root.reset();
        _folder.reset();
    }

    void hubCardsOpenTheirScreens()
    {
        auto *hub = open<app::InventoryScreen>();
        QVERIFY(hub);
        const QStringList expected{
            "app::ReceiveStockScreen",     "app::InventoryOverviewScreen", "app::StockBalanceScreen",
            "app::StockImportHistoryScreen", "app::StockAdjustmentScreen", "app::IngredientListScreen",
            "app::IngredientReceiveScreen",  "app::IngredientAdjustmentScreen", "app::IngredientHistoryScreen"};
        QCOMPARE(hub->cards().size(), 9);
        for (int i = 0; i < 9; ++i) {
            const int tab = i < 5 ? 0 : 1;
            tapAt(hub->tabTile(tab));
            QCOMPARE(hub->currentTab(), tab);
            tapAt(hub->cards()[i]);
            QTRY_COMPARE(QString::fromLatin1(navigator()->currentPage()->metaObject()->className()), expected[i]);
            navigator()->pop();
            QTRY_COMPARE(navigator()->currentPage(), static_cast<QWidget *>(hub));
            QCOMPARE(hub->currentTab(), tab);
        }
        // A press that slides off the card before release opens nothing.
        app::ModernInteractiveCard *card = hub->cards()[5];
        QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, QPoint(-30, -30));
        QTest::qWait(100);
        QCOMPARE(navigator()->currentPage(), static_cast<QWidget *>(hub));
    }

    // The hub is a place of the drawer: its menu button opens the drawer and pops nothing.
    void hubMenuButtonOpensTheDrawer()
    {
        QStringList drawers;
        app::setDrawerOpener([&drawers](QWidget *, const QString &key) { drawers << key; });
        auto *hub = open<app::InventoryScreen>();
        QVERIFY(hub);
        auto *menu = hub->findChild<app::IconTileButton *>(QStringLiteral("InventoryMenuButton"));
        QCOMPARE(menu->glyph(), app::theme::MaterialIcons::menu);
        QTest::mouseClick(menu, Qt::LeftButton);
        QCOMPARE(drawers, QStringList{QStringLiteral("inventory")});
        QCOMPARE(navigator()->currentPage(), static_cast<QWidget *>(hub));
    }

    // The receive form and the prompts over the veil stand on a ground of their own, so their labels are
    // read on it, not on the dimmed page.
    void formsOverTheVeilHaveAGround()
    {
        auto *screen = open<app::IngredientReceiveScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->isLoading());
        screen->_showAddItemModal();
        QWidget *form = waitFor<QWidget>(_root.get(), QStringLiteral("ReceiveItemForm"));
        QVERIFY(form);
        QTRY_VERIFY(standsOnItsGround(form));
        app::ResponsiveModal::pop(form);

        auto prompt = app::IngredientPromptDialog::ask(screen, QStringLiteral("หน่วยใหม่"),
                                                       {{QStringLiteral("ชื่อหน่วย"), QString()}}, true, 420, true);
        QWidget *dialog = waitFor<QWidget>(_root.get(), QStringLiteral("IngredientPromptDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(standsOnItsGround(dialog));
        app::ResponsiveModal::pop(dialog);
        QVERIFY(!testing::await(std::move(prompt)));
    }

    // Scan, count, upload: the balance rises and the history lists the receipt. Another store's count stays.
    void productReceiptReachesBalanceAndHistory()
    {
        app::StockDraftStore other(QStringLiteral("another-store"));
        testing::await(other.addReceiveCount(Json{{"id", kLatte}, {"name", "ลาเต้"}}, 50));

        auto *screen = open<app::ReceiveStockScreen>();
        QVERIFY(screen);
        QVERIFY(screen->drafts().empty());
        QCoro::Task<> scan = screen->_searchProduct(QStringLiteral(" 8850000000002 "));
        auto *field = waitFor<QLineEdit>(_root.get(), QStringLiteral("QuantityField"));
        QVERIFY(field);
        field->setText(QStringLiteral("3"));
        QVERIFY(confirmQuantity(_root.get()));
        testing::await(std::move(scan));
        QTRY_COMPARE(screen->drafts().size(), std::size_t(1));
        QCOMPARE(screen->viewMode(), QStringLiteral("scan"));

        screen->setViewMode(QStringLiteral("review"));
        screen->referenceField()->setText(QStringLiteral("  PO-77 "));
        testing::await(screen->_submitToCloud());
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/stock/receive"));
        QCOMPARE(sent.size(), 1);
        const Json body = Json::parse(sent[0].body.toStdString());
        QCOMPARE(body["ref_no"], Json("PO-77"));
        QCOMPARE(body["items"], Json::array({{{"product_id", kLatte}, {"qty", 3}}}));
        QVERIFY(screen->drafts().empty());
        QCOMPARE(screen->viewMode(), QStringLiteral("scan"));
        QCOMPARE(testing::await(other.receiveDrafts()).size(), std::size_t(1));

        auto *balance = open<app::StockBalanceScreen>();
        QVERIFY(balance);
        testing::await(balance->_fetchStockList());
        QCOMPARE(stockOf(balance->items(), kLatte), 21);
        auto *history = open<app::StockImportHistoryScreen>();
        QVERIFY(history);
        testing::await(history->_fetchHistory());
        QVERIFY(!history->failed());
        QCOMPARE(history->transactions()[0]["ref_no"], Json("PO-77"));
        QCOMPARE(history->transactions()[0]["stock_logs"][0]["change_amount"], Json(3));
    }

    void unknownCodeIsReportedAndNothingIsCounted()
    {
        auto *screen = open<app::ReceiveStockScreen>();
        QVERIFY(screen);
        testing::await(screen->_searchProduct(QStringLiteral(" 999 ")));
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), QStringLiteral("ไม่พบสินค้า รหัส:  999 "));
        QVERIFY(screen->drafts().empty());
    }

    void productAdjustmentIsSentWithAReference()
    {
        auto *screen = open<app::StockAdjustmentScreen>();
        QVERIFY(screen);
        const Json latte{{"id", kLatte}, {"barcode", "8850000000002"}, {"name", "ลาเต้"}};
        testing::await(screen->_addToDraft(latte, -2, QStringLiteral("WASTE")));
        QCOMPARE(screen->viewMode(), QStringLiteral("review"));
        testing::await(screen->_submitToCloud());
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/stock/adjust"));
        QCOMPARE(sent.size(), 1);
        const Json body = Json::parse(sent[0].body.toStdString());
        QVERIFY(body["refNo"].get<std::string>().starts_with("ADJ-"));
        QCOMPARE(body["items"][0]["qty"], Json(-2));
        QCOMPARE(body["items"][0]["type"], Json("WASTE"));
        QVERIFY(screen->drafts().empty());
        auto *balance = open<app::StockBalanceScreen>();
        QVERIFY(balance);
        testing::await(balance->_fetchStockList());
        QCOMPARE(stockOf(balance->items(), kLatte), 16);
    }

    // What a product adjustment takes off is checked against the back end's balance (18 lattes in the demo
    // store), less the lines not sent yet; the refusal is named under the field and nothing is sent.
    void productAdjustmentIsCheckedAgainstTheBalance_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason"); // empty: taken
        const QString shortfall = QStringLiteral("สต็อกคงเหลือ 18 ชิ้น ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)");
        QTest::newRow("waste 999 of 18") << "WASTE" << "999" << shortfall;
        QTest::newRow("damaged 19 of 18") << "DAMAGED" << "19" << shortfall;
        QTest::newRow("waste all 18") << "WASTE" << "18" << "";
        QTest::newRow("correction 999") << "CORRECTION" << "999" << "";
    }
    void productAdjustmentIsCheckedAgainstTheBalance()
    {
        QFETCH(QString, type);
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        const Json latte{{"id", kLatte}, {"barcode", "8850000000002"}, {"name", "ลาเต้"}};
        auto *screen = open<app::StockAdjustmentScreen>();
        QVERIFY(screen);
        // Returns the reason shown under the field, and closes a sheet that refused.
        const auto enter = [&](const QString &kind, const QString &count) {
            // The sheet before this one is gone first, so its field is not taken for the new one's.
            if (!testing::waitUntil([&] {
                    const auto fields = _root->findChildren<QLineEdit *>(QStringLiteral("AdjustQuantityField"));
                    return std::none_of(fields.begin(), fields.end(), [](QLineEdit *field) { return field->isVisible(); });
                }, "the sheet before to close"))
                return QStringLiteral("the sheet before stayed");
            QCoro::Task<> adjusting = screen->_showAdjustDialog(latte);
            auto *field = waitFor<QLineEdit>(_root.get(), QStringLiteral("AdjustQuantityField"));
            if (!field)
                return QStringLiteral("no sheet");
            QWidget *sheet = field->parentWidget();
            sheet->findChild<QPushButton *>(QStringLiteral("Type") + kind)->click();
            field->setText(count);
            sheet->findChild<QPushButton *>(QStringLiteral("AdjustConfirm"))->click();
            auto *error = sheet->findChild<QLabel *>(QStringLiteral("AdjustQuantityFieldError"));
            const QString shown = error->isVisible() ? error->text() : QString();
            if (!shown.isEmpty())
                app::ResponsiveModal::pop(sheet);
            testing::await(std::move(adjusting));
            return shown;
        };
        QCOMPARE(enter(type, quantity), reason);
        if (reason.isEmpty() && type == QLatin1String("WASTE"))
            // The drafted 18 are gone already: one more would leave the stock below zero.
            QCOMPARE(enter(QStringLiteral("DAMAGED"), QStringLiteral("1")),
                     QStringLiteral("สต็อกคงเหลือ 0 ชิ้น ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)"));
        QCOMPARE(screen->drafts().size(), reason.isEmpty() ? std::size_t(1) : std::size_t(0));
        if (!reason.isEmpty())
            return;
        screen->setViewMode(QStringLiteral("review"));
        testing::await(screen->_submitToCloud());
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/stock/adjust")).size(), 1);
        const qint64 delta = quantity.toLongLong();
        QCOMPARE(stockOf(testing::await(app::StockApi::balance()), kLatte), type == QLatin1String("CORRECTION") ? 18 + delta : 18 - delta);
    }

    void refusedUploadKeepsTheDrafts()
    {
        auto *screen = open<app::ReceiveStockScreen>();
        QVERIFY(screen);
        testing::await(screen->_saveToDraft(Json{{"id", kLatte}, {"name", "ลาเต้"}}, 2));
        _server->script(QStringLiteral("POST"), QStringLiteral("/stock/receive"), Reply::error(400, "สินค้าไม่ถูกต้อง"));
        testing::await(screen->_submitToCloud());
        QCOMPARE(app::AppToast::current()->message(), QStringLiteral("สินค้าไม่ถูกต้อง"));
        QCOMPARE(screen->drafts().size(), std::size_t(1));
    }

    void overviewShowsFiguresOrItsError()
    {
        auto *overview = open<app::InventoryOverviewScreen>();
        QVERIFY(overview);
        // The screen loads once by itself; a second call while that runs returns at once.
        QTRY_VERIFY(!overview->isLoading());
        testing::await(overview->_fetchOverview());
        QVERIFY(!overview->error());
        const Json skus = overview->overview()["stats"]["totalSKUs"];
        QCOMPARE(skus.get<std::size_t>(), _server->store()["products"].size());
        _server->script(QStringLiteral("GET"), QStringLiteral("/stock/overview"), Reply::error(500, "ระบบไม่พร้อม"));
        testing::await(overview->_fetchOverview());
        QCOMPARE(overview->error().value_or(QString()), QStringLiteral("ระบบไม่พร้อม"));
        QCOMPARE(overview->overview()["stats"]["totalSKUs"], skus); // the last good figures stay
    }

    void ingredientAdjustmentReportsAFailedLoad()
    {
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"), Reply::error(500, "ระบบวัตถุดิบขัดข้อง"));
        auto *screen = open<app::IngredientAdjustmentScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->isLoading());
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), QStringLiteral("ระบบวัตถุดิบขัดข้อง"));
    }

    // A movement is checked before it is sent: a quantity that is not one, and waste or a counted
    // shortfall beyond what is on hand (which would leave the stock below zero), are named under the field
    // and the stand-in's balance stays.
    void ingredientMovementsAreCheckedFirst_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason"); // empty: sent
        const QString shortfall = QStringLiteral("สต็อกคงเหลือ 5,400 g ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)");
        QTest::newRow("waste 999,999 g of 5,400 g") << "WASTE" << "999999" << shortfall;
        QTest::newRow("counted short by 5,401 g") << "ADJUST_OUT" << "5401" << shortfall;
        QTest::newRow("99,999,999,999") << "WASTE" << "99999999999" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("-5abc") << "WASTE" << "-5abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("blank") << "WASTE" << "" << "กรุณากรอกจำนวน";
        QTest::newRow("all of it") << "WASTE" << "5400" << "";
        QTest::newRow("counted over") << "ADJUST_IN" << "999999" << "";
    }

    void ingredientMovementsAreCheckedFirst()
    {
        QFETCH(QString, type);
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        const auto porkOnHand = [] {
            for (const Json &ingredient : testing::await(app::IngredientApiService::list()))
                if (ingredient["id"] == "i-pork")
                    return app::ingredients::onHandOf(ingredient);
            return -1.0;
        };
        QCOMPARE(porkOnHand(), 5400.0);
        auto *screen = open<app::IngredientAdjustmentScreen>();
        QTRY_VERIFY(!screen->isLoading());
        screen->selectIngredient(screen->findChild<QComboBox *>(QStringLiteral("AdjustIngredient"))->findText(QStringLiteral("สันคอหมู")));
        screen->setMovementType(type);
        screen->quantityField()->setText(quantity);
        testing::await(screen->_save());
        QCOMPARE(screen->quantityError()->isHidden(), reason.isEmpty());
        QCOMPARE(screen->quantityError()->text(), reason);
        const bool sent = reason.isEmpty();
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/ingredients")).size(), sent ? 1 : 0);
        const double delta = app::parseEntryNumber(quantity).value_or(0);
        QCOMPARE(porkOnHand(), !sent ? 5400.0 : type == QLatin1String("ADJUST_IN") ? 5400.0 + delta : 5400.0 - delta);
        if (sent && type == QLatin1String("WASTE")) {
            // The next waste is checked against what this one left.
            screen->quantityField()->setText(QStringLiteral("1"));
            testing::await(screen->_save());
            QCOMPARE(screen->quantityError()->text(), QStringLiteral("สต็อกคงเหลือ 0 g ตัดออกเกินกว่านี้ไม่ได้ (ยอดจะติดลบ)"));
        }
    }

    // The add-item sheet stays open with the reason under the field; nothing joins the list.
    void receivingSheetSaysWhyAndStaysOpen_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        QTest::newRow("-5abc") << "-5abc" << "" << "ReceiveQuantityError" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("99,999,999,999") << "99999999999" << "" << "ReceiveQuantityError" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("0") << "0" << "" << "ReceiveQuantityError" << "จำนวนต้องมากกว่า 0";
        QTest::newRow("cost -12") << "2" << "-12" << "ReceiveCostError" << "ราคาต้องไม่ติดลบ";
    }

    void receivingSheetSaysWhyAndStaysOpen()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, cost);
        QFETCH(QString, field);
        QFETCH(QString, reason);
        auto *screen = open<app::IngredientReceiveScreen>();
        QTRY_VERIFY(!screen->isLoading());
        screen->_showAddItemModal();
        QWidget *form = waitFor<QWidget>(_root.get(), QStringLiteral("ReceiveItemForm"));
        QVERIFY(form);
        form->findChild<QLineEdit *>(QStringLiteral("ReceiveQuantity"))->setText(quantity);
        form->findChild<QLineEdit *>(QStringLiteral("ReceiveCost"))->setText(cost);
        form->findChild<QPushButton *>(QStringLiteral("ReceiveAddLine"))->click();
        auto *error = form->findChild<QLabel *>(field);
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), reason);
        QVERIFY(!app::ResponsiveModal::of(form)->isClosing());
        QVERIFY(screen->lines().empty());
        // Mended, the line joins the list and the sheet closes.
        form->findChild<QLineEdit *>(QStringLiteral("ReceiveQuantity"))->setText(QStringLiteral("2"));
        form->findChild<QLineEdit *>(QStringLiteral("ReceiveCost"))->setText(QString());
        form->findChild<QPushButton *>(QStringLiteral("ReceiveAddLine"))->click();
        QCOMPARE(screen->lines().size(), size_t(1));
        QTRY_VERIFY(!waitFor<QWidget>(_root.get(), QStringLiteral("ReceiveItemForm")) || app::ResponsiveModal::of(form)->isClosing());
    }

    // A second "นมสด" asks first; "กลับไปแก้ชื่อ" adds nothing, "เพิ่มชื่อซ้ำ" adds it.
    void aSecondIngredientOfANameAsksFirst()
    {
        auto *list = open<app::IngredientListScreen>();
        QTRY_VERIFY(!list->isLoading());
        const auto milks = [] {
            int n = 0;
            for (const Json &ingredient : testing::await(app::IngredientApiService::list()))
                n += ingredient["name"] == "นมสด";
            return n;
        };
        QCOMPARE(milks(), 1);
        QCoro::Task<> adding = list->_addIngredient();
        auto *dialog = waitFor<app::IngredientCreateDialog>(_root.get());
        QVERIFY(dialog);
        dialog->nameField()->setText(QStringLiteral("นมสด "));
        const auto question = [this] { return waitFor<QWidget>(_root.get(), QStringLiteral("StoreConfirmDialog")); };
        QCoro::Task<> first = dialog->save();
        QWidget *asked = question();
        QVERIFY(asked);
        asked->findChild<QPushButton *>(QStringLiteral("ConfirmNo"))->click();
        QTRY_VERIFY(!_root->findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")));
        testing::await(std::move(first));
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/ingredients")).isEmpty());
        QCOMPARE(milks(), 1);

        QCoro::Task<> second = dialog->save();
        asked = question();
        QVERIFY(asked);
        asked->findChild<QPushButton *>(QStringLiteral("ConfirmYes"))->click();
        testing::await(std::move(adding));
        QCOMPARE(milks(), 2);
    }

    // A refused entry is named under its own field, the sheet stays open and nothing is saved: the counted
    // receipt reaches the stand-in whole, and no ingredient is added. A take-off of what is counted, or of
    // more, takes the line away; a long ingredient name is cut to the length names are kept at.
    void badEntriesAreNamedBesideTheirField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason"); // empty: taken
        QTest::newRow("received -5 of 3 counted") << "QuantityField" << "-5" << "";
        QTest::newRow("received 0") << "QuantityField" << "0" << "จำนวนต้องมากกว่า 0";
        QTest::newRow("received 3 letters") << "QuantityField" << "abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("received 99,999,999,999") << "QuantityField" << "99999999999" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("received -3 of 3 counted") << "QuantityField" << "-3" << "";
        QTest::newRow("minimum -1") << "IngredientMinimum" << "-1" << "สต็อกขั้นต่ำต้องไม่ติดลบ";
        QTest::newRow("minimum abc") << "IngredientMinimum" << "abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("minimum 99,999,999") << "IngredientMinimum" << "99999999" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("conversion 0") << "IngredientConversion" << "0" << "จำนวนต่อ 1 หน่วยซื้อต้องมากกว่า 0";
        QTest::newRow("conversion -5abc") << "IngredientConversion" << "-5abc" << "จำนวนต้องเป็นตัวเลข";
        QTest::newRow("conversion 99,999,999,999") << "IngredientConversion" << "99999999999" << "จำนวนต้องน้อยกว่า 1,000,000";
        QTest::newRow("name of 5,000 characters") << "IngredientName" << QString(5000, QChar(u'ก')) << "";
    }

    void badEntriesAreNamedBesideTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        // The reason under the field, empty while there is none; "?" when the field has no place for one.
        const auto shownReason = [](QWidget *form, const QString &name) {
            auto *label = form->findChild<QLabel *>(name + QStringLiteral("Error"));
            return !label ? QStringLiteral("?") : label->isVisible() ? label->text() : QString();
        };

        if (field == QLatin1String("QuantityField")) {
            const Json latte{{"id", kLatte}, {"barcode", "8850000000002"}, {"name", "ลาเต้"}};
            auto *screen = open<app::ReceiveStockScreen>();
            QVERIFY(screen);
            testing::await(screen->_saveToDraft(latte, 3));
            QCoro::Task<> counting = screen->_showQtyDialog(latte);
            auto *quantity = waitFor<QLineEdit>(_root.get(), field);
            QVERIFY(quantity);
            quantity->setText(value);
            QVERIFY(confirmQuantity(_root.get()));
            QWidget *dialog = quantity->parentWidget();
            QCOMPARE(shownReason(dialog, field), reason);
            QCOMPARE(app::ResponsiveModal::of(dialog)->isClosing(), reason.isEmpty());
            if (!reason.isEmpty())
                app::ResponsiveModal::pop(dialog);
            testing::await(std::move(counting));
            // Taken, both take-offs clear the line; refused, the 3 stay.
            QTRY_COMPARE(screen->drafts().size(), reason.isEmpty() ? std::size_t(0) : std::size_t(1));
            screen->setViewMode(QStringLiteral("review"));
            testing::await(screen->_submitToCloud());
            // 18 in the demo store; the 3 counted arrive unless they were taken off again.
            QCOMPARE(stockOf(testing::await(app::StockApi::balance()), kLatte), reason.isEmpty() ? 18 : 21);
            return;
        }

        auto *list = open<app::IngredientListScreen>();
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        QCoro::Task<> adding = list->_addIngredient();
        auto *dialog = waitFor<app::IngredientCreateDialog>(_root.get());
        QVERIFY(dialog);
        QLineEdit *edit = dialog->nameField();
        if (field != QLatin1String("IngredientName")) {
            edit->setText(QStringLiteral("พริกแห้ง"));
            dialog->setPurchaseUnit(list->units()[1]);
            edit = field == QLatin1String("IngredientMinimum") ? dialog->minimumField() : dialog->conversionField();
        }
        edit->setText(value);
        testing::await(dialog->save());
        if (!reason.isEmpty()) {
            QCOMPARE(shownReason(dialog, field), reason);
            QCOMPARE(dialog->errorText(), QString()); // nothing at the foot of the sheet
            QVERIFY(!app::ResponsiveModal::of(dialog)->isClosing());
            QCOMPARE(dialog->window()->focusWidget(), edit);
            app::ResponsiveModal::pop(dialog);
        }
        testing::await(std::move(adding));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/ingredients")).size(), reason.isEmpty() ? 1 : 0);
        const QString kept = field == QLatin1String("IngredientName") ? value.left(app::kNameMaxLength) : QStringLiteral("พริกแห้ง");
        bool added = false;
        for (const Json &ingredient : testing::await(app::IngredientApiService::list()))
            added = added || app::jsonText(ingredient, "name") == kept;
        QCOMPARE(added, reason.isEmpty());
        if (field == QLatin1String("IngredientName")) {
            // Listed, the long name is cut short and every row's amount stays in sight.
            QTRY_VERIFY(!list->isLoading());
            auto *rows = list->findChild<QScrollArea *>(QStringLiteral("IngredientList"));
            const QList<QLabel *> amounts = rows->findChildren<QLabel *>(QStringLiteral("IngredientAmount"));
            QCOMPARE(amounts.size(), qsizetype(list->ingredients().size()));
            for (QLabel *amount : amounts)
                QTRY_VERIFY(amount->mapTo(rows->viewport(), QPoint(amount->width(), 0)).x() <= rows->viewport()->width());
        }
    }

    // A category or a note of any length is cut short: every row's amount stays whole and in sight.
    void longTextsLeaveEveryAmountInView_data()
    {
        QTest::addColumn<bool>("history");
        QTest::newRow("ingredient list, a long category") << false;
        QTest::newRow("ingredient history, a long note") << true;
    }
    void longTextsLeaveEveryAmountInView()
    {
        QFETCH(bool, history);
        const QString longText = QString(100, QChar(0x0E21)); // ม, a wide letter
        const app::IngredientMetadata metadata = testing::await(app::IngredientApiService::metadata());
        QVERIFY(!metadata.units.empty());
        const Json category = testing::await(app::IngredientApiService::createCategory(longText));
        testing::await(app::IngredientApiService::create(Json{{"name", "พริกแห้ง"},
                                                             {"sku", ""},
                                                             {"category_id", app::jsonMember(category, "id")},
                                                             {"base_unit_id", app::jsonMember(metadata.units.front(), "id")},
                                                             {"minimum_stock", 0},
                                                             {"allow_negative", true},
                                                             {"units", Json::array()}}));
        QString id;
        for (const Json &ingredient : testing::await(app::IngredientApiService::list()))
            if (app::jsonText(ingredient, "name") == QStringLiteral("พริกแห้ง"))
                id = app::jsonText(ingredient, "id");
        QVERIFY(!id.isEmpty());
        testing::await(app::IngredientApiService::movement(id, QStringLiteral("ADJUST_IN"), longText, 3));

        QWidget *screen = history ? static_cast<QWidget *>(open<app::IngredientHistoryScreen>())
                                  : static_cast<QWidget *>(open<app::IngredientListScreen>());
        QVERIFY(screen);
        auto *rows = screen->findChild<QScrollArea *>(history ? QStringLiteral("IngredientHistoryList") : QStringLiteral("IngredientList"));
        QVERIFY(rows);
        const QString name = history ? QStringLiteral("MovementAmount") : QStringLiteral("IngredientAmount");
        QTRY_VERIFY(!rows->findChildren<QLabel *>(name).isEmpty());
        QCoreApplication::processEvents();
        for (QLabel *amount : rows->findChildren<QLabel *>(name)) {
            const QRect inList(amount->mapTo(rows->viewport(), QPoint(0, 0)), amount->size());
            QVERIFY2(inList.left() >= 0 && inList.right() < rows->viewport()->width(),
                     qPrintable(QStringLiteral("%1 at %2..%3 in a list %4 wide")
                                    .arg(amount->text()).arg(inList.left()).arg(inList.right()).arg(rows->viewport()->width())));
            QVERIFY2(amount->width() >= amount->sizeHint().width(), qPrintable(amount->text() + QStringLiteral(" is cut")));
        }
    }

    // A double (or triple) click on a line's delete icon, as X sends it, its second half coming once the
    // list is laid out again with the next line's icon under the pointer, takes that one line.
    void aDoubleClickOnADeleteIconTakesOneLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("clicks");
        for (const int clicks : {2, 3})
            for (const char *list : {"stock receipt", "stock adjustment", "ingredient receipt"})
                QTest::addRow("%s, %d clicks", list, clicks) << QString::fromLatin1(list) << clicks;
    }

    void aDoubleClickOnADeleteIconTakesOneLine()
    {
        QFETCH(QString, list);
        QFETCH(int, clicks);
        const QStringList products{QStringLiteral("ชาเขียว"), QStringLiteral("ชาไทย"), QStringLiteral("โกโก้")};
        app::StockDraftStore drafts(kDemoStore);
        std::function<QStringList()> lines;
        std::function<void()> settle; // until what the clicks started has been done
        if (list == QLatin1String("ingredient receipt")) {
            auto *screen = open<app::IngredientReceiveScreen>();
            QVERIFY(screen);
            QTRY_VERIFY(!screen->isLoading());
            QVERIFY(screen->ingredients().size() >= 3);
            for (int i = 0; i < 3; ++i) {
                screen->selectIngredient(i);
                screen->quantityText = QStringLiteral("1");
                QVERIFY(screen->_addLine());
            }
            lines = [screen] { return namesOf(screen->lines(), "ingredient_name"); };
            settle = [] { QCoreApplication::processEvents(); };
        } else if (list == QLatin1String("stock receipt")) {
            for (const QString &name : products)
                testing::await(drafts.addReceiveCount(Json{{"id", "p-" + name.toStdString()}, {"name", name.toStdString()}}, 2));
            auto *screen = open<app::ReceiveStockScreen>();
            QVERIFY(screen);
            screen->setViewMode(QStringLiteral("review"));
            lines = [screen] { return namesOf(screen->drafts(), "name"); };
            settle = [screen] { testing::await(screen->_loadDrafts()); };
        } else {
            for (const QString &name : products)
                testing::await(drafts.addAdjustment(Json{{"id", "p-" + name.toStdString()}, {"name", name.toStdString()}}, -1,
                                                    QStringLiteral("WASTE")));
            auto *screen = open<app::StockAdjustmentScreen>();
            QVERIFY(screen);
            screen->setViewMode(QStringLiteral("review"));
            lines = [screen] { return namesOf(screen->drafts(), "name"); };
            settle = [screen] { testing::await(screen->_loadDrafts()); };
        }
        QTRY_COMPARE(lines().size(), 3);
        const QStringList before = lines();
        // Clicks go to the active window (the test's screen is smaller than the window).
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QPoint at;
        const bool shown = testing::waitUntil([&] {
            // The page slides in and its review lays itself out: the first icon is where it stays once it
            // is at the same place two turns running.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (navigator()->currentPage()->graphicsEffect())
                return false;
            const QPoint seen = at;
            int top = INT_MAX;
            for (auto *icon : navigator()->currentPage()->findChildren<app::IconTileButton *>())
                if (icon->isVisible() && icon->toolTip() == QStringLiteral("ลบรายการ") && icon->mapToGlobal(QPoint()).y() < top) {
                    top = icon->mapToGlobal(QPoint()).y();
                    at = icon->mapToGlobal(icon->rect().center());
                }
            return top != INT_MAX && at == seen && deleteIconAt(_root.get(), at);
        }, "the lines' delete icons to show");
        QVERIFY(shown);

        testing::PlatformMouse mouse;
        mouse.click(at);
        QVERIFY(testing::waitUntil([&] { return lines().size() == 2 && deleteIconAt(_root.get(), at); },
                                   "the list laid out again, the next line's icon under the pointer"));
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(at);
        settle();
        QCOMPARE(lines(), before.mid(1));
    }

    // A line added through its sheet leaves the keyboard for the next scan, never on a line's delete icon,
    // where a stray Space or Enter would remove the line: on the code field, or on the adjustment's review
    // (shown once a line is added, the code field hidden), which hands a scan to the code field all the
    // same; on the ingredient receipt, back on "เพิ่ม". The next product scanned opens its sheet, and Tab
    // never stops on a delete icon.
    void theKeyboardIsForTheNextScanOnceALineIsAdded_data()
    {
        QTest::addColumn<QString>("list");
        for (const char *list : {"stock receipt", "stock adjustment", "ingredient receipt"})
            QTest::newRow(list) << QString::fromLatin1(list);
    }

    void theKeyboardIsForTheNextScanOnceALineIsAdded()
    {
        QFETCH(QString, list);
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        const auto sheetClosed = [this] {
            return testing::waitUntil([this] { return !_root->findChild<app::ResponsiveModal *>(); },
                                      "the sheet to close");
        };
        QWindow *window = _root->windowHandle();
        const auto key = [window](Qt::Key pressed) { QTest::keyClick(window, pressed); };
        // Keys, and a person's Enter a moment after them.
        const auto type = [window](const QString &text) {
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
            testing::KeyTyping::enter(window, testing::KeyTyping::kPersonGapMs);
        };
        // A count typed and "ตกลง" pressed: the stock sheets' field takes no Enter.
        const auto count = [this, window](const QString &text) {
            for (const QChar c : text)
                QTest::keyClick(window, c.toLatin1());
            return confirmQuantity(_root.get());
        };
        // Tab goes round the window without stopping on a line's delete icon.
        const auto tabsPastDeleteIcons = [key] {
            for (int i = 0; i < 30; ++i) {
                key(Qt::Key_Tab);
                QWidget *focused = QApplication::focusWidget();
                if (qobject_cast<app::IconTileButton *>(focused) && focused->toolTip() == QStringLiteral("ลบรายการ"))
                    return false;
            }
            return true;
        };
        const QString code = QStringLiteral("8850000000002");
        std::function<std::vector<Json>()> lines;

        if (list == QLatin1String("ingredient receipt")) {
            auto *screen = open<app::IngredientReceiveScreen>();
            QVERIFY(screen);
            QTRY_VERIFY(!screen->isLoading());
            auto *add = screen->findChild<QPushButton *>(QStringLiteral("ReceiveAdd"));
            for (int count = 1; count <= 2; ++count) {
                testing::PlatformMouse().click(add->mapToGlobal(add->rect().center()));
                QVERIFY(focusedOn(waitFor<QLineEdit>(_root.get(), QStringLiteral("ReceiveQuantity"))));
                type(QStringLiteral("2"));
                QVERIFY(sheetClosed());
                QCOMPARE(screen->lines().size(), std::size_t(1));
                QCOMPARE(QApplication::focusWidget(), add);
            }
            // Space on "เพิ่ม" opens the sheet for the next line: nothing is removed.
            key(Qt::Key_Space);
            QVERIFY(waitFor<QLineEdit>(_root.get(), QStringLiteral("ReceiveQuantity")));
            key(Qt::Key_Escape);
            QVERIFY(sheetClosed());
            QCOMPARE(screen->lines().size(), std::size_t(1));
            QVERIFY(tabsPastDeleteIcons());
            return;
        }

        const bool adjusting = list == QLatin1String("stock adjustment");
        const QString sheetField = adjusting ? QStringLiteral("AdjustQuantityField") : QStringLiteral("QuantityField");
        QWidget *screen = nullptr;
        QLineEdit *scan = nullptr;
        const app::SqlRows *listed = nullptr; // as last read, without reading again
        if (adjusting) {
            auto *adjustment = open<app::StockAdjustmentScreen>();
            QVERIFY(adjustment);
            screen = adjustment;
            scan = adjustment->scanField();
            listed = &adjustment->drafts();
            lines = [adjustment] {
                testing::await(adjustment->_loadDrafts());
                return adjustment->drafts();
            };
        } else {
            auto *receipt = open<app::ReceiveStockScreen>();
            QVERIFY(receipt);
            screen = receipt;
            scan = receipt->scanField();
            listed = &receipt->drafts();
            lines = [receipt] {
                testing::await(receipt->_loadDrafts());
                return receipt->drafts();
            };
        }
        QVERIFY(focusedOn(scan));
        typeIn(window, code);
        QVERIFY(focusedOn(waitFor<QLineEdit>(_root.get(), sheetField)));
        QVERIFY(count(QStringLiteral("2")));
        // Where the keyboard is, looked at before anything lists the lines again.
        QVERIFY(testing::waitUntil([&] { return listed->size() == 1 && !_root->findChild<app::ResponsiveModal *>(); },
                                   "the line listed and the sheet closed"));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && screen->isAncestorOf(focused));
        QVERIFY2(!qobject_cast<app::IconTileButton *>(focused), "the keyboard is on a line's delete icon");
        if (!adjusting)
            QCOMPARE(focused, scan);

        key(Qt::Key_Space);
        testing::KeyTyping::enter(window, testing::KeyTyping::kPersonGapMs);
        QCOMPARE(lines().size(), std::size_t(1));
        // The next scan, typed whatever shows, opens its sheet and counts.
        typeIn(window, code);
        QVERIFY(focusedOn(waitFor<QLineEdit>(_root.get(), sheetField)));
        QVERIFY(count(QStringLiteral("3")));
        QVERIFY(sheetClosed());
        const std::vector<Json> counted = lines();
        QCOMPARE(counted.size(), std::size_t(1));
        QCOMPARE(counted[0]["qty"].get<int>(), adjusting ? -5 : 5);
        screen->findChild<app::StockTabButton *>(QStringLiteral("ReviewTab"))->click();
        QVERIFY(tabsPastDeleteIcons());
    }

    // A cashier who opens a scanning screen from the hub and scans at once, while the page still slides in,
    // has the scan counted: the keyboard is in the code field as soon as the page shows, not on the hub's
    // card, where the scan's Enter opens the screen a second time.
    void aScanAsTheScreenOpensIsCounted_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("card"); // on the hub's products tab
        QTest::newRow("stock receipt") << QStringLiteral("stock receipt") << 0;
        QTest::newRow("stock adjustment") << QStringLiteral("stock adjustment") << 4;
    }

    void aScanAsTheScreenOpensIsCounted()
    {
        QFETCH(QString, list);
        QFETCH(int, card);
        const bool adjusting = list == QLatin1String("stock adjustment");
        auto *hub = open<app::InventoryScreen>();
        QVERIFY(hub);
        QCOMPARE(hub->currentTab(), 0);
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QVERIFY(testing::waitUntil([hub] { return !hub->graphicsEffect(); }, "the hub in its place"));
        QWidget *tile = hub->cards()[card];
        const QPoint at = tile->mapToGlobal(tile->rect().center());
        QVERIFY(tile->visibleRegion().contains(tile->mapFromGlobal(at)));
        const int depth = navigator()->depth();
        QWindow *window = _root->windowHandle();

        testing::PlatformMouse().click(at);
        QCOMPARE(navigator()->depth(), depth + 1);
        QWidget *screen = navigator()->currentPage();
        typeIn(window, QStringLiteral("8850000000002"));
        QCOMPARE(navigator()->depth(), depth + 1);
        auto *field = waitFor<QLineEdit>(_root.get(), adjusting ? QStringLiteral("AdjustQuantityField") : QStringLiteral("QuantityField"));
        QVERIFY(focusedOn(field));
        QVERIFY(countByHand(_root.get(), QStringLiteral("2")));
        const app::SqlRows *listed = adjusting ? &qobject_cast<app::StockAdjustmentScreen *>(screen)->drafts()
                                               : &qobject_cast<app::ReceiveStockScreen *>(screen)->drafts();
        QVERIFY(testing::waitUntil([&] { return !listed->empty(); }, "the line counted"));
        QCOMPARE(countedLines(*listed), QStringList{adjusting ? QStringLiteral("ลาเต้ -2") : QStringLiteral("ลาเต้ 2")});
        QCOMPARE(navigator()->currentPage(), screen);
    }

    // A code scanned while the one before is still looked up waits its turn: the first product's sheet opens
    // alone, and only once the second code is whole (a sheet opened in the middle of a scan took the rest of
    // its keys, the digits as the count and Enter as the confirmation); the second's sheet opens once the
    // first product is counted. No scan is lost or run into the code before it, no sheet opens over another.
    void aScanWhileTheOneBeforeIsLookedUpWaitsItsTurn_data()
    {
        QTest::addColumn<QString>("list");
        // What keeps the first code in its lookup as the second is scanned: the database worker busy (a sync
        // writing, say), the back end's balance on its way, or nothing (it ends as the second code is typed).
        QTest::addColumn<QString>("held");
        QTest::newRow("stock receipt, database busy") << QStringLiteral("stock receipt") << QStringLiteral("database");
        QTest::newRow("stock adjustment, balance on its way") << QStringLiteral("stock adjustment") << QStringLiteral("balance");
        QTest::newRow("stock adjustment, lookup ends mid-scan") << QStringLiteral("stock adjustment") << QString();
    }

    void aScanWhileTheOneBeforeIsLookedUpWaitsItsTurn()
    {
        QFETCH(QString, list);
        QFETCH(QString, held);
        query("INSERT OR REPLACE INTO products (id, brand_id, barcode, sku, name) VALUES (?, ?, '8850000000001', 'SKU-001', 'อเมริกาโน่')",
              {Json(kAmericano), Json(kDemoStore.toStdString())});
        const bool adjusting = list == QLatin1String("stock adjustment");
        QLineEdit *scan = nullptr;
        const app::SqlRows *listed = nullptr; // as last read
        std::function<int()> waiting;
        if (adjusting) {
            auto *screen = open<app::StockAdjustmentScreen>();
            QVERIFY(screen);
            scan = screen->scanField();
            listed = &screen->drafts();
            waiting = [screen] { return screen->scansWaiting(); };
        } else {
            auto *screen = open<app::ReceiveStockScreen>();
            QVERIFY(screen);
            scan = screen->scanField();
            listed = &screen->drafts();
            waiting = [screen] { return screen->scansWaiting(); };
        }
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QVERIFY(focusedOn(scan));
        QWindow *window = _root->windowHandle();

        // Both released however the test ends.
        const auto balanceHold = std::make_shared<devserver::ReplyHold>();
        const auto worker = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([balanceHold, worker] {
            balanceHold->release();
            worker->release();
        });
        std::optional<QCoro::Task<>> busy;
        if (held == QLatin1String("balance")) {
            Json items = Json::array();
            for (const Json &item : testing::await(app::StockApi::balance()))
                items.push_back(item);
            Reply balance = Reply::ok(items);
            balance.hold = balanceHold;
            _server->script(QStringLiteral("GET"), QStringLiteral("/stock/list"), balance);
            _server->clearRequests();
        } else if (held == QLatin1String("database")) {
            std::shared_ptr<app::Database> db = testing::await(app::DatabaseHelper::instance().database());
            busy = db->run([worker](app::SqlExecutor &) { worker->acquire(); });
        }

        typeIn(window, QStringLiteral("8850000000002"));
        if (held == QLatin1String("balance"))
            QVERIFY(testing::waitUntil([this] { return _server->requestsTo(QStringLiteral("GET"), QStringLiteral("/stock/list")).size() == 1; },
                                       "the first product's balance asked for"));
        typeIn(window, QStringLiteral("8850000000001"));
        worker->release();
        // The second scan waits for the first, or went its own way: a sheet open, a refusal, a line counted.
        QVERIFY(testing::waitUntil([&] {
            return waiting() == 1 || !openSheets().isEmpty() || app::AppToast::current() || !listed->empty();
        }, "the second scan taken"));
        QVERIFY2(waiting() == 1, qPrintable(QStringLiteral("the second scan did not wait: %1 sheet(s) open, lines [%2], toast \"%3\"")
                                                .arg(openSheets().size())
                                                .arg(countedLines(*listed).join(QStringLiteral(", ")))
                                                .arg(app::AppToast::current() ? app::AppToast::current()->message() : QString())));
        balanceHold->release();
        if (busy)
            testing::await(std::move(*busy));

        const QList<std::pair<QString, QString>> counts{{QStringLiteral("ลาเต้"), QStringLiteral("2")},
                                                       {QStringLiteral("อเมริกาโน่"), QStringLiteral("3")}};
        for (const auto &[name, count] : counts) {
            QPointer<app::ResponsiveModal> sheet;
            QVERIFY(testing::waitUntil([&] {
                const QList<app::ResponsiveModal *> open = openSheets();
                sheet = open.isEmpty() ? nullptr : open.first();
                return sheet != nullptr;
            }, "a product's sheet"));
            QCOMPARE(openSheets().size(), 1);
            const QList<QLabel *> labels = sheet->findChildren<QLabel *>();
            QVERIFY2(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == name; }),
                     qPrintable(QStringLiteral("the sheet is not for ") + name));
            QVERIFY(focusedOn(sheet->findChild<QLineEdit *>(adjusting ? QStringLiteral("AdjustQuantityField")
                                                                      : QStringLiteral("QuantityField"))));
            QVERIFY(countByHand(_root.get(), count));
            QVERIFY(testing::waitUntil([&] { return !sheet || sheet->isClosing(); }, "the sheet to close"));
        }
        QVERIFY(testing::waitUntil([&] { return listed->size() == 2; }, "both lines listed"));
        const QStringList counted = adjusting ? QStringList{QStringLiteral("ลาเต้ -2"), QStringLiteral("อเมริกาโน่ -3")}
                                              : QStringList{QStringLiteral("ลาเต้ 2"), QStringLiteral("อเมริกาโน่ 3")};
        QCOMPARE(countedLines(*listed), counted);
        QCOMPARE(waiting(), 0);
        QVERIFY2(!app::AppToast::current(), qPrintable(app::AppToast::current() ? app::AppToast::current()->message() : QString()));
    }

    // A scan, or a code typed by hand and Enter, while the review shows, with the keyboard on nothing or
    // Tabbed onto the page's back button, is looked up as on the scan view: its sheet opens and the product is
    // counted, never dropped, and the page stays.
    void aScanWhileTheReviewShowsIsTaken_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("onBack");
        QTest::addColumn<bool>("byHand");
        QTest::newRow("stock receipt") << QStringLiteral("stock receipt") << false << false;
        QTest::newRow("stock receipt, back button") << QStringLiteral("stock receipt") << true << false;
        QTest::newRow("stock adjustment, back button") << QStringLiteral("stock adjustment") << true << false;
        QTest::newRow("stock receipt, back button, typed by hand") << QStringLiteral("stock receipt") << true << true;
        QTest::newRow("stock adjustment, back button, typed by hand") << QStringLiteral("stock adjustment") << true << true;
    }

    void aScanWhileTheReviewShowsIsTaken()
    {
        QFETCH(QString, list);
        QFETCH(bool, onBack);
        QFETCH(bool, byHand);
        const bool adjusting = list == QLatin1String("stock adjustment");
        const app::SqlRows *listed = nullptr;
        QWidget *screen = openProductStockScreen(adjusting, listed);
        QVERIFY(screen);
        QWindow *window = _root->windowHandle();
        screen->findChild<app::StockTabButton *>(QStringLiteral("ReviewTab"))->click();
        QWidget *back = nullptr;
        if (onBack) {
            for (QWidget *control : screen->findChildren<QWidget *>())
                if (control->property(app::Navigator::kBackControl).toBool() && control->isVisible())
                    back = control;
            QVERIFY(back);
            back->setFocus(Qt::TabFocusReason);
            QVERIFY(focusedOn(back));
        }
        int backPresses = 0;
        if (auto *button = qobject_cast<QAbstractButton *>(back))
            connect(button, &QAbstractButton::pressed, button, [&backPresses] { ++backPresses; });
        const int depth = navigator()->depth();

        if (byHand) {
            testing::KeyTyping::typeByHand(window, QStringLiteral("8850000000002"), testing::KeyTyping::kQuickTypistGapMs);
            testing::KeyTyping::enter(window, testing::KeyTyping::kQuickTypistGapMs);
        } else {
            typeIn(window, QStringLiteral("8850000000002"));
        }
        auto *field = waitFor<QLineEdit>(_root.get(), adjusting ? QStringLiteral("AdjustQuantityField") : QStringLiteral("QuantityField"));
        QVERIFY(focusedOn(field));
        QVERIFY(countByHand(_root.get(), QStringLiteral("2")));
        QVERIFY(testing::waitUntil([&] { return !listed->empty(); }, "the line counted"));
        QCOMPARE(countedLines(*listed), QStringList{adjusting ? QStringLiteral("ลาเต้ -2") : QStringLiteral("ลาเต้ 2")});
        QCOMPARE(navigator()->depth(), depth);
        QCOMPARE(navigator()->currentPage(), screen);
        QCOMPARE(backPresses, 0);
    }

    // A reference typed by a quick typist who rolls a few keys at a scanner's pace, or types every key so, with
    // no Enter after them: kept whole with no notice, and sent so.
    void aRolledReferenceIsSentWhole_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("rolled");
        QTest::newRow("five keys rolled") << 5 << 5;
        QTest::newRow("every key 35 ms apart") << 0 << 12;
    }

    void aRolledReferenceIsSentWhole()
    {
        QFETCH(int, from);
        QFETCH(int, rolled);
        auto *screen = open<app::StockAdjustmentScreen>();
        QVERIFY(screen);
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        const Json latte{{"id", kLatte}, {"barcode", "8850000000002"}, {"name", "ลาเต้"}};
        testing::await(screen->_addToDraft(latte, -2, QStringLiteral("WASTE")));
        auto *reference = waitFor<QLineEdit>(screen, QStringLiteral("ReferenceField"));
        QVERIFY(reference);
        testing::PlatformMouse().click(reference->mapToGlobal(reference->rect().center()));
        QVERIFY(focusedOn(reference));

        const QString typed = QStringLiteral("PO-2026-0042");
        testing::KeyTyping::typeRolling(_root->windowHandle(), typed, from, rolled);
        QVERIFY(testing::waitUntil([] { return !app::scanUnderWay(); }, "the keys let go"));
        QCOMPARE(reference->text(), typed);
        QVERIFY(!app::AppToast::current());
        testing::await(screen->_submitToCloud());
        const auto sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/stock/adjust"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(Json::parse(sent[0].body.toStdString())["refNo"], Json(typed.toStdString()));
    }

    // Keys typed into a text field of a scanning screen are that field's, a code-like number included: the
    // stock receipt's reference keeps what is typed into it, and the code field takes none of it.
    void typingIntoTheReferenceStaysThere()
    {
        auto *screen = open<app::ReceiveStockScreen>();
        QVERIFY(screen);
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        screen->findChild<app::StockTabButton *>(QStringLiteral("ReviewTab"))->click();
        auto *reference = waitFor<QLineEdit>(screen, QStringLiteral("ReferenceField"));
        QVERIFY(reference);
        testing::PlatformMouse().click(reference->mapToGlobal(reference->rect().center()));
        QVERIFY(focusedOn(reference));

        // As a quick typist types it, and Enter at once: each key lands as it comes, and the reference's Enter
        // sends nothing.
        const QString typed = QStringLiteral("PO-8850000000002");
        testing::KeyTyping::typeByHand(_root->windowHandle(), typed, testing::KeyTyping::kQuickTypistGapMs);
        QCOMPARE(reference->text(), typed);
        testing::KeyTyping::enter(_root->windowHandle(), testing::KeyTyping::kQuickTypistGapMs);
        QCoreApplication::processEvents();
        QCOMPARE(reference->text(), typed);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(reference));
        QVERIFY(screen->scanField()->text().isEmpty());
        QCOMPARE(screen->scansWaiting(), 0);
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/stock/receive")).isEmpty());
    }

    // The quantity sheet's field confirms nothing on Enter ("ตกลง" does), and a tap into it selects the whole
    // count, so the first key typed replaces it.
    void theQuantityIsTappedTypedAndConfirmedByItsButton_data()
    {
        QTest::addColumn<bool>("adjusting");
        QTest::newRow("stock receipt") << false;
        QTest::newRow("stock adjustment") << true;
    }

    void theQuantityIsTappedTypedAndConfirmedByItsButton()
    {
        QFETCH(bool, adjusting);
        const app::SqlRows *listed = nullptr;
        QVERIFY(openProductStockScreen(adjusting, listed));
        QWindow *window = _root->windowHandle();
        typeIn(window, QStringLiteral("8850000000002"));
        auto *quantity = waitFor<QLineEdit>(_root.get(), adjusting ? QStringLiteral("AdjustQuantityField")
                                                                   : QStringLiteral("QuantityField"));
        QVERIFY(focusedOn(quantity));
        quantity->deselect();
        testing::PlatformMouse().click(quantity->mapToGlobal(quantity->rect().center()));
        QCOMPARE(quantity->selectedText(), QStringLiteral("1"));
        testing::KeyTyping::typeByHand(window, QStringLiteral("4"));
        QCOMPARE(quantity->text(), QStringLiteral("4"));
        testing::KeyTyping::enter(window, testing::KeyTyping::kPersonGapMs);
        QCoreApplication::processEvents();
        QCOMPARE(openSheets().size(), 1);
        QVERIFY(listed->empty());

        QVERIFY(confirmQuantity(_root.get()));
        QVERIFY(testing::waitUntil([&] { return !listed->empty(); }, "the line counted"));
        QCOMPARE(countedLines(*listed), QStringList{adjusting ? QStringLiteral("ลาเต้ -4") : QStringLiteral("ลาเต้ 4")});
    }

    // A scan with the keyboard in a form's field that is not made for codes never sends, confirms or saves
    // that form: with a reference typed, the scan (a SKU in capitals) is the draft's next line and nothing is
    // sent, the reference as typed; over the quantity form, it is refused in words and the quantity stays.
    void aScanInAFormsFieldSendsNothing_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("enterAfter");
        for (const char *list : {"stock receipt", "stock adjustment"})
            for (const char *field : {"reference", "quantity"})
                for (const int late : {5, 150, 400})
                    QTest::addRow("%s, %s, Enter after %d ms", list, field, late)
                        << QString::fromLatin1(list) << QString::fromLatin1(field) << late;
    }

    void aScanInAFormsFieldSendsNothing()
    {
        QFETCH(QString, list);
        QFETCH(QString, field);
        QFETCH(int, enterAfter);
        const bool adjusting = list == QLatin1String("stock adjustment");
        const app::SqlRows *listed = nullptr;
        QWidget *screen = openProductStockScreen(adjusting, listed);
        QVERIFY(screen);
        QWindow *window = _root->windowHandle();
        const QString sheetField = adjusting ? QStringLiteral("AdjustQuantityField") : QStringLiteral("QuantityField");
        const char *upload = adjusting ? "/stock/adjust" : "/stock/receive";
        const QString typed = QStringLiteral("PO-2026-001");
        QLineEdit *reference = nullptr;
        // A line counted first: the adjustment's review shows its reference only beside its lines.
        typeIn(window, QStringLiteral("8850000000002"));
        QVERIFY(focusedOn(waitFor<QLineEdit>(_root.get(), sheetField)));
        QVERIFY(countByHand(_root.get(), QStringLiteral("1")));
        QVERIFY(testing::waitUntil(
            [&] {
                const auto sheets = _root->findChildren<app::ResponsiveModal *>();
                return !listed->empty()
                       && std::none_of(sheets.begin(), sheets.end(), [](QWidget *sheet) { return sheet->isVisible(); });
            },
            "the first line counted, its sheet gone"));
        if (field == QLatin1String("reference")) {
            screen->findChild<app::StockTabButton *>(QStringLiteral("ReviewTab"))->click();
            reference = waitFor<QLineEdit>(screen, QStringLiteral("ReferenceField"));
            QVERIFY(reference);
            testing::PlatformMouse().click(reference->mapToGlobal(reference->rect().center()));
            QVERIFY(focusedOn(reference));
            testing::KeyTyping::typeByHand(window, typed, 150);
            QVERIFY(testing::waitUntil([&] { return reference->text() == typed; }, "the reference typed"));
        } else {
            typeIn(window, QStringLiteral("8850000000002"));
            QVERIFY(focusedOn(waitFor<QLineEdit>(_root.get(), sheetField)));
        }
        const QStringList before = countedLines(*listed);

        testing::KeyTyping::scan(window, QStringLiteral("SKU-002"), true, false, ulong(enterAfter));
        if (reference) {
            auto *quantity = waitFor<QLineEdit>(_root.get(), sheetField);
            QVERIFY(focusedOn(quantity));
            QCOMPARE(reference->text(), typed);
            QVERIFY(countByHand(_root.get(), QStringLiteral("2")));
            const QString counted = adjusting ? QStringLiteral("ลาเต้ -3") : QStringLiteral("ลาเต้ 3");
            QVERIFY(testing::waitUntil([&] { return countedLines(*listed) == QStringList{counted}; }, "the scanned line counted"));
            QCOMPARE(reference->text(), typed);
        } else {
            QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
            QCOMPARE(openSheets().size(), 1);
            auto *quantity = openSheets().constFirst()->findChild<QLineEdit *>(sheetField);
            QVERIFY(quantity);
            QCOMPARE(quantity->text(), QStringLiteral("1"));
            QCOMPARE(countedLines(*listed).size(), 1);
        }
        QCoreApplication::processEvents();
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QString::fromLatin1(upload)).isEmpty());
    }

    // Enter on the page's back button, reached by Tab while the review shows and no code is typed, goes
    // back as Space does.
    void enterOnTheBackButtonGoesBack_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("stock receipt") << QStringLiteral("stock receipt");
        QTest::newRow("stock adjustment") << QStringLiteral("stock adjustment");
    }

    void enterOnTheBackButtonGoesBack()
    {
        QFETCH(QString, list);
        auto *hub = open<app::InventoryScreen>();
        QVERIFY(hub);
        QWidget *screen = list == QLatin1String("stock adjustment") ? static_cast<QWidget *>(open<app::StockAdjustmentScreen>())
                                                                    : static_cast<QWidget *>(open<app::ReceiveStockScreen>());
        QVERIFY(screen);
        _root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_root.get()));
        QWindow *window = _root->windowHandle();
        screen->findChild<app::StockTabButton *>(QStringLiteral("ReviewTab"))->click();
        auto *back = screen->findChild<QWidget *>(QStringLiteral("PremiumPageWrapperBack"));
        QVERIFY(back && back->property(app::Navigator::kBackControl).toBool());
        for (int i = 0; i < 40 && QApplication::focusWidget() != back; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == back, "Tab never reached the back button");

        // A person's Enter, a moment after the Tab.
        testing::KeyTyping::enter(window, testing::KeyTyping::kPersonGapMs);
        QVERIFY(testing::waitUntil([&] { return navigator()->currentPage() == hub; }, "the hub shown again"));
    }

    void receivingRefusesAUnitWithoutConversion()
    {
        const Json ingredient{{"id", "i-x"},
                              {"name", "ซอส"},
                              {"base_unit_id", nullptr},
                              {"base_unit", "ml"},
                              {"ingredient_units", Json::array({{{"id", "iu"}, {"unit_id", nullptr}, {"unit_name", "แกลลอน"},
                                                                 {"conversion_to_base", "?"}, {"is_default_purchase_unit", true}}})}};
        _server->script(QStringLiteral("GET"), QStringLiteral("/ingredients"),
                        Reply::json(Json{{"success", true}, {"ingredients", Json::array({ingredient})}}));
        auto *screen = open<app::IngredientReceiveScreen>();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(screen->selectedUnitId().value_or(QString()), QStringLiteral("ingredient-unit:iu"));
        screen->quantityText = QStringLiteral("2");
        QVERIFY(!screen->_addLine());
        QVERIFY(screen->lines().empty());
        QCOMPARE(app::AppToast::current()->message(), app::IngredientReceiveScreen::kNoConversion);
    }

    void creationDialogChecksAndSaves()
    {
        auto *list = open<app::IngredientListScreen>();
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        QVERIFY(!list->units().empty());
        QCoro::Task<> adding = list->_addIngredient();
        auto *dialog = waitFor<app::IngredientCreateDialog>(_root.get());
        QVERIFY(dialog);
        // At 1280×720 the whole button shows without scrolling the form.
        auto *saveButton = dialog->findChild<QPushButton *>(QStringLiteral("IngredientSave"));
        QTRY_COMPARE(saveButton->visibleRegion().boundingRect(), saveButton->rect());
        QCOMPARE(app::jsonText(*dialog->baseUnit(), "code"), QStringLiteral("kg"));
        dialog->nameField()->setText(QStringLiteral("   "));
        testing::await(dialog->save());
        auto *nameError = dialog->findChild<QLabel *>(QStringLiteral("IngredientNameError"));
        QVERIFY(nameError->isVisible());
        QCOMPARE(nameError->text(), QStringLiteral("กรุณากรอกชื่อวัตถุดิบ"));
        dialog->nameField()->setText(QStringLiteral("พริกแห้ง"));
        dialog->setPurchaseUnit(list->units()[1]);
        dialog->conversionField()->setText(QStringLiteral("1000"));
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        testing::await(std::move(adding));
        QTRY_VERIFY(!list->isLoading());
        bool listed = false;
        for (const Json &ingredient : list->ingredients())
            listed = listed || ingredient["name"] == "พริกแห้ง";
        QVERIFY(listed);
    }
};

PLATTERA_TEST_MAIN(TestInventoryScreens)
#include "tst_inventory_screens.moc"
