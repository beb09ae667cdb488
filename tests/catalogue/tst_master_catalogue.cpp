/*
 * Drives the master catalogue's screen, product form and import dialog against a development
 * server that runs inside the test. A test typically loads a screen, acts through its widgets or
 * calls its coroutines directly, then compares three things: what the user sees, which requests
 * the server recorded, and what the back end or the local database holds afterwards. The window,
 * the server and the database folder are shared by the whole run, so init() resets the server and
 * signs in again before each test, and tests close the dialogs they open, since the next one
 * searches the same window.
 */
#include "app/catalogue/import_dialog.h"
#include "app/catalogue/master_api.h"
#include "app/catalogue/master_product_form.h"
#include "app/catalogue/master_product_screen.h"
#include "app/catalogue/menu_api.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_reader.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/toast_card.h"
#include "app/kit/touch_scrolling.h"
#include "app/session/storage_service.h"
#include "devserver/dev_server.h"
#include "engine/json_decode.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_until.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVariantAnimation>
#include <QtTest>

using app::catalogue::AddMasterProductModal;
using app::catalogue::MasterProductScreen;
using devserver::Reply;

namespace {
using testing::kDemoStore;

// The body a request carried, decoded, so that a test can check a single field or compare the
// whole of it through dump().
Json bodyOf(const devserver::Request &request)
{
    return jsondecode::decode(request.body.toStdString());
}

// The name must match exactly. A product that has no name counts as one with an empty name and
// does not make the search throw.
bool hasProductNamed(const std::vector<Json> &products, const char *name)
{
    return std::any_of(products.begin(), products.end(), [name](const Json &p) { return p.value("name", "") == name; });
}

// Empty when no toast is up, so comparing this with a text also proves that a toast is there.
QString toastText()
{
    return app::AppToast::current() ? app::AppToast::current()->message() : QString();
}

// Makes the folders first, because QFile does not create them. The content does not matter: the
// tests ask only whether the file still exists.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("jpeg");
}
} // namespace

class TestMasterCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Created once in initTestCase() and kept for the whole run, like the server below. Rows that
    // a test inserts are not removed by init().
    std::unique_ptr<dbtest::DatabaseFolder> _db;
    std::unique_ptr<devserver::DevServer> _server;
    // Parent of the screens and, through the overlay, of the dialogs. Tests find dialogs with
    // findChild() on it, so one left open could be taken for the next test's own. Declared last,
    // it is destroyed before the server and the database folder.
    QWidget _window;

    // A screen counts as loaded once it holds a product, so a store without products would time
    // out here. The macro returns from this helper alone; the calling test goes on after a
    // timeout.
    void waitLoaded(MasterProductScreen &screen)
    {
        QTRY_VERIFY(!screen.products().empty());
    }

    // The screen in the window, its forms on the window's overlay, once its products are loaded.
    void showLoaded(MasterProductScreen &screen)
    {
        // setParent() hides a widget, so show() has to come after it.
        screen.setParent(&_window);
        screen.resize(_window.size());
        screen.show();
        waitLoaded(screen);
    }

    // A new product's form on the loaded screen, the window active so that keys reach it; null when it never
    // shows.
    AddMasterProductModal *newProductFormOf(MasterProductScreen &screen)
    {
        showLoaded(screen);
        _window.activateWindow();
        if (!QTest::qWaitForWindowActive(&_window))
            return nullptr;
        screen._openMasterFormModal(std::nullopt);
        AddMasterProductModal *form = nullptr;
        // QTRY_VERIFY returns without a value when it fails, which a function returning a pointer
        // cannot do. waitUntil() leaves the pointer null instead, and the callers check it with
        // QVERIFY.
        testing::waitUntil([&] { return (form = _window.findChild<AddMasterProductModal *>()) != nullptr; },
                           "the new product's form");
        return form;
    }

private slots:
    void initTestCase()
    {
        // Comes first, so that standard locations asked for from here on are Qt's test folders and
        // not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _db = std::make_unique<dbtest::DatabaseFolder>();
        _server = testing::startDevServer();
        // The address is known only once the server runs, so the variable is set after the start
        // and before a test makes its first request.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _window.resize(1280, 720);
        _window.show();
        // The overlay is a child of the window, which deletes it. Forms opened by a screen appear
        // on this root.
        app::AppOverlay::setRoot(new app::AppOverlay(&_window));
    }

    void init()
    {
        // The order matters: the store is reset and the old session dropped before the new
        // sign-in, and the request log is cleared after it, so that what signing in sent is not
        // counted by a test. Clearing the scripts removes replies that a failed test never used
        // up.
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        _server->clearRequests();
        _server->clearScripts();
        app::AppToast::hide();
    }

    // Picks tapped in a list scrolled to its middle, five on a row's box and five on the row itself, the events
    // run between taps or not at all: each turns that row over, and the list never moves.
    void importPicksStayOnTheirRow_data()
    {
        QTest::addColumn<bool>("settle");
        QTest::newRow("events run between taps") << true;
        QTest::newRow("taps before anything runs") << false;
    }
    void importPicksStayOnTheirRow()
    {
        QFETCH(bool, settle);
        // Twenty-four products, ap-101 to ap-124 with barcodes 8850000000101 to 8850000000124:
        // enough rows for the list to scroll, and ids that tell one row from another.
        Json central = Json::array();
        for (int i = 1; i <= 24; ++i)
            central.push_back(Json{{"id", "ap-" + std::to_string(100 + i)},
                                   {"name", "สินค้าเดี่ยว " + std::to_string(i)},
                                   {"barcode", std::to_string(8850000000100LL + i)},
                                   {"price", 10}});
        _server->store()["admin_products"] = central;
        app::TouchScrolling::install();
        // The guard takes touch scrolling away on every way out, a failed check included, so that
        // later tests run without it.
        const auto uninstall = qScopeGuard([] { app::TouchScrolling::uninstall(); });
        app::ModalBuilder builder = [] { return new app::catalogue::AdminImportDialog({}, {}); };
        auto task = app::showResponsiveModal(std::move(builder), &_window, app::catalogue::AdminImportDialog::kWidth);
        app::catalogue::AdminImportDialog *dialog = nullptr;
        // The dialog appears and loads while events run, so the search itself is repeated until
        // there is a dialog and it has finished loading.
        QTRY_VERIFY((dialog = _window.findChild<app::catalogue::AdminImportDialog *>()) && !dialog->isLoading());
        QCOMPARE(dialog->filteredProducts().size(), std::size_t(24));
        app::ResponsiveModal *modal = app::ResponsiveModal::of(dialog);
        // Waits for the modal's own animation to end, as positions measured while it runs would be
        // out of date by the time of the tap. Looking at direct children only keeps an animation
        // deeper in the dialog from holding this up.
        QTRY_VERIFY(!modal->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly));
        const QList<QWidget *> rows = dialog->findChildren<QWidget *>(QStringLiteral("ImportRow"));
        QCOMPARE(rows.size(), 24);
        QScrollArea *list = nullptr;
        // Climbs from a row to the nearest scroll area around it, so the list found is the one
        // that really scrolls these rows.
        for (QWidget *up = rows.first(); up && !list; up = up->parentWidget())
            list = qobject_cast<QScrollArea *>(up);
        QVERIFY(list);
        QScrollBar *bar = list->verticalScrollBar();
        // A failed row leaves no dialog behind for the next one to find.
        const auto closeDialog = qScopeGuard([dialog = QPointer(dialog)] {
            // The pointer is null once the dialog has been closed and deleted in the normal way,
            // so this acts only when a check failed in between.
            if (dialog)
                app::ResponsiveModal::pop(dialog);
        });
        QTRY_VERIFY2(bar->maximum() > 100, "the list scrolls"); // laid out on a busy machine too
        // In the middle the list has room to move both ways, so a jump up or down would show in
        // the bar's value.
        bar->setValue(bar->maximum() / 2);
        const int middle = bar->value();
        QWidget *row = nullptr;
        // Picks the row whose centre is nearest to the middle of the viewport, so that the taps
        // land on a row that is in view. On a tie the earlier row stays.
        for (QWidget *candidate : rows)
            if (!row ||
                qAbs(candidate->mapTo(list->viewport(), candidate->rect().center()).y() -
                     list->viewport()->height() / 2) <
                    qAbs(row->mapTo(list->viewport(), row->rect().center()).y() - list->viewport()->height() / 2))
                row = candidate;
        // The id is taken by index, which is right only while the rows are found in the order of
        // filteredProducts().
        const QString id = app::jsonText(dialog->filteredProducts()[std::size_t(rows.indexOf(row))], "id");
        // A guarded pointer: if a tap made the dialog build its rows anew, the box would be
        // deleted and this would turn null, which is checked after the taps.
        const QPointer<QCheckBox> box = row->findChild<QCheckBox *>();
        // Both points are fixed on the screen before the first tap. If the list scrolled, a later
        // tap would therefore hit another row and the selection would show it.
        const QPoint boxAt = box->mapToGlobal(box->rect().center());
        // Thirty pixels in from the right edge, to tap the row itself and not its box.
        const QPoint rowAt = row->mapToGlobal(QPoint(row->width() - 30, row->height() / 2));

        testing::PlatformMouse mouse;
        int taps = 0;
        for (const QPoint at : {boxAt, rowAt})
            for (int i = 0; i < 5; ++i) {
                // Taps 100–150 ms apart: every second one is the second half of a double click.
                if (i % 2 == 0)
                    mouse.click(at);
                else
                    mouse.clickSoonAfter(at);
                ++taps;
                // When settling, the state is checked after each tap. Otherwise five taps are sent
                // before events run: after the box's five the count is 5, odd, so the row is
                // picked; after the row's five it is 10, even, so nothing is. A lost or doubled
                // tap would turn that round.
                if (settle || i == 4) {
                    QCoreApplication::processEvents();
                    QCOMPARE(dialog->selectedIds(), taps % 2 ? QSet<QString>{id} : QSet<QString>{});
                    QCOMPARE(bar->value(), middle);
                    QVERIFY2(box, "the tapped row is still the one on screen");
                    QCOMPARE(box->isChecked(), taps % 2 == 1);
                }
            }
        app::ResponsiveModal::pop(dialog);
        // A dialog closed without an import gives null. Awaiting the task also makes sure that the
        // modal's coroutine has ended before the test does.
        QVERIFY(testing::await(std::move(task)).is_null());
        QTRY_VERIFY(!_window.findChild<app::catalogue::AdminImportDialog *>());
    }

    // The dialog opens whole, its buttons inside the window, on a large window and a small one (its list
    // then scrolls in less room); the form's own height was taken for its layout's shorter measure, and
    // its bottom lay below a 1280 x 720 window.
    void theImportDialogFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("800x600") << QSize(800, 600);
    }
    void theImportDialogFitsTheWindow()
    {
        QFETCH(QSize, size);
        const QSize before = _window.size();
        // The window is shared, so its size is put back even when a check fails; other tests count
        // on 1280 x 720.
        const auto restore = qScopeGuard([&] { _window.resize(before); });
        _window.resize(size);
        app::ModalBuilder builder = [] { return new app::catalogue::AdminImportDialog({}, {}); };
        auto task = app::showResponsiveModal(std::move(builder), &_window, app::catalogue::AdminImportDialog::kWidth);
        app::catalogue::AdminImportDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window.findChild<app::catalogue::AdminImportDialog *>()) && !dialog->isLoading());
        app::ResponsiveModal *modal = app::ResponsiveModal::of(dialog);
        // The geometry is read only after the opening animation is over, when the modal is in its
        // final place.
        QTRY_VERIFY(!modal->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly));
        for (const char *name : {"ImportCancel", "ImportConfirm", "ImportClose"}) {
            auto *button = dialog->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(button && button->isVisible(), name);
            // The button's rectangle in window coordinates. The modal's frameGeometry() is in its
            // parent's coordinates, so comparing the two relies on that parent starting at the
            // window's top left corner.
            const QRect shown(button->mapTo(&_window, QPoint()), button->size());
            QVERIFY2(_window.rect().contains(shown) && modal->frameGeometry().contains(shown),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(QLatin1String(name)).arg(shown.x())
                                    .arg(shown.y()).arg(shown.width()).arg(shown.height())));
        }
        // The full height is asked for only where the window has room for it; in the 600 pixel
        // window the dialog may be lower, as long as its buttons are inside.
        if (size.height() >= 720)
            QCOMPARE(dialog->height(), app::catalogue::AdminImportDialog::kHeight);
        app::ResponsiveModal::pop(dialog);
        QVERIFY(testing::await(std::move(task)).is_null());
        QTRY_VERIFY(!_window.findChild<app::catalogue::AdminImportDialog *>());
    }

    void importCountsTheAcceptedAndTheProductAppears()
    {
        MasterProductScreen screen;
        waitLoaded(screen);
        // The second product has its barcode as a number and no price, and must be accepted like
        // the first, whose barcode is text.
        const Json picked{{"products",
                           {Json{{"id", "ap-2"}, {"name", "น้ำดื่ม 1.5 ลิตร"}, {"barcode", "8851952350024"}, {"price", 15}},
                            Json{{"id", "ap-4"}, {"name", "ชาเขียว 420 มล."}, {"barcode", 8850999320014LL}},
                            Json{{"id", "ap-6"}, {"name", "ขนมปังกรอบ เนยสด"}, {"barcode", "8851952350017"}}}},
                          {"local_category_id", "mc-drinks"}};
        // The third barcode is the store's already: the back end refuses it.
        testing::await(screen._importProducts(picked));

        // One request for each product picked, the refused one included, then a single report that
        // names just the accepted ones.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).size(), 3);
        const QList<devserver::Request> reports = _server->requestsTo(QStringLiteral("PATCH"), QStringLiteral("/admin/products"));
        QCOMPARE(reports.size(), 1);
        // Comparing the whole text means that an extra key or a third id would fail as well.
        QCOMPARE(bodyOf(reports.first()).dump(),
                 std::string("{\"action\":\"increment_import\",\"product_ids\":[\"ap-2\",\"ap-4\"]}"));
        QVERIFY(hasProductNamed(screen.products(), "น้ำดื่ม 1.5 ลิตร"));
        QVERIFY(hasProductNamed(screen.products(), "ชาเขียว 420 มล."));
        QCOMPARE(toastText(), QStringLiteral("นำเข้าสินค้าสำเร็จ 2 รายการ!"));

        // The counts are read back from the back end: ap-2 was reported as imported, while the
        // refused ap-6 must still be at 0.
        const std::vector<Json> central = testing::await(app::catalogue::MasterApi::adminProducts());
        for (const Json &product : central) {
            if (product["id"] == "ap-2")
                QCOMPARE(product["import_count"], Json(5));
            if (product["id"] == "ap-6")
                QCOMPARE(product["import_count"], Json(0));
        }
    }

    void anImportWhereAllWasRefusedIsNoSuccess()
    {
        MasterProductScreen screen;
        waitLoaded(screen);
        // One refusal for each of the two products, so that none gets through.
        for (int i = 0; i < 2; ++i)
            _server->script(QStringLiteral("POST"), QStringLiteral("/master-products"), Reply::error(500, "ระบบขัดข้อง"));
        testing::await(screen._importProducts(
            Json{{"products", {Json{{"id", "ap-2"}, {"name", "a"}}, Json{{"id", "ap-9"}, {"name", "b"}}}},
                 {"local_category_id", nullptr}}));
        // With nothing accepted there is nothing to report, so no count may be raised. The user
        // must see an error toast, not a success with a count of zero.
        QVERIFY(_server->requestsTo(QStringLiteral("PATCH"), QStringLiteral("/admin/products")).isEmpty());
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->colour(), app::theme::AppColors::error);
        QVERIFY(!toastText().contains(QStringLiteral("สำเร็จ 0")));
    }

    void bulkDeleteCountsWhatTheBackEndAccepted()
    {
        MasterProductScreen screen;
        waitLoaded(screen);
        // Two pictures lie in the store's own folder and a third in a separate temporary one, so
        // the test can tell a picture the app may delete from a file that merely appears in a row.
        const QString folder = app::catalogue::productPicturesFolder(kDemoStore);
        const QString waterPicture = QDir(folder).filePath(QStringLiteral("mp-water.jpg"));
        const QString colaPicture = QDir(folder).filePath(QStringLiteral("mp-cola.jpg"));
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("keep.jpg"));
        for (const QString &path : {waterPicture, colaPicture, outside})
            touch(path);
        // The local rows tie each product to its picture; the deletion has to go by these paths.
        dbtest::query("INSERT INTO products (id, brand_id, name, local_image_path) VALUES (?, ?, ?, ?)",
                      {"mp-water", kDemoStore.toStdString(), "น้ำ", waterPicture.toStdString()});
        dbtest::query("INSERT INTO products (id, brand_id, name, local_image_path) VALUES (?, ?, ?, ?)",
                      {"mp-cola", kDemoStore.toStdString(), "โคล่า", colaPicture.toStdString()});
        dbtest::query("INSERT INTO products (id, brand_id, name, local_image_path) VALUES (?, ?, ?, ?)",
                      {"mp-chips", kDemoStore.toStdString(), "มัน", outside.toStdString()});

        // Just the cola's deletion is refused, which gives the test a product whose row and
        // picture must both survive.
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/master-products/mp-cola"), Reply::error(500, "x"));
        // Of the four ids the water and the chips are accepted, the cola is refused by the script
        // and the last belongs to no product, hence 2/4 in the toast. That last id has a slash and
        // a blank in it, which must not upset the others.
        testing::await(screen._deleteProducts({QStringLiteral("mp-water"), QStringLiteral("mp-cola"),
                                                QStringLiteral("mp-chips"), QStringLiteral("no/such id")}));
        QCOMPARE(toastText(), QStringLiteral("ลบสินค้าสำเร็จ 2/4 รายการ"));
        QCOMPARE(screen.products().size(), size_t(1));

        // Accepted: row and picture gone. Refused: both stay. A path outside the store's folder is never removed.
        QVERIFY(!QFile::exists(waterPicture));
        QVERIFY(QFile::exists(colaPicture));
        QVERIFY(QFile::exists(outside));
        // The one row left is the cola's. The chips' row is gone although its picture stayed, so
        // keeping the file outside the folder does not keep the row.
        QCOMPARE(dbtest::query("SELECT id FROM products ORDER BY id").size(), size_t(1));
        QCOMPARE(dbtest::query("SELECT id FROM products")[0]["id"], Json("mp-cola"));
    }

    // A refused price, cost or starting stock is named under its field and nothing reaches the back end.
    void refusedNumbersAreNamedUnderTheirField_data()
    {
        // The field is the object name of the input; its error label has the same name with Error
        // added, which is how the test finds it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("price -10") << "MasterPrice" << "-10" << "ราคาต้องไม่ติดลบ";
        // 1e12 is read as a number, so the reason given is the upper limit and not the one for
        // letters.
        QTest::newRow("price 1e12") << "MasterPrice" << "1e12" << "ราคาต้องน้อยกว่า 1,000,000 บาท";
        QTest::newRow("price blank") << "MasterPrice" << "" << "ระบุราคา";
        QTest::newRow("cost -1") << "MasterCost" << "-1" << "ราคาต้องไม่ติดลบ";
        QTest::newRow("cost letters") << "MasterCost" << "abc" << "ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)";
        QTest::newRow("stock -5") << "MasterStock" << "-5" << "จำนวนสต็อกต้องไม่ติดลบ";
        QTest::newRow("stock 99,999,999,999") << "MasterStock" << "99999999999" << "จำนวนต้องน้อยกว่า 1,000,000";
    }

    void refusedNumbersAreNamedUnderTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        MasterProductScreen screen;
        showLoaded(screen);
        screen._openMasterFormModal(std::nullopt);
        AddMasterProductModal *form = nullptr;
        QTRY_VERIFY((form = _window.findChild<AddMasterProductModal *>()));
        form->findChild<QLineEdit *>(QStringLiteral("MasterName"))->setText(QStringLiteral("น้ำแร่ทดสอบ"));
        // A valid name and price go in first and the value under test last, so a single field is
        // wrong. In the price rows that value overwrites the 15.
        form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
        form->findChild<QLineEdit *>(field)->setText(value);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("MasterSave")), Qt::LeftButton);
        auto *error = form->findChild<QLabel *>(field + QStringLiteral("Error"));
        QTRY_VERIFY(error && error->isVisible());
        QCOMPARE(error->text(), reason);
        QVERIFY(!app::ResponsiveModal::of(form)->isClosing());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).isEmpty());
        // A second screen loads its products anew, which shows that the back end holds no such
        // product, whatever the first screen's list says.
        MasterProductScreen again;
        waitLoaded(again);
        QVERIFY(!hasProductNamed(again.products(), "น้ำแร่ทดสอบ"));
        app::ResponsiveModal::pop(form);
        QTRY_VERIFY(!_window.findChild<AddMasterProductModal *>());
        // The screen is a local object in a shared window, so it is taken out of the window before
        // it goes out of scope.
        screen.setParent(nullptr);
    }

    // A name another product has asks first ("กลับไปแก้ชื่อ" saves nothing); a name longer than the back end
    // keeps is cut in the field. What was saved is read back from the back end.
    void theNameIsAskedAboutOrCut_data()
    {
        QTest::addColumn<QString>("editing"); // the product's id; blank for a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer"); // to the duplicate question; blank when none is expected
        QTest::addColumn<QString>("saved");  // the name then read back
        QTest::addColumn<int>("copies");     // products of that name then
        const QString cola = QStringLiteral("โคล่า 325 มล.");
        const QString water = QStringLiteral("น้ำดื่ม 600 มล.");
        // The blank answer means that no question is expected, so the save has to finish without
        // one.
        QTest::newRow("new name") << "" << "น้ำแร่ 500 มล." << "" << "น้ำแร่ 500 มล." << 1;
        QTest::newRow("taken, no") << "" << cola << "ConfirmNo" << cola << 1;
        // The blanks around the name are dropped before it is compared, so this still counts as
        // the water's name.
        QTest::newRow("taken with blanks, no") << "" << "  " + water + " " << "ConfirmNo" << water << 1;
        // After a yes there are two of that name, the old product and the new one.
        QTest::newRow("taken, yes") << "" << cola << "ConfirmYes" << cola << 2;
        // The product being edited is left out of the comparison, or saving it under its own name
        // would ask about itself.
        QTest::newRow("its own name when edited") << "mp-cola" << cola << "" << cola << 1;
        // Of the 5,000 characters the first 100 are kept.
        QTest::newRow("5,000 characters") << "" << QString(5000, QChar(0x0E01)) << "" << QString(100, QChar(0x0E01)) << 1;
    }

    void theNameIsAskedAboutOrCut()
    {
        QFETCH(QString, editing);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        QFETCH(int, copies);
        MasterProductScreen screen;
        showLoaded(screen);
        // Stays empty for a new product, so the same call below opens either a blank form or one
        // for editing.
        std::optional<Json> edited;
        for (const Json &product : screen.products())
            if (!editing.isEmpty() && product["id"] == editing.toStdString())
                edited = product;
        screen._openMasterFormModal(edited);
        AddMasterProductModal *form = nullptr;
        QTRY_VERIFY((form = _window.findChild<AddMasterProductModal *>()));
        // An accepted save closes and deletes the form, so the checks after it go through this
        // pointer, which then turns null, and not through the plain one.
        QPointer<AddMasterProductModal> alive(form);
        form->findChild<QLineEdit *>(QStringLiteral("MasterName"))->setText(typed);
        form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
        const auto question = [this] { return _window.findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")); };

        // The save is started here but awaited only after the question is answered. Awaiting it at
        // once would block on a question that nobody clicks.
        QCoro::Task<> saving = form->_saveProduct();
        if (!answer.isEmpty()) {
            QTRY_VERIFY(question());
            question()->findChild<QPushButton *>(answer)->click();
        }
        testing::await(std::move(saving));
        const bool kept = answer == QStringLiteral("ConfirmNo");
        // Only a no keeps the form: then nothing is posted and it stays open. In the other rows
        // there is one POST, for an edit as well as for a new product, and the form is closing or
        // already gone.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).size(), kept ? 0 : 1);
        QCOMPARE(alive && !app::ResponsiveModal::of(alive)->isClosing(), kept);
        const std::vector<Json> products = testing::await(app::catalogue::MasterApi::fetch()).products;
        // Counted in a list fetched anew, with the exact name: a name saved with its blanks or not
        // cut would not be counted.
        QCOMPARE(int(std::count_if(products.begin(), products.end(),
                                   [&saved](const Json &p) { return p.value("name", "") == saved.toStdString(); })),
                 copies);
        if (alive)
            app::ResponsiveModal::pop(alive);
        QTRY_VERIFY(!_window.findChild<AddMasterProductModal *>());
        // The question sits on the same window, so the test waits until it has gone too; the next
        // row looks it up by the same name.
        QTRY_VERIFY(!question());
        screen.setParent(nullptr);
    }

    // A quick typist's keys, about 60 ms apart with Tab at once between fields: the barcode and the SKU, the
    // price and the cost each land in their own field, as typed, and are saved so.
    void aQuickTypistsFieldsAreSavedAsTyped()
    {
        MasterProductScreen screen;
        AddMasterProductModal *form = newProductFormOf(screen);
        QVERIFY(form);
        const auto fieldOf = [form](const char *name) { return form->findChild<QLineEdit *>(QLatin1String(name)); };
        fieldOf("MasterName")->setText(QStringLiteral("น้ำแร่พิมพ์เร็ว"));
        // Puts the focus in the named field and waits until it is really there before typing. A
        // tab among the keys moves on to the next field, so the form's tab order is tested as
        // well.
        const auto typeFrom = [&](const char *name, const QString &keys) {
            QLineEdit *field = fieldOf(name);
            field->setFocus(Qt::OtherFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
            testing::KeyTyping::typeByHand(_window.windowHandle(), keys, testing::KeyTyping::kQuickTypistGapMs);
        };
        // The tab after the barcode must lead to the SKU, and the one after the price to the cost.
        typeFrom("MasterBarcode", QStringLiteral("885000000096\tTST-96"));
        typeFrom("MasterPrice", QStringLiteral("55\t30"));
        QCOMPARE(fieldOf("MasterBarcode")->text(), QStringLiteral("885000000096"));
        QCOMPARE(fieldOf("MasterSku")->text(), QStringLiteral("TST-96"));
        QCOMPARE(fieldOf("MasterPrice")->text(), QStringLiteral("55"));
        QCOMPARE(fieldOf("MasterCost")->text(), QStringLiteral("30"));

        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("MasterSave")), Qt::LeftButton);
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).size(), 1);
        const Json sent = bodyOf(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).last());
        // Codes go out as text and amounts as numbers: the typed 55 is sent as 55.0, not as a
        // string.
        QCOMPARE(sent["barcode"], Json("885000000096"));
        QCOMPARE(sent["sku"], Json("TST-96"));
        QCOMPARE(sent["price"], Json(55.0));
        QCOMPARE(sent["cost_price"], Json(30.0));
        // Nothing here closes the form; it has to go by itself once the save is accepted.
        QTRY_VERIFY(!_window.findChild<AddMasterProductModal *>());
        screen.setParent(nullptr);
    }

    // A typist who rolls a word's keys at a scanner's pace, or types every key so, with no Enter after them:
    // the name keeps every key, with no notice, and is saved whole.
    void aRolledNameIsSavedWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("rolled");
        // From index 3, four keys are rolled: the letters c, o, l, a inside Chocolate. In the next
        // row all eleven keys of the name are, the blank included.
        QTest::newRow("cola rolled") << QStringLiteral("Chocolate cake") << 3 << 4;
        QTest::newRow("every key 35 ms apart") << QStringLiteral("Rolled Cafe") << 0 << 11;
    }

    void aRolledNameIsSavedWhole()
    {
        QFETCH(QString, name);
        QFETCH(int, from);
        QFETCH(int, rolled);
        MasterProductScreen screen;
        AddMasterProductModal *form = newProductFormOf(screen);
        QVERIFY(form);
        form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
        auto *field = form->findChild<QLineEdit *>(QStringLiteral("MasterName"));
        field->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));

        testing::KeyTyping::typeRolling(_window.windowHandle(), name, from, rolled);
        // The text is compared only when no scan is taken to be under way any more, since keys may
        // be held back until that is decided.
        QVERIFY(testing::waitUntil([] { return !app::scanUnderWay(); }, "the keys let go"));
        QCOMPARE(field->text(), name);
        // A notice here would mean that the typing had been taken for a scan.
        QVERIFY(!app::AppToast::current());
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("MasterSave")), Qt::LeftButton);
        QTRY_COMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).size(), 1);
        const Json sent = bodyOf(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).last());
        QCOMPARE(sent["name"], Json(name.toStdString()));
        QTRY_VERIFY(!_window.findChild<AddMasterProductModal *>());
        screen.setParent(nullptr);
    }

    // A scan with the keyboard in the product's name, its Enter on time or late: the name stays as it was
    // and nothing is saved. In the barcode field, made for codes, the code is the field's text, and nothing
    // is saved either.
    void aScanInTheFormSavesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("enterAfter");
        // Two fields with three delays each give six rows.
        for (const char *field : {"MasterName", "MasterBarcode"})
            for (const int late : {5, 150, 400})
                QTest::addRow("%s, Enter after %d ms", field, late) << QString::fromLatin1(field) << late;
    }

    void aScanInTheFormSavesNothing()
    {
        QFETCH(QString, field);
        QFETCH(int, enterAfter);
        MasterProductScreen screen;
        AddMasterProductModal *form = newProductFormOf(screen);
        QVERIFY(form);
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("MasterName"));
        auto *barcode = form->findChild<QLineEdit *>(QStringLiteral("MasterBarcode"));
        // The name and the price are valid beforehand, so nothing but the handling of the scan
        // stands between its Enter and a save.
        name->setText(QStringLiteral("น้ำแร่สแกน"));
        form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
        QLineEdit *at = form->findChild<QLineEdit *>(field);
        at->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(at));

        testing::KeyTyping::scan(_window.windowHandle(), QStringLiteral("8850000000096"), true, false, ulong(enterAfter));
        // The sign that the scan has been dealt with depends on the field: the barcode field takes
        // the code as its text, while in the name field a toast appears. Waiting for that sign
        // keeps the checks below from passing too early.
        if (at == barcode)
            QTRY_COMPARE(barcode->text(), QStringLiteral("8850000000096"));
        else
            QTRY_VERIFY(app::AppToast::current());
        // Runs the events still waiting, so that a save set off by the Enter would show in the
        // checks that follow.
        QCoreApplication::processEvents();
        QCOMPARE(name->text(), QStringLiteral("น้ำแร่สแกน"));
        QVERIFY(!app::ResponsiveModal::of(form)->isClosing());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).isEmpty());
        app::ResponsiveModal::pop(form);
        QTRY_VERIFY(!_window.findChild<AddMasterProductModal *>());
        screen.setParent(nullptr);
    }

    void theFormStaysOpenUntilTheSaveIsAccepted()
    {
        MasterProductScreen screen;
        showLoaded(screen);
        Json cola;
        for (const Json &product : screen.products())
            if (product["id"] == "mp-cola")
                cola = product;
        screen._openMasterFormModal(cola);
        AddMasterProductModal *form = nullptr;
        QTRY_VERIFY((form = _window.findChild<AddMasterProductModal *>()));
        QPointer<AddMasterProductModal> alive(form);
        // When a product is edited its stock is shown but cannot be typed over.
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("MasterStock"))->text(), QStringLiteral("5.0"));
        QVERIFY(form->findChild<QLineEdit *>(QStringLiteral("MasterStock"))->isReadOnly());

        // A barcode another product has: refused, the form keeps what was typed and says why.
        auto *barcode = form->findChild<QLineEdit *>(QStringLiteral("MasterBarcode"));
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("MasterName"));
        // The same barcode that the back end refuses in the import test.
        barcode->setText(QStringLiteral("8851952350017"));
        name->setText(QStringLiteral("โคล่า 325 มล. (ใหม่)"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("MasterSave")), Qt::LeftButton);
        // The refusal arrives after the request, so the test waits for the text. The form must
        // then have left its saving state, or a second try would not be possible.
        QTRY_VERIFY(!form->errorText().isEmpty());
        QVERIFY(!form->isSaving());
        QVERIFY(form->errorText().contains(QStringLiteral("บาร์โค้ดนี้มีอยู่ในคลังสินค้าแล้ว")));
        QVERIFY(alive && !app::ResponsiveModal::of(form)->isClosing());
        QCOMPARE(name->text(), QStringLiteral("โคล่า 325 มล. (ใหม่)"));
        const Json refused = bodyOf(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/master-products")).last());
        // The id marks the request as a change to the cola, and the stock is left out of it, so an
        // edit cannot overwrite the amount the back end holds.
        QCOMPARE(refused["id"], Json("mp-cola"));
        QVERIFY(!refused.contains("stock"));

        // With a barcode that is accepted, the same open form saves at the second try, the new
        // name still in it.
        barcode->setText(QStringLiteral("8851959132012"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("MasterSave")), Qt::LeftButton);
        // The pointer is tested first, because the form may already be deleted, and then there is
        // no modal to ask.
        QTRY_VERIFY(!alive || app::ResponsiveModal::of(alive)->isClosing());
        // The first screen has to show the new name by itself; the test does not reload it.
        QTRY_VERIFY(hasProductNamed(screen.products(), "โคล่า 325 มล. (ใหม่)"));
        // The stock held by the back end (5.0) is untouched by the edit.
        for (const Json &product : screen.products())
            if (product["id"] == "mp-cola")
                QCOMPARE(product["stock"], Json(5.0));
        screen.setParent(nullptr);
    }
};

PLATTERA_TEST_MAIN(TestMasterCatalogue)
#include "tst_master_catalogue.moc"
