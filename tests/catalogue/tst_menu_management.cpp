/*
 * Drives the menu screen, its product form and the topping groups against a dev server in the same
 * process and a local database, then checks what reached the back end, the till's copy and the
 * widgets. Before each test, init renews the database, the server's store and the sign-in, and
 * empties the request log and the scripted replies; cleanup clears the global toast and overlay
 * root. A test changes the form's state or types into its fields, scripts refusals where needed,
 * saves, and compares the logged requests with a fresh read through posInit. Tasks that stop at a
 * dialog are started without awaiting them, so the test can answer it.
 */
#include "app/catalogue/menu_api.h"
#include "app/catalogue/menu_management_screen.h"
#include "app/catalogue/product_form.h"
#include "app/catalogue/recipe_screen.h"
#include "app/catalogue/topping_groups.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "devserver/dev_server.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/resize_sweep.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QtTest>

using app::catalogue::MenuManagementScreen;
using app::catalogue::ProductFormModal;
using app::catalogue::ToppingGroups;
using devserver::Reply;

namespace {

using testing::kDemoStore;

// A real JPEG is encoded in memory, so the upload gets valid picture bytes without a file on disk.
QByteArray jpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// No match gives a null Json, so callers test is_object() or is_null(). An entry without an id
// reads as empty text, but an id that is not text makes value() throw.
Json findById(const Json &list, const std::string &id)
{
    for (const Json &entry : list)
        if (entry.value("id", std::string()) == id)
            return entry;
    return Json();
}

// Returns the first entry with exactly this name, so it cannot tell one item from two; the test
// for duplicate names counts entries instead.
Json findByName(const Json &list, const std::string &name)
{
    for (const Json &entry : list)
        if (entry.value("name", std::string()) == name)
            return entry;
    return Json();
}

// Wraps a task so that a test can start it, go on working the widgets and poll `done`. The flag is
// set after the task has ended and is held by reference, so the caller's bool must outlive the
// task.
QCoro::Task<> keep(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

// Like keep, for tasks that answer a bool. The answer is dropped, so callers judge the save by its
// effects.
QCoro::Task<> keepBool(QCoro::Task<bool> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

} // namespace

class TestMenuManagement : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // Started once and shared by the tests; init resets its store rather than starting a new
    // server.
    std::unique_ptr<devserver::DevServer> _server;
    // One database per test. cleanup drops it before the next init, because make_unique would
    // otherwise build the new folder while the old one still exists.
    std::unique_ptr<dbtest::DatabaseFolder> _folder;

    // Asks the server for what a till would download, with the stored token. It reads the back
    // end's present state, not the screen's list, so it shows whether a save or delete really
    // arrived.
    Json posInit()
    {
        const QString token = testing::await(app::StorageService::getToken()).value_or(QString());
        return testing::await(app::sendInventoryRequest("GET", app::ApiService::initPos(), token)).body;
    }

    // The screen is returned without being shown, for tests that need its data and save path but
    // no focus or visible widgets. The caller owns it.
    std::unique_ptr<MenuManagementScreen> loadedScreen()
    {
        auto screen = std::make_unique<MenuManagementScreen>();
        // QTRY_VERIFY leaves with a bare `return;`, which is not allowed in a function that
        // returns a value, so it runs inside a lambda. A timeout marks the test as failed, but the
        // screen is still returned, with an empty list.
        [&] { QTRY_VERIFY(!screen->products().empty()); }();
        return screen;
    }

    // Builds the form directly, without the screen's modal, so _saveAndClose can be awaited with
    // no window. A null item means a new one. The form has no parent here, so callers put it in a
    // unique_ptr.
    ProductFormModal *formFor(MenuManagementScreen &screen, const Json &item)
    {
        // The save callback may run after the screen is gone. The QPointer is then null and the
        // save answers false.
        QPointer<MenuManagementScreen> self(&screen);
        const bool editing = item.is_object();
        const Json id = editing ? item["id"] : Json();
        // The callback puts the item's id back into the record before saving, so an edit changes
        // that item instead of making another.
        ProductFormModal::SaveCallback save = [self, editing, id](Json record) -> QCoro::Task<bool> {
            if (editing)
                record["id"] = id;
            co_return self ? co_await self->_saveProductData(record) : false;
        };
        return new ProductFormModal(screen.brandId(), screen.categories(), item, save, {});
    }

    // The screen in a shown window with an overlay for its forms, once its items are loaded; null when they
    // never load. The caller removes the overlay root.
    MenuManagementScreen *shownScreen(QWidget &window)
    {
        // The overlay root is set before the screen is built, so a form opened later has somewhere
        // to go. The overlay and the screen are children of the window and go with it, even when
        // null is returned.
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new MenuManagementScreen(&window);
        screen->resize(window.size());
        screen->show();
        return QTest::qWaitFor([screen] { return !screen->products().empty(); }) ? screen : nullptr;
    }

    // A local copy row of the till, with its downloaded picture.
    QString addLocalCopy(const std::string &id, const QString &picture)
    {
        // Opening the file does not create its folder, so the folder must exist already. The
        // content is not a real picture, since the tests look at whether the file exists.
        QFile file(picture);
        file.open(QIODevice::WriteOnly);
        file.write("png");
        file.close();
        dbtest::query("INSERT INTO products (id, brand_id, name, local_image_path) VALUES (?, ?, ?, ?)",
                      {Json(id), Json(kDemoStore.toStdString()), Json("x"), Json(picture.toStdString())});
        return picture;
    }
    // Counts rows in the till's own database. Read beside posInit, it shows on which side an item
    // was deleted.
    qint64 localRows(const std::string &id)
    {
        return qint64(dbtest::query("SELECT id FROM products WHERE id = ?", {Json(id)}).size());
    }

private slots:
    // Runs once, before the first test. Test mode and the temporary preferences file are set
    // first, so nothing below touches the user's own settings. The address goes into the
    // environment after the start, when the server can tell it.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    // The order matters. The old session is cleared before the new sign-in, and the request log is
    // emptied last, so the sign-in's own calls are not in it. Clearing the scripts keeps a refusal
    // that one test left unused from answering the next.
    void init()
    {
        _folder = std::make_unique<dbtest::DatabaseFolder>();
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        _server->clearRequests();
        _server->clearScripts();
    }

    // Qt Test calls this after a failed test too, so a check that returns early still leaves no
    // toast, overlay root or database behind.
    void cleanup()
    {
        app::AppToast::hide();
        app::AppOverlay::setRoot(nullptr); // a test's window, with its overlay, is gone
        _folder.reset();
    }

    void itemSavedFromTheFormIsSoldByTheTill()
    {
        auto screen = loadedScreen();
        std::unique_ptr<ProductFormModal> form(formFor(*screen, Json()));
        // Writing to the state skips the input fields, so this test covers the save path and not
        // what the fields accept.
        app::catalogue::ProductFormState &state = form->editState();
        state.name = QStringLiteral("ชาเย็นพิเศษ");
        state.price = QStringLiteral("45");
        state.priceJumbo = QStringLiteral("60");
        state.options.push_back(Json{{"name", "หวาน"}, {"type", "single"}, {"required", true},
                                     {"choices", Json::array({Json{{"name", "น้อย"}, {"price", 0}}})}});
        // The upload is slow; saving meanwhile waits for it, so the item carries the new picture.
        _server->script(QStringLiteral("POST"), QStringLiteral("/upload"),
                        Reply{200, Json{{"success", true}, {"fileName", "https://img.test/p/new.jpg"}}, {}, 400});
        bool uploaded = false;
        // The task runs as far as its first wait as soon as it is called, which is why
        // isUploading() already holds on the next line.
        QCoro::Task<> upload = keep(form->_uploadPicture(app::ProcessedImage{jpeg(), QStringLiteral("shot.jpg")}), uploaded);
        QVERIFY(form->isUploading());
        testing::await(form->_saveAndClose());
        // The test never waited for the upload itself, so the flag being set shows that the save
        // did.
        QVERIFY(uploaded);

        const devserver::Request sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/upload")).at(0);
        QVERIFY(sent.header("authorization").startsWith("Bearer "));
        // The folder part has to come before the file part in the multipart body, so the positions
        // are compared as well as their presence.
        const qsizetype folder = sent.body.indexOf("name=\"folder\"");
        const qsizetype file = sent.body.indexOf("name=\"file\"");
        QVERIFY(folder >= 0 && file > folder);
        QVERIFY(sent.body.contains(kDemoStore.toUtf8()));

        // The typed "45" arrives as the number 45, while the special price, which was left blank,
        // arrives as null and not as 0.
        const Json product = findByName(posInit()["products"], "ชาเย็นพิเศษ");
        QVERIFY2(product.is_object(), "the saved item is missing from /pos/init");
        QCOMPARE(product["image_name"], Json("https://img.test/p/new.jpg"));
        QCOMPARE(product["price"], Json(45.0));
        QVERIFY(product["price_special"].is_null());
        QCOMPARE(product["options"][0]["name"], Json("หวาน"));
        // The screen refreshes its own list after the save, which may end later than the awaited
        // call, so this check polls.
        QTRY_VERIFY(findByName(screen->products(), "ชาเย็นพิเศษ").is_object());
    }

    void refusedSaveKeepsTheFormOpen()
    {
        auto screen = loadedScreen();
        const Json latte = findByName(screen->products(), "ลาเต้");
        std::unique_ptr<ProductFormModal> form(formFor(*screen, latte));
        // A form just filled from an item must equal that item, or leaving it untouched would ask
        // about changes.
        QVERIFY(!form->_hasUnsavedChanges());
        // The comma makes this price invalid, so the form stops the save itself and no request
        // goes out. The second price is valid, and there the refusal comes from the server.
        form->editState().price = QStringLiteral("1,000");
        testing::await(form->_saveAndClose());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).isEmpty());
        form->editState().price = QStringLiteral("52");
        _server->script(QStringLiteral("POST"), QStringLiteral("/products"), Reply::error(400, "ราคาซ้ำ"));
        testing::await(form->_saveAndClose());
        // After the server's refusal the form is ready to save again and still holds the typed 52,
        // while the back end keeps the old price.
        QVERIFY(!form->isSaving());
        QCOMPARE(form->state().price, QStringLiteral("52"));
        QCOMPARE(findById(posInit()["products"], latte["id"].get<std::string>())["price"], latte["price"]);
        // The edit names the item, so the same item changes.
        testing::await(form->_saveAndClose());
        // The refused request was logged as well, so last() picks the repeated one. The script
        // answered one request, which is why the same save now goes through.
        const Json sent = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).last().json();
        QCOMPARE(sent["id"], latte["id"]);
        QCOMPARE(findById(posInit()["products"], latte["id"].get<std::string>())["price"], Json(52.0));
    }

    // A pasted 5,000-character name is cut where the back end keeps names, and the till gets the cut one.
    void aLongNameIsCutInTheField()
    {
        auto screen = loadedScreen();
        std::unique_ptr<ProductFormModal> form(formFor(*screen, Json()));
        form->editState().price = QStringLiteral("45");
        // insert() goes through the field, so its length limit applies; a write to editState would
        // bypass it. Of 5,000 characters 100 remain. This Thai letter takes three bytes in UTF-8,
        // so a limit counted in bytes would keep fewer.
        form->findChild<QLineEdit *>(QStringLiteral("ProductName"))->insert(QString(5000, QChar(0x0E01)));
        testing::await(form->_saveAndClose());
        QVERIFY(findByName(posInit()["products"], QString(100, QChar(0x0E01)).toStdString()).is_object());
    }

    // Each refused value is named under its own field, and the item reaches neither the back end nor the
    // till.
    void refusedValuesAreNamedUnderTheirField_data()
    {
        // The rows cover three kinds of refusal: missing, not a number and out of range. "1e12"
        // does parse as a number, so it gets the message about the upper limit, not the one about
        // digits.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("price -45") << "price" << "-45" << "ราคาต้องไม่ติดลบ";
        QTest::newRow("price 1e12") << "price" << "1e12" << "ราคาต้องน้อยกว่า 1,000,000 บาท";
        QTest::newRow("price blank") << "price" << "" << "กรุณากรอกราคา";
        QTest::newRow("price letters") << "price" << "สี่สิบ" << "ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)";
        QTest::newRow("special -10") << "price_special" << "-10" << "ราคาต้องไม่ติดลบ";
        QTest::newRow("jumbo 1e12") << "price_jumbo" << "1e12" << "ราคาต้องน้อยกว่า 1,000,000 บาท";
        QTest::newRow("name blank") << "name" << "   " << "กรุณากรอกชื่อเมนู";
    }

    void refusedValuesAreNamedUnderTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        auto screen = loadedScreen();
        std::unique_ptr<ProductFormModal> form(formFor(*screen, Json()));
        app::catalogue::ProductFormState &state = form->editState();
        state.name = QStringLiteral("ชาใหม่");
        state.price = QStringLiteral("45");
        // The map points into the form's live state, so writing through it edits the form. The
        // pointers are valid as long as the form is.
        const std::map<QString, QString *> fields{{"name", &state.name},
                                                  {"price", &state.price},
                                                  {"price_special", &state.priceSpecial},
                                                  {"price_jumbo", &state.priceJumbo}};
        *fields.at(field) = value;
        testing::await(form->_saveAndClose());
        // Name and price start out valid, so exactly one error shows that the bad value did not
        // spill over to another field.
        QCOMPARE(form->fieldErrors().size(), size_t(1));
        QCOMPARE(form->fieldErrors().at(field), reason);
        const std::map<QString, QString> labels{{"name", "ProductNameError"},
                                                {"price", "ProductPriceError"},
                                                {"price_special", "ProductPriceSpecialError"},
                                                {"price_jumbo", "ProductPriceJumboError"}};
        // The form is not shown in this test, so isVisible() would be false for any label.
        // isHidden() tells whether the label itself was hidden.
        auto *label = form->findChild<QLabel *>(labels.at(field));
        QVERIFY(label && !label->isHidden());
        QCOMPARE(label->text(), reason);
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).isEmpty());
        QVERIFY(findByName(posInit()["products"], "ชาใหม่").is_null());

        // Mended, it saves, and the line says nothing any more.
        *fields.at(field) = field == QLatin1String("name") ? QStringLiteral("ชาใหม่") : QStringLiteral("45");
        // A mended size price equals the normal price of 45. It is not below it, so the save asks
        // nothing about size prices.
        testing::await(form->_saveAndClose());
        QVERIFY(form->fieldErrors().empty());
        QCOMPARE(findByName(posInit()["products"], "ชาใหม่")["price"], Json(45.0));
    }

    // A topping choice's price is refused under the choice's row when it is not a price; one below 0
    // takes something off the item ("ไม่ใส่ไข่ −5") and is kept, unless it takes more than the item's
    // lowest price.
    void aToppingChoicePriceIsAPrice_data()
    {
        // `kept` is read only in rows without a reason; the 0.0 in the refused rows is a filler.
        // With a price of 45, -45 brings the item to exactly 0 and is allowed, while -50 would
        // give -5. With a blank item price there is nothing to measure -5 against, so it is kept.
        QTest::addColumn<QString>("itemPrice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason"); // empty: the choice is added
        QTest::addColumn<double>("kept");
        QTest::newRow("-5 takes off") << "" << "-5" << "" << -5.0;
        QTest::newRow("12.75") << "" << "12.75" << "" << 12.75;
        QTest::newRow("letters") << "" << "5x" << "ราคาต้องเป็นตัวเลข (ไม่ต้องใส่จุลภาค)" << 0.0;
        QTest::newRow("-1,000,000") << "" << "-1000000" << "ราคาต้องน้อยกว่า 1,000,000 บาท" << 0.0;
        QTest::newRow("-45 of 45: free") << "45" << "-45" << "" << -45.0;
        QTest::newRow("-50 of 45") << "45" << "-50" << "ลดได้ไม่เกินราคาเมนู ฿45 (ราคาจะต่ำกว่า 0 บาท)" << 0.0;
    }
    void aToppingChoicePriceIsAPrice()
    {
        QFETCH(QString, itemPrice);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        QFETCH(double, kept);
        auto screen = loadedScreen();
        std::unique_ptr<ProductFormModal> form(formFor(*screen, Json()));
        form->editState().price = itemPrice;
        // The groups load in the background. Waiting for them first makes sure that the added
        // group is the last entry when its key is read.
        QTRY_VERIFY(!form->toppingGroups()->entries().empty());
        form->setToppingsOpen(true);
        form->addToppingGroup();
        // The key is part of the object names of this group's widgets, so the lookups below find
        // this group's row and no other.
        const int key = form->toppingGroups()->entries().back().key;
        // Taken before the choice is confirmed, so the check at the end does not rely on a new
        // group starting empty.
        const size_t choices = form->toppingGroups()->find(key)->group["choices"].size();
        auto *name = form->findChild<QLineEdit *>(QStringLiteral("ToppingChoiceName%1").arg(key));
        auto *price = form->findChild<QLineEdit *>(QStringLiteral("ToppingChoicePrice%1").arg(key));
        QVERIFY(name && price);
        QTest::keyClicks(name, QStringLiteral("egg"));
        // The field can hold a price of its own, and typed keys would be added to it.
        price->clear();
        QTest::keyClicks(price, typed);
        form->findChild<QAbstractButton *>(QStringLiteral("ToppingChoiceConfirm%1").arg(key))->click();
        auto *error = form->findChild<QLabel *>(QStringLiteral("ToppingChoicePriceError%1").arg(key));
        QVERIFY(error);
        // A hidden label may still have text, so it is read as "no error" before comparing.
        QCOMPARE(error->isHidden() ? QString() : error->text(), reason);
        const Json &list = form->toppingGroups()->find(key)->group["choices"];
        // A refused choice must leave the list as long as it was; an accepted one is added at the
        // end, where its price is read.
        QCOMPARE(list.size(), reason.isEmpty() ? choices + 1 : choices);
        if (reason.isEmpty())
            QCOMPARE(list.back()["price"].get<double>(), kept);
    }

    // A size price below the normal one is labelled "(+)" but sold as the figure itself: it is asked
    // about first, with the price the till will charge. "กลับไปแก้ราคา" saves nothing and returns to the
    // field; "บันทึกราคานี้" saves it as typed. A size above the normal price, or 0 (no such size), asks
    // nothing.
    void aSizePriceBelowTheNormalOneAsksFirst_data()
    {
        // With a normal price of 45, each size below it is named in the question, and the focus
        // should return to the first one named. In the jumbo row the special price of 55 is above
        // 45, so just the jumbo size is asked about.
        QTest::addColumn<QString>("special");
        QTest::addColumn<QString>("jumbo");
        QTest::addColumn<QString>("question"); // empty: none asked
        QTest::addColumn<QString>("field");
        QTest::newRow("special 40 of 45") << "40" << "" << "ราคาไซส์ พิเศษ ฿40" << "ProductPriceSpecial";
        QTest::newRow("jumbo 30.5 of 45") << "55" << "30.5" << "ราคาไซส์ จัมโบ้ ฿30.5" << "ProductPriceJumbo";
        QTest::newRow("both") << "40" << "44" << "ราคาไซส์ พิเศษ ฿40, จัมโบ้ ฿44" << "ProductPriceSpecial";
        QTest::newRow("special 55") << "55" << "65" << "" << "";
        QTest::newRow("no special size") << "0" << "" << "" << "";
    }
    void aSizePriceBelowTheNormalOneAsksFirst()
    {
        QFETCH(QString, special);
        QFETCH(QString, jumbo);
        QFETCH(QString, question);
        QFETCH(QString, field);
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        // Looks the dialog up afresh at each call, so the same lambda shows both that it has
        // opened and that it has gone.
        const auto asked = [&window] { return window.findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")); };
        // Kept in a local and not awaited, because the test itself has to work the form that this
        // opens.
        QCoro::Task<> opened = screen->_openProductFormModal(Json());
        ProductFormModal *form = nullptr;
        QTRY_VERIFY((form = window.findChild<ProductFormModal *>()));
        form->editState().name = QStringLiteral("ชาไซส์");
        form->editState().price = QStringLiteral("45");
        form->editState().priceSpecial = special;
        form->editState().priceJumbo = jumbo;
        // Null means that the item is not on the back end; otherwise the result is a pair, whose
        // members may be null. That keeps "not saved" apart from "saved without these sizes".
        const auto savedPrices = [this] {
            const Json saved = findByName(posInit()["products"], "ชาไซส์");
            return saved.is_null() ? Json() : Json::array({saved["price_special"], saved["price_jumbo"]});
        };

        bool done = false;
        QCoro::Task<> first = keep(form->_saveAndClose(), done);
        // Rows that expect no question end here, once the save has finished without a dialog and
        // the item has arrived.
        if (question.isEmpty()) {
            QTRY_VERIFY(done);
            QVERIFY(!asked());
            QVERIFY(!savedPrices().is_null());
            return;
        }
        QTRY_VERIFY(asked());
        // The texts of all the labels are joined, so the check does not depend on which label
        // carries the question.
        const QStringList texts = [&] {
            QStringList all;
            for (QLabel *label : asked()->findChildren<QLabel *>())
                all << label->text();
            return all;
        }();
        QVERIFY2(texts.join(QLatin1Char('\n')).contains(question + QStringLiteral(" ต่ำกว่าราคาปกติ ฿45")), qPrintable(texts.join(QLatin1Char('|'))));
        // Going back ends the save task, but no request has been sent and the item does not exist
        // yet.
        asked()->findChild<QPushButton *>(QStringLiteral("ConfirmNo"))->click();
        QTRY_VERIFY(done);
        QTRY_VERIFY(!asked());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).isEmpty());
        QVERIFY(savedPrices().is_null());
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), field);

        done = false;
        // The answer is not remembered: saving the same prices again asks again.
        QCoro::Task<> second = keep(form->_saveAndClose(), done);
        QTRY_VERIFY(asked());
        asked()->findChild<QPushButton *>(QStringLiteral("ConfirmYes"))->click();
        QTRY_VERIFY(done);
        // Exactly one request in the log proves that the save that was turned back sent nothing.
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).size(), 1);
        const Json prices = savedPrices();
        // A blank size is stored as null and a typed one as its number, so the "both" row gives 40
        // and 44.
        QCOMPARE(prices[0], special.isEmpty() ? Json() : Json(special.toDouble()));
        QCOMPARE(prices[1], jumbo.isEmpty() ? Json() : Json(jumbo.toDouble()));
        QTRY_VERIFY(!window.findChild<ProductFormModal *>());
    }

    // A second item of a name asks first; "กลับไปแก้ชื่อ" saves nothing, "บันทึกชื่อซ้ำ" saves it.
    void aSecondItemOfANameAsksFirst()
    {
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        const auto count = [this](const std::string &name) {
            int n = 0;
            // The reply is kept in a named value because the loop runs over a part of it; a
            // temporary would be destroyed before the loop read it.
            const Json init = posInit();
            for (const Json &product : init["products"])
                n += product.value("name", std::string()) == name;
            return n;
        };
        QCOMPARE(count("ลาเต้"), 1);
        const auto question = [&window] { return window.findChild<QWidget *>(QStringLiteral("StoreConfirmDialog")); };

        // Editing the item under its own name asks nothing.
        QCoro::Task<> editing = screen->_openProductFormModal(findByName(screen->products(), "ลาเต้"));
        ProductFormModal *form = nullptr;
        QTRY_VERIFY((form = window.findChild<ProductFormModal *>()));
        // The price is changed so that the save has something to send while the name stays the
        // same.
        form->editState().price = QStringLiteral("55");
        bool done = false;
        QCoro::Task<> saved = keep(form->_saveAndClose(), done);
        QTRY_VERIFY(done);
        QVERIFY(!question());
        QTRY_VERIFY(!window.findChild<ProductFormModal *>());
        // Drops the edit's own POST from the log, or the check below for no requests would fail.
        _server->clearRequests();

        QCoro::Task<> opened = screen->_openProductFormModal(Json());
        QTRY_VERIFY((form = window.findChild<ProductFormModal *>()));
        // The spaces around the name must not hide the duplicate. The count of 2 at the end also
        // shows that the name was stored trimmed, since count compares exactly.
        form->editState().name = QStringLiteral(" ลาเต้ ");
        form->editState().price = QStringLiteral("50");

        done = false;
        QCoro::Task<> first = keep(form->_saveAndClose(), done);
        QTRY_VERIFY(question());
        QVERIFY(question()->findChild<QLabel *>() != nullptr);
        question()->findChild<QPushButton *>(QStringLiteral("ConfirmNo"))->click();
        QTRY_VERIFY(done);
        QTRY_VERIFY(!question());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).isEmpty());
        QCOMPARE(count("ลาเต้"), 1);

        done = false;
        QCoro::Task<> second = keep(form->_saveAndClose(), done);
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>(QStringLiteral("ConfirmYes"))->click();
        QTRY_VERIFY(done);
        QCOMPARE(count("ลาเต้"), 2);
        QTRY_VERIFY(!window.findChild<ProductFormModal *>());

        // Clears the root while the window still exists. A failed check returns before this line,
        // and cleanup then does it.
        app::AppOverlay::setRoot(nullptr);
    }

    void deletesGoLocallyOnlyAfterTheBackEndAccepted()
    {
        auto screen = loadedScreen();
        const QString pictures = app::catalogue::productPicturesFolder(kDemoStore);
        // addLocalCopy writes into this folder but does not create it.
        QDir().mkpath(pictures);
        QTemporaryDir elsewhere;
        // This is a reference to the server's live store, so the added item is there for the
        // requests that follow. Its id has a space, a slash and a question mark to test how ids
        // are put into a path.
        Json &products = _server->store()["products"];
        products.push_back(Json{{"id", "a b/c?d"}, {"name", "แปลก"}, {"price", 10}});
        std::vector<std::string> ids;
        for (size_t i = 0; i < 3; ++i)
            ids.push_back(products[i]["id"].get<std::string>());
        ids.push_back("a b/c?d");
        // A slash would name a subfolder, so the file for this id is "a b_c?d.png".
        for (const std::string &id : ids)
            addLocalCopy(id, QDir(pictures).filePath(QString::fromStdString(id).replace(QLatin1Char('/'), QLatin1Char('_')) + ".png"));
        // A path outside the store's picture folder is never deleted.
        const QString outside = elsewhere.filePath(QStringLiteral("keep.png"));
        // The first item's row now points outside the picture folder. Its row must still go while
        // that file stays.
        dbtest::query("UPDATE products SET local_image_path = ? WHERE id = ?", {Json(outside.toStdString()), Json(ids[0])});
        QFile(outside).open(QIODevice::WriteOnly);

        // One of the four deletes is refused, so the call below must report 3.
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/products/") + QString::fromStdString(ids[1]),
                        Reply::error(500, "ลบไม่ได้"));
        QStringList asked;
        for (const std::string &id : ids)
            asked << QString::fromStdString(id);
        QCOMPARE(testing::await(screen->_deleteProducts(asked)), 3);
        // The id went as one path segment.
        QStringList deletePaths;
        // The awkward id was asked for last, so its request is the last path. The slash is still
        // %2F there; sent bare, it would split the id into two segments.
        for (const devserver::Request &request : _server->requests())
            if (request.method == QLatin1String("DELETE"))
                deletePaths << request.path;
        QVERIFY2(deletePaths.last().endsWith(QLatin1String("/a b%2Fc?d")), qPrintable(deletePaths.last()));

        const Json init = posInit();
        QVERIFY(findById(init["products"], ids[1]).is_object());
        // The three accepted items must be gone on both sides, and the refused one, ids[1], must
        // still be there on both.
        for (const std::string &gone : {ids[0], ids[2], ids[3]}) {
            QVERIFY2(findById(init["products"], gone).is_null(), gone.c_str());
            QCOMPARE(localRows(gone), 0);
        }
        QCOMPARE(localRows(ids[1]), 1);
        QVERIFY(QFile::exists(outside));
        // The picture of a deleted item inside the folder goes with its row, while the refused
        // item keeps its picture.
        QVERIFY(!QFile::exists(QDir(pictures).filePath(QString::fromStdString(ids[2]) + ".png")));
        QVERIFY(QFile::exists(QDir(pictures).filePath(QString::fromStdString(ids[1]) + ".png")));

        // The form's delete: a refusal keeps the till's copy.
        _server->script(QStringLiteral("DELETE"), QStringLiteral("/products/") + QString::fromStdString(ids[1]),
                        Reply::error(403, "ไม่มีสิทธิ์"));
        // The scripted 403 answers this first call, so the local row stays. The second call has no
        // script left, and the item goes from both sides.
        testing::await(screen->_deleteProductData(QString::fromStdString(ids[1])));
        QCOMPARE(localRows(ids[1]), 1);
        testing::await(screen->_deleteProductData(QString::fromStdString(ids[1])));
        QCOMPARE(localRows(ids[1]), 0);
        QVERIFY(findById(posInit()["products"], ids[1]).is_null());
    }

    void toppingGroupsOfTheForm()
    {
        auto screen = loadedScreen();
        std::unique_ptr<ProductFormModal> form(formFor(*screen, Json()));
        QTRY_VERIFY(!form->toppingGroups()->entries().empty());
        // Counted before anything is added. The two groups stored later must raise the back end's
        // number by exactly 2.
        const size_t before = form->toppingGroups()->entries().size();

        form->addToppingGroup();
        // The key stays the same when the group's id changes on saving, so it is what the test
        // holds on to.
        const int key = form->toppingGroups()->entries().back().key;
        // A new group is selected for the item at once, under a temporary id, until the back end
        // gives it a real one.
        const QString temp = form->state().toppingSelection.last();
        QVERIFY(temp.startsWith(QLatin1String("temp_")));
        form->toppingGroups()->find(key)->group["name"] = " ไข่ ";
        QVERIFY(form->_hasUnsavedChanges());

        // Two quick saves of the new group make one group on the back end.
        bool first = false;
        bool second = false;
        // Both saves start before either has a reply. The second must wait for the first and reuse
        // the id it received; otherwise it too would go out without an id and create a second
        // group.
        QCoro::Task<> a = keepBool(form->_saveInlineToppingGroup(key), first);
        QCoro::Task<> b = keepBool(form->_saveInlineToppingGroup(key), second);
        QTRY_VERIFY(first && second);
        const QList<devserver::Request> saves = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/toppings"));
        QCOMPARE(saves.size(), 2);
        // The first request has no id and so creates the group. The second carries the stored id
        // and so updates it.
        QVERIFY(!saves[0].json()["group"].contains("id"));
        QCOMPARE(saves[0].json()["group"]["name"], Json("ไข่"));
        const std::string stored = form->toppingGroups()->find(key)->group["id"].get<std::string>();
        QCOMPARE(saves[1].json()["group"]["id"], Json(stored));
        // The selection has to follow the change of id, or the item would refer to a group that
        // the back end does not know.
        QCOMPARE(form->state().toppingSelection.last(), QString::fromStdString(stored));

        // A refused save is said and keeps the temporary id out of the item.
        form->addToppingGroup();
        const int refusedKey = form->toppingGroups()->entries().back().key;
        form->toppingGroups()->find(refusedKey)->group["name"] = "พิเศษ";
        // This one reply refuses the save of the group. The save of the item below tries the group
        // again and succeeds.
        _server->script(QStringLiteral("POST"), QStringLiteral("/toppings"), Reply::error(500, "x"));
        QVERIFY(!testing::await(form->_saveInlineToppingGroup(refusedKey)));
        form->editState().name = QStringLiteral("ข้าวไข่");
        form->editState().price = QStringLiteral("40");
        testing::await(form->_saveAndClose());
        const Json item = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).last().json();
        // The unsaved group is stored before the item, so the item names it by its real id.
        for (const Json &id : item["topping_group_ids"])
            QVERIFY2(!QString::fromStdString(id.get<std::string>()).startsWith(QLatin1String("temp_")), id.dump().c_str());
        // Both groups are named by the item: the one stored earlier and the one that was refused
        // at first.
        QCOMPARE(item["topping_group_ids"].size(), size_t(2));
        QCOMPARE(posInit()["topping_options"].size(), before + 2);

        // A refused delete keeps the group; an accepted one drops it and its id.
        _server->script(QStringLiteral("POST"), QStringLiteral("/toppings"), Reply::error(500, "x"));
        // The first call meets the scripted refusal and must change nothing in the form. The
        // second removes the group and takes its id out of the item's selection.
        testing::await(form->_deleteInlineToppingGroup(key));
        QVERIFY(form->toppingGroups()->find(key));
        testing::await(form->_deleteInlineToppingGroup(key));
        QVERIFY(!form->toppingGroups()->find(key));
        QVERIFY(!form->state().toppingSelection.contains(QString::fromStdString(stored)));
        QCOMPARE(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/toppings")).last().json()["action"],
                 Json("delete_group"));
    }

    // A scan in one of the form's fields is refused there and taken back out: the record saved is the one its
    // fields show, never the code the form heard typed (the item's name and prices, a topping group's name, a
    // topping choice's name and price, an option group's name and choice).
    void aRefusedScanLeavesTheRecordAsItsFieldsShow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("enterAfter");
        // Eight fields with two delays make 16 rows. The Enter that ends the scan comes soon after
        // the code or clearly later, and the result must be the same.
        for (const char *field : {"ProductName", "ProductPrice", "ProductPriceJumbo", "ToppingGroupName",
                                  "ToppingChoiceName", "ToppingChoicePrice", "OptionGroupName", "OptionChoice"})
            for (const int late : {5, 150})
                QTest::addRow("%s, Enter after %d ms", field, late) << QString::fromLatin1(field) << late;
    }

    void aRefusedScanLeavesTheRecordAsItsFieldsShow()
    {
        QFETCH(QString, field);
        QFETCH(int, enterAfter);
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        // The keys go to the window as the platform would send them, so the window must be active
        // and the field must have the focus, or they would land elsewhere.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const Json latte = findByName(screen->products(), "ลาเต้");
        QCoro::Task<> open = screen->_openProductFormModal(latte);
        ProductFormModal *form = nullptr;
        QTRY_VERIFY((form = window.findChild<ProductFormModal *>()));
        int key = -1;
        QString name = field;
        // The object names depend on the place: topping fields end in the group's key, option
        // fields in the group's index and, for a choice, its own index, as in OptionChoice0_0. The
        // sections are opened first so that the fields exist.
        if (field.startsWith(QLatin1String("Topping"))) {
            QTRY_VERIFY(!form->toppingGroups()->entries().empty());
            form->setToppingsOpen(true);
            form->addToppingGroup();
            key = form->toppingGroups()->entries().back().key;
            name += QString::number(key);
        } else if (field.startsWith(QLatin1String("Option"))) {
            form->setOptionsOpen(true);
            QAbstractButton *mode = nullptr;
            QTRY_VERIFY((mode = form->findChild<QAbstractButton *>(QStringLiteral("OptionGroupMode0"))));
            mode->click();
            name += field == QLatin1String("OptionChoice") ? QStringLiteral("0_0") : QStringLiteral("0");
        }
        QLineEdit *line = nullptr;
        // The field may appear some time after its section opens. It has to be visible before it
        // can take the focus.
        QTRY_VERIFY((line = form->findChild<QLineEdit *>(name)) && line->isVisible());
        line->setFocus(Qt::OtherFocusReason);
        QVERIFY(testing::waitUntil([line] { return QApplication::focusWidget() == line; }, "the keyboard in the field"));
        if (field == QLatin1String("ToppingChoicePrice")) {
            // A choice that confirming adds: one with a name, and a price typed over the field's own.
            auto *choiceName = form->findChild<QLineEdit *>(QStringLiteral("ToppingChoiceName%1").arg(key));
            QVERIFY(choiceName);
            choiceName->setFocus(Qt::OtherFocusReason);
            QVERIFY(testing::waitUntil([choiceName] { return QApplication::focusWidget() == choiceName; },
                                       "the keyboard in the choice's name"));
            // Moving to the name field and back changes the focus, so the price is focused again
            // and its text selected; the next typing then replaces it.
            testing::KeyTyping::typeByHand(window.windowHandle(), QStringLiteral("egg"));
            line->setFocus(Qt::OtherFocusReason);
            QVERIFY(testing::waitUntil([line] { return QApplication::focusWidget() == line; }, "the keyboard in the price"));
            line->selectAll();
        }
        // Passing true keeps the selection, so a selected price is still replaced by "95". Without
        // a selection the cursor moves to the end, and the scanned digits would be added to the
        // text there.
        line->end(line->hasSelectedText());
        // An empty field gets "95" by hand, so the comparison after the scan has real text that
        // must survive.
        if (line->text().isEmpty() || line->hasSelectedText())
            testing::KeyTyping::typeByHand(window.windowHandle(), QStringLiteral("95"));
        const QString shown = line->text();
        if (field == QLatin1String("ToppingChoicePrice"))
            QCOMPARE(shown, QStringLiteral("95"));

        // The field now holds text typed by hand or its own value, and the 13 digits arrive in it
        // like fast typing. The toast marks the moment when the scan has been refused.
        testing::KeyTyping::scan(window.windowHandle(), QStringLiteral("8850000000012"), true, false, ulong(enterAfter));
        QVERIFY(testing::waitUntil([] { return app::AppToast::current() != nullptr; }, "the scan refused"));
        // Lets events that are still queued run first, so a late change to the field is seen by
        // the comparison.
        QCoreApplication::processEvents();
        QCOMPARE(line->text(), shown);

        // Topping fields are checked on the group's own JSON, with no save of the item. For the
        // group name that is enough, and the test ends there.
        if (key >= 0) {
            const ToppingGroups::Entry *entry = form->toppingGroups()->find(key);
            QVERIFY(entry);
            if (field == QLatin1String("ToppingGroupName")) {
                QCOMPARE(QString::fromStdString(entry->group["name"].get<std::string>()), shown);
                return;
            }
            // The choice is taken as its row shows it.
            const size_t before = entry->group["choices"].size();
            form->findChild<QAbstractButton *>(QStringLiteral("ToppingChoiceConfirm%1").arg(key))->click();
            // The group is looked up again by its key after the click, so the list read here is
            // the current one.
            const Json &choices = form->toppingGroups()->find(key)->group["choices"];
            QCOMPARE(choices.size(), before + 1);
            if (field == QLatin1String("ToppingChoiceName"))
                QCOMPARE(QString::fromStdString(choices.back()["name"].get<std::string>()), shown);
            else
                QCOMPARE(choices.back()["price"].get<double>(), shown.toDouble());
            return;
        }
        testing::await(form->_saveAndClose());
        // One request is expected: the Enter of the scan must not have saved the form by itself.
        // Its record is then compared with the text that the field showed before the scan.
        const QList<devserver::Request> saves = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products"));
        QCOMPARE(saves.size(), 1);
        const Json sent = saves.last().json();
        if (field == QLatin1String("ProductName"))
            QCOMPARE(QString::fromStdString(sent["name"].get<std::string>()), shown);
        else if (field == QLatin1String("ProductPrice"))
            QCOMPARE(sent["price"].get<double>(), shown.toDouble());
        else if (field == QLatin1String("ProductPriceJumbo"))
            QCOMPARE(sent["price_jumbo"].get<double>(), shown.toDouble());
        else if (field == QLatin1String("OptionGroupName"))
            QCOMPARE(QString::fromStdString(sent["options"][0]["name"].get<std::string>()), shown);
        else
            QCOMPARE(QString::fromStdString(sent["options"][0]["choices"][0]["name"].get<std::string>()), shown);
    }

    // The ✕ on a topping choice's picture takes the picture away at once, so Tab never stops on it, where a
    // stray Space took the picture; a tap still does.
    void theChoicePicturesCrossTakesNoTab()
    {
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCoro::Task<> open = screen->_openProductFormModal();
        ProductFormModal *form = nullptr;
        QTRY_VERIFY((form = window.findChild<ProductFormModal *>()));
        QTRY_VERIFY(!form->toppingGroups()->entries().empty());
        form->setToppingsOpen(true);
        form->addToppingGroup();
        const int key = form->toppingGroups()->entries().back().key;
        // The choice is written straight into the group's JSON, which the widgets do not notice,
        // so redraw() has to build its row before the edit button can be found.
        form->toppingGroups()->find(key)->group["choices"] =
            Json::array({Json{{"name", "ไข่ดาว"}, {"price", 10}, {"image_url", "toppings/egg.png"}}});
        form->redraw();
        auto *edit = form->findChild<QAbstractButton *>(QStringLiteral("ToppingChoiceEdit%1_0").arg(key));
        QVERIFY(edit);
        edit->click();
        const QString cross = QStringLiteral("ToppingChoicePictureClear%1").arg(key);
        // The QPointer turns null when the button is destroyed, which is how the test sees that
        // the tap removed it.
        QPointer<QAbstractButton> clear;
        QTRY_VERIFY((clear = form->findChild<QAbstractButton *>(cross)) && clear->isVisible());

        // The Tab check comes first, because the tap takes the button away.
        QVERIFY2(!testing::tabStopsOn(&window, clear), "Tab stopped on the picture's ✕");
        testing::PlatformMouse().click(clear->mapToGlobal(clear->rect().center()));
        QTRY_VERIFY(!clear);
        // A redraw could have put a new button of the same name in place, so the name is looked up
        // once more.
        QVERIFY(!form->findChild<QAbstractButton *>(cross));
    }

    void leavingWithAnEditInsideAGroupAsks()
    {
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        const Json latte = findByName(screen->products(), "ลาเต้");
        const auto formShown = [&window] { return window.findChild<ProductFormModal *>(); };
        // The form sits inside a modal, which handles Escape and knows whether it is closing, so
        // keys and checks go to the modal.
        const auto modalOf = [](QWidget *form) { return app::ResponsiveModal::of(form); };

        // Unchanged: Escape closes at once.
        QCoro::Task<> first = screen->_openProductFormModal(latte);
        QTRY_VERIFY(formShown());
        QTest::keyClick(modalOf(formShown()), Qt::Key_Escape);
        // Closing may take a moment, so a modal that has begun to close is accepted here; the next
        // line waits until the form is gone.
        QTRY_VERIFY(!formShown() || modalOf(formShown())->isClosing());
        QTRY_VERIFY(!formShown());

        // A renamed choice is a change: Escape asks, and the form stays until "ไม่บันทึก".
        QCoro::Task<> second = screen->_openProductFormModal(latte);
        QTRY_VERIFY(formShown());
        ProductFormModal *form = formShown();
        // The change is two levels down, in a choice of an option group, so the comparison with
        // the saved item must look into nested lists.
        form->editState().options[0]["choices"][0]["name"] = "หวานมาก";
        QTest::keyClick(modalOf(form), Qt::Key_Escape);
        QPushButton *discard = nullptr;
        QTRY_VERIFY((discard = window.findChild<QPushButton *>(QStringLiteral("ProductLeaveDiscard"))));
        // While the question is open the modal must not have started to close, or the edit would
        // be lost before the answer.
        QVERIFY(!modalOf(form)->isClosing());
        discard->click();
        QTRY_VERIFY(!formShown());
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/products")).isEmpty());
        app::AppOverlay::setRoot(nullptr);
    }

    // A new item only hints at the recipe; a saved one opens its recipe page above the form, and the
    // form comes back unchanged when the page is left.
    void recipeEntryOpensTheItemsRecipePage()
    {
        QWidget window;
        window.resize(1280, 720);
        // The navigator gets a bare widget for any named route, so no real start page is needed.
        // The recipe page is one the form opens itself.
        auto *navigator = new app::Navigator([](const app::RouteSettings &) { return new QWidget; }, &window);
        navigator->resize(window.size());
        app::Navigator::setRoot(navigator);
        // Pushes a first page, so that currentPage() exists when the screen is made its child and
        // there is something to come back to.
        navigator->pushNamed(QStringLiteral("/"));
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        window.show();
        auto *screen = new MenuManagementScreen(navigator->currentPage());
        QTRY_VERIFY(!screen->products().empty());
        const Json latte = findByName(screen->products(), "ลาเต้");
        const auto formShown = [&window] { return window.findChild<ProductFormModal *>(); };

        QCoro::Task<> creating = screen->_openProductFormModal(Json());
        QTRY_VERIFY(formShown());
        QVERIFY(formShown()->findChild<QWidget *>(QStringLiteral("ProductRecipeHint")));
        QVERIFY(!formShown()->findChild<QWidget *>(QStringLiteral("ProductRecipeEntry")));
        // Closes the form for the new item first, so the next lookup cannot find the old one.
        app::ResponsiveModal::pop(formShown());
        QTRY_VERIFY(!formShown());

        QCoro::Task<> editing = screen->_openProductFormModal(latte);
        QTRY_VERIFY(formShown());
        ProductFormModal *form = formShown();
        QVERIFY(!form->findChild<QWidget *>(QStringLiteral("ProductRecipeHint")));
        auto *button = form->findChild<QPushButton *>(QStringLiteral("ProductRecipeButton"));
        QVERIFY(button);
        // The page is read right after the click with no waiting, so opening it has to happen
        // within the click.
        button->click();
        auto *page = qobject_cast<app::catalogue::ProductRecipeScreen *>(navigator->currentPage());
        QVERIFY(page);
        // The form's modal is hidden while the page is open, not destroyed; the same pointer is
        // found again after the page is left.
        QVERIFY(!app::ResponsiveModal::of(form)->isVisible());
        QTRY_VERIFY(!_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/recipes")).isEmpty());
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/recipes")).first().query.queryItemValue(
                     QStringLiteral("product_id")),
                 app::jsonText(latte, "id"));
        // Waits until the page has finished loading, so it is not popped with a request still
        // running.
        QTRY_VERIFY(!page->isBusy());

        navigator->pop();
        QTRY_VERIFY(app::ResponsiveModal::of(form)->isVisible());
        QCOMPARE(formShown(), form);
        app::ResponsiveModal::pop(form);
        QTRY_VERIFY(!formShown());
        // Both roots point to children of the window, so they are cleared before the window goes
        // out of scope.
        app::Navigator::setRoot(nullptr);
        app::AppOverlay::setRoot(nullptr);
    }

    // The cards' height follows the grid's width and the bar narrows the grid. Swept over widths and the
    // heights around the one where the cards stop fitting, the grid settles: nothing is resized once the
    // window stops, the bar is there exactly when the cards laid out without it do not fit, and without it
    // the last row is whole.
    void theGridSettlesAtEverySize()
    {
        QWidget window;
        MenuManagementScreen *screen = shownScreen(window);
        QVERIFY(screen);
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("MenuItems"));
        QVERIFY(scroll);
        // QRect::bottom() is top + height - 1, so 1 is added to get the first free line below the
        // card. The lowest card is searched for, so the order of the children does not matter.
        auto lastBottom = [scroll] {
            int bottom = 0;
            for (QWidget *card : scroll->widget()->findChildren<QWidget *>(QStringLiteral("MenuCard")))
                bottom = std::max(bottom, card->geometry().bottom() + 1);
            return bottom;
        };
        for (const int width : {420, 800, 1024, 1280}) {
            // At a height of 3000 all the cards fit, so this measures the layout without a bar.
            QCOMPARE(testing::resizesOnceStopped(&window, QSize(width, 3000), scroll->viewport(), screen), 0);
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            // The content height without the bar is the reference for the whole sweep at this
            // width.
            const int content = lastBottom() + 96;
            // The part of the window's height that is not the scroll area. If the area were 2800
            // high, this would be 200, and content of 900 would just fit in a window of 1100.
            const int around = 3000 - scroll->contentsRect().height();
            // A height of 300 forces the bar to appear, so the narrower layout can be measured
            // too.
            QCOMPARE(testing::resizesOnceStopped(&window, QSize(width, 300), scroll->viewport(), screen), 0);
            QVERIFY(scroll->verticalScrollBar()->isVisible());
            // How much lower the content gets once the bar narrows the grid; the 96 cancels out.
            // If 900 fell to 880, there would be 20 heights at which the cards fit with the bar
            // but not without it, and there a layout could keep switching the bar on and off.
            const int narrowed = content - (lastBottom() + 96);
            for (const int height : testing::heightsAroundTheFit(content + around, narrowed)) {
                const QString fault = testing::unsettledAt(&window, QSize(width, height), scroll, content, screen);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                // Without a bar nothing can be scrolled into view, so the last row must end inside
                // the viewport.
                if (!scroll->verticalScrollBar()->isVisible())
                    QVERIFY2(lastBottom() <= scroll->viewport()->height(), qPrintable(QStringLiteral("last row cut at %1").arg(height)));
            }
        }
        app::AppOverlay::setRoot(nullptr);
    }

    void screenFiltersAndSelects()
    {
        auto screen = loadedScreen();
        // The cards are rebuilt some time after the text is set, so the count is polled.
        screen->setSearchText(QStringLiteral("ลาเต้"));
        QTRY_COMPARE(screen->findChildren<QWidget *>(QStringLiteral("MenuCard")).size(), 1);
        screen->_setListView(true);
        // The choice of view is saved at once under the screen's own key, so it can be read back
        // directly.
        QCOMPARE(app::PreferencesStore::instance().getBool(QLatin1String(MenuManagementScreen::kListViewKey)), true);
        QTRY_COMPARE(screen->findChildren<QWidget *>(QStringLiteral("MenuRow")).size(), 1);
        screen->setSearchText(QString());
        // A long press starts the selection with that one id. Toggling the same id empties it, and
        // an empty selection ends the mode by itself.
        screen->_longPressItem(QStringLiteral("x"));
        QVERIFY(screen->selection().active());
        screen->_toggleSelectItem(QStringLiteral("x"));
        QVERIFY(!screen->selection().active());
    }
};

PLATTERA_TEST_MAIN(TestMenuManagement)
#include "tst_menu_management.moc"
