/*
 * Drives the recipe screen and its line dialog against a development server, and checks what ends
 * up in the screen's book and in the server's requests. The server, the window and the overlay are
 * made once and shared by the tests, while the server's data, the app's storage and the session
 * are set up anew before each one. A test opens a screen, waits until it has loaded, then edits
 * lines and saves or answers the unsaved dialog. Where it matters what the server holds, a second
 * screen of the same product reads it back.
 */
#include "app/catalogue/recipe_api.h"
#include "app/catalogue/recipe_screen.h"
#include "app/core/preferences_store.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/toast_card.h"
#include "app/session/storage_service.h"
#include "devserver/dev_server.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QLabel>
#include <QtTest>

using app::catalogue::ProductRecipeScreen;
using app::catalogue::RecipeLineDialog;
using devserver::Reply;

namespace {
using testing::kDemoStore;
// After resetStore this product has no saved recipe; the tests that expect an empty saved set rely
// on it.
const QString kLatte = QStringLiteral("d677b3a2-de46-5516-ae55-5e1d9844a3fc");

// The name is just the id again, so a name such as สันคอหมู read back later cannot have come from
// this line.
Json line(const char *ingredient, double base)
{
    return Json{{"ingredient_id", ingredient}, {"ingredient_name", ingredient}, {"base_unit", "g"},
                {"quantity_base", base}, {"waste_percent", 0.0}};
}
} // namespace

class TestRecipeEditor : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<devserver::DevServer> _server;
    QWidget _window;

    void waitLoaded(ProductRecipeScreen &screen)
    {
        QTRY_VERIFY(!screen.isBusy());
        QVERIFY2(screen.errorText().isEmpty(), qPrintable(screen.errorText()));
    }

    void answerUnsaved(const char *button)
    {
        QPushButton *choice = nullptr;
        // The condition assigns choice anew on each try, because the dialog may come up some time
        // after the action that asks for it. Only children of _window are searched, so the dialog
        // has to appear in that window.
        QTRY_VERIFY((choice = _window.findChild<QPushButton *>(QString::fromLatin1(button))));
        QTest::mouseClick(choice, Qt::LeftButton);
        // Waits until the dialog is gone, so that a second question in the same test is not
        // answered on the old one.
        QTRY_VERIFY(!_window.findChild<QWidget *>(QStringLiteral("RecipeUnsavedDialog")));
    }

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
        _window.resize(1280, 720);
        _window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&_window));
    }

    void init()
    {
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), kDemoStore));
        // Comes after the sign-in, so that the requests a test looks at are its own.
        _server->clearRequests();
        _server->clearScripts();
    }

    void aSavedRecipeReadsBack()
    {
        ProductRecipeScreen screen(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(screen);
        QVERIFY(screen.book().saved.isEmpty());
        screen.applyLine(line("i-pork", 150), std::nullopt);
        QVERIFY(testing::await(screen._save()));

        ProductRecipeScreen again(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(again);
        QCOMPARE(again.book().saved, QSet<QString>{"normal"});
        QCOMPARE(again.book().lines.at("normal").size(), size_t(1));
        QCOMPARE(again.book().lines.at("normal").front()["quantity_base"], Json(150.0));
        QCOMPARE(again.book().lines.at("normal").front()["ingredient_name"], Json("สันคอหมู"));
        QCOMPARE(_server->requestsTo(QStringLiteral("GET"), QStringLiteral("/recipes")).last().query.queryItemValue(
                     QStringLiteral("product_id")),
                 kLatte);
    }

    // A quantity or loss the line cannot have keeps the dialog open with the reason under its field; the
    // saved recipe on the stand-in stays as it was.
    void aRefusedLineSaysWhyUnderItsField_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("waste");
        QTest::addColumn<QString>("quantityReason");
        QTest::addColumn<QString>("wasteReason");
        QTest::newRow("quantity abc") << "abc" << "0" << "จำนวนต้องเป็นตัวเลข" << "";
        QTest::newRow("quantity 0") << "0" << "0" << "จำนวนต้องมากกว่า 0" << "";
        // Reads as a number, so it is the upper limit that refuses it; the commas are in the row's
        // name only.
        QTest::newRow("quantity 99,999,999,999") << "99999999999" << "0" << "จำนวนต้องน้อยกว่า 1,000,000" << "";
        QTest::newRow("waste 150 %") << "150" << "150" << "" << "เปอร์เซ็นต์สูญเสียต้องอยู่ระหว่าง 0 ถึง 100";
        // Both reasons at once: checking does not stop at the first bad field. -5abc is refused as
        // not a number, not as a number below 0.
        QTest::newRow("both") << "-5abc" << "x" << "จำนวนต้องเป็นตัวเลข" << "เปอร์เซ็นต์ต้องเป็นตัวเลข";
    }

    void aRefusedLineSaysWhyUnderItsField()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, waste);
        QFETCH(QString, quantityReason);
        QFETCH(QString, wasteReason);
        ProductRecipeScreen screen(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(screen);
        RecipeLineDialog dialog(screen.ingredients(), screen.units(), std::nullopt, QStringLiteral("ธรรมดา"));
        // With an ingredient chosen, a missing one cannot be the reason for the refusal.
        QVERIFY(!dialog.chosenIngredientId().isEmpty());
        dialog.findChild<QLineEdit *>(QStringLiteral("RecipeQuantity"))->setText(quantity);
        dialog.findChild<QLineEdit *>(QStringLiteral("RecipeWaste"))->setText(waste);
        dialog.confirm();
        for (const auto &[name, reason] : {std::pair{"RecipeQuantityError", quantityReason}, {"RecipeWasteError", wasteReason}}) {
            auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
            // isHidden tells whether the label itself was hidden; isVisible would be false for
            // both labels, since the dialog is never shown.
            QCOMPARE(label->isHidden(), reason.isEmpty());
            QCOMPARE(label->text(), reason);
        }
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/recipes")).isEmpty());
        ProductRecipeScreen again(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(again);
        QVERIFY(again.book().saved.isEmpty());
    }

    void theUnsavedMarkIsPerSize()
    {
        ProductRecipeScreen screen(kLatte, QStringLiteral("อเมริกาโน่"), QString(), &_window);
        screen.show();
        waitLoaded(screen);
        screen.applyLine(line("i-pork", 10), std::nullopt);
        // Switching away from unsaved edits asks; "ไม่บันทึก" keeps them in memory, still marked.
        screen.selectSize(QStringLiteral("jumbo"));
        answerUnsaved("RecipeDiscard");
        QTRY_COMPARE(screen.currentSize(), QStringLiteral("jumbo"));
        screen.applyLine(line("i-pork", 30), std::nullopt);
        QCOMPARE(screen.book().unsaved, (QSet<QString>{"normal", "jumbo"}));
        // _save stores the current size only: jumbo with 30 goes to the server, while normal with
        // 10 keeps its mark.
        QVERIFY(testing::await(screen._save()));
        QCOMPARE(screen.book().unsaved, QSet<QString>{"normal"});
        QCOMPARE(screen.book().saved, QSet<QString>{"jumbo"});
    }

    void saveAndLeaveLeavesOnlyAfterEverySizeWasSaved()
    {
        ProductRecipeScreen screen(kLatte, QStringLiteral("อเมริกาโน่"), QString(), &_window);
        screen.show();
        waitLoaded(screen);
        QSignalSpy left(&screen, &ProductRecipeScreen::leaving);
        screen.applyLine(line("i-pork", 10), std::nullopt);

        // The scripted failure serves one POST; the second attempt below gets through without
        // clearScripts.
        _server->script(QStringLiteral("POST"), QStringLiteral("/recipes"), Reply::error(500, "บันทึกไม่ได้"));
        screen.requestLeave();
        answerUnsaved("RecipeSaveAndGo");
        // current() can be null until the toast comes up, and the empty text lets the check go on
        // trying.
        QTRY_COMPARE(app::AppToast::current() ? app::AppToast::current()->message() : QString(), QStringLiteral("บันทึกไม่ได้"));
        // The toast may show before the save has ended, and a count of leaving taken too early
        // would prove nothing.
        QTRY_VERIFY(!screen.isBusy());
        QCOMPARE(left.count(), 0);
        QVERIFY(screen.book().unsaved.contains(QStringLiteral("normal")));

        screen.requestLeave();
        answerUnsaved("RecipeSaveAndGo");
        QTRY_COMPARE(left.count(), 1);
        QVERIFY(!screen.book().hasUnsaved());
    }

    void anIngredientBeyondTheFirstHundredIsFoundNotSwapped()
    {
        // Fill the store's kitchen with 100 ingredients ahead of cocoa.
        ProductRecipeScreen first(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(first);
        // A reference into the server's own store, so what is pushed here is what the next load
        // draws on.
        Json &kitchen = _server->store()["inventory"][kDemoStore.toStdString()]["ingredients"];
        for (int i = 0; i < 100; ++i)
            kitchen.push_back(Json{{"id", "i-fill-" + std::to_string(i)}, {"name", "วัตถุดิบเติม " + std::to_string(i)},
                                   {"base_unit_id", "u-g"}, {"on_hand", 0}, {"units", Json::array()}});
        kitchen.push_back(Json{{"id", "i-cocoa"}, {"name", "ผงโกโก้"}, {"base_unit_id", "u-g"}, {"on_hand", 0},
                               {"units", Json::array()}});
        const Json body{{"product_id", kLatte.toStdString()},
                        {"variant_key", "normal"},
                        {"yield_quantity", 1.0},
                        {"items", {Json{{"ingredient_id", "i-cocoa"}, {"quantity_base", 12.0}, {"waste_percent", 0}}}}};
        // save gives back something that tests true when it failed, hence the negation.
        QVERIFY(!testing::await(app::catalogue::RecipeApi::save(body)));

        ProductRecipeScreen screen(kLatte, QStringLiteral("อเมริกาโน่"), QString());
        waitLoaded(screen);
        // The kitchen now holds at least 101 ingredients and the screen has 100 of them, with
        // cocoa left out.
        QCOMPARE(screen.ingredients().size(), size_t(100));
        const Json loaded = screen.book().lines.at("normal").front();
        QCOMPARE(loaded["ingredient_name"], Json("วัตถุดิบ"));

        RecipeLineDialog editing(screen.ingredients(), screen.units(), loaded, QStringLiteral("ธรรมดา"));
        // The id comes from the line being edited; falling back to the first ingredient of the
        // list would swap it on the next confirm.
        QCOMPARE(editing.chosenIngredientId(), QStringLiteral("i-cocoa"));

        RecipeLineDialog adding(screen.ingredients(), screen.units(), std::nullopt, QStringLiteral("ธรรมดา"));
        adding.setSearchText(QStringLiteral("โกโก้"));
        // Runs the search and waits for its end, so the checks below see its result. โกโก้ is a
        // part of ผงโกโก้, and the match becomes the chosen ingredient.
        testing::await(adding.searchNow());
        QCOMPARE(adding.chosenIngredientId(), QStringLiteral("i-cocoa"));
        QCOMPARE(adding.findChild<QComboBox *>(QStringLiteral("RecipeIngredient"))->currentText(), QStringLiteral("ผงโกโก้"));
    }
};

PLATTERA_TEST_MAIN(TestRecipeEditor)
#include "tst_recipe_editor.moc"
