/*
 * Drives the store's settings, table, discount, table QR and sound widgets against a development
 * server it starts itself, and checks both what the screens show and which requests went out. The
 * server is started once and its address handed to the app through the environment. Before each
 * data row the stored data is reset, the demo owner signed in, a new window with its overlay built
 * and the request log emptied, so a request count in a test starts from zero. A test then builds a
 * screen in that window, works it by clicks, keys or direct calls, and reads the outcome from the
 * widgets, the toast, the log or the server. Handlers, toast, overlay and typing state are global,
 * so they are undone after each row.
 */
#include "app/core/preferences_store.h"
#include "app/data/thai_voice.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_reader.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"
#include "app/store/add_discount_modal.h"
#include "app/store/pos_options_settings_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_qr_modal.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/name_entry.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/scanner_keys.h"
#include "app/kit/toast_card.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The store's own forms refuse what is plainly wrong beside the field, and nothing reaches the back end.
class TestStoreForms : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    // One server serves the whole run; init() resets its data and log instead of starting another.
    std::unique_ptr<devserver::DevServer> _server;
    // Built anew for each row. Screens and modals are made under it, which is why the helpers can
    // find them by searching from here.
    std::unique_ptr<QWidget> _window;

    // Read from storage on each call, so it is the token of the latest sign-in; with none stored
    // it is an empty string.
    QString token() { return testing::await(app::StorageService::getToken()).value_or(QString()); }
    // Asks the server itself, not a screen, so comparing the list before and after shows what was
    // really stored. The labels keep the server's order, and a table without one counts as an
    // empty string, so an added table changes the result either way.
    std::vector<QString> tableLabels()
    {
        const app::InventoryReply reply =
            testing::await(app::sendInventoryRequest("GET", app::ApiService::baseUrl() + QStringLiteral("/tables"), token()));
        std::vector<QString> labels;
        for (const Json &table : reply.body["data"])
            labels.push_back(QString::fromStdString(table.value("label", std::string())));
        return labels;
    }
    // Null until such a widget exists under the window, so a test can poll it to wait for a dialog
    // to open.
    QWidget *dialog(const char *name) const { return _window->findChild<QWidget *>(QLatin1String(name)); }
    // Gathers the text of all labels at any depth, hidden ones too; it tells what a dialog says,
    // not what is in view.
    static QStringList texts(QWidget *widget)
    {
        QStringList shown;
        for (QLabel *label : widget->findChildren<QLabel *>())
            shown << label->text();
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Preferences go to a file in a temporary folder, so a run neither reads nor changes the
        // ones of the person running it.
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
        // Set only now because the address is known once the server has started; requests the
        // tests build from ApiService::baseUrl() depend on it.
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        // A name saved or a table added by an earlier row must not decide this one, so the data
        // goes back first, then the stored sign-in is cleared, and only then is the owner signed
        // in again.
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), testing::kDemoStore));
        _window = std::make_unique<QWidget>();
        _window->resize(800, 600);
        _window->show();
        // The overlay is a child of the window and is registered globally, so it has to be
        // unregistered before the window goes.
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        // Comes last so that the requests of signing in are forgotten and the tests can compare
        // exact counts.
        _server->clearRequests();
    }

    void cleanup()
    {
        // The handlers some tests install hold references to their local counters. Those are gone
        // once the test returns, so an empty handler has to replace them before anything calls the
        // channel again.
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer)).setMethodCallHandler({});
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kTextToSpeech)).setMethodCallHandler({});
        app::ThaiVoice::resetForTesting();
        app::AppToast::hide();
        // Has to come before the window is reset: the overlay dies with its window, and the global
        // root would be left pointing at it.
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        // The typing helper's state is static and outlives a test; markRepeats is turned off by
        // one row of the scan test and has to be on again for the next.
        testing::KeyTyping::forget();
        testing::KeyTyping::markRepeats = true;
    }

    // A control that drops something at once, without asking, is passed by Tab, where a stray Space dropped
    // it: the discount's "ล้างค่า" (its dates) and the table QR's "รีเซ็ตเหลือ 1" (every card but the first).
    // A tap still does it.
    void whatDropsAtOnceTakesNoTab_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("discount period") << QStringLiteral("discount");
        QTest::newRow("table QR cards") << QStringLiteral("table QR");
    }

    void whatDropsAtOnceTakesNoTab()
    {
        QFETCH(QString, form);
        // Tab moves the focus within the active window, so without activation the walk over the
        // tab stops would tell nothing.
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        testing::PlatformMouse mouse;
        // Clicks by screen position rather than on the widget itself, so whatever lies over that
        // point gets the click.
        const auto tap = [&mouse](QWidget *widget) { mouse.click(widget->mapToGlobal(widget->rect().center())); };
        // The button of that name or text once it shows; none (the test failed) when it never does.
        const auto shownButton = [this](const QString &key) {
            // A guarded pointer, since a button can be deleted with its dialog between being found
            // and being used; it then reads as null.
            QPointer<QAbstractButton> found;
            const bool shown = testing::waitUntil([&] {
                // Hidden buttons are passed over, and if several visible ones match, the last
                // found is taken.
                for (QAbstractButton *button : _window->findChildren<QAbstractButton *>())
                    if ((button->objectName() == key || button->text() == key) && button->isVisible())
                        found = button;
                return !found.isNull();
            }, qPrintable(key + QStringLiteral(" shown")));
            return shown ? found : QPointer<QAbstractButton>();
        };
        const bool discount = form == QLatin1String("discount");
        app::ModalBuilder build;
        if (discount) {
            build = [] { return new app::store::AddDiscountModal({}, Json::array(), Json::array()); };
        } else {
            app::store::TableQrRequest request;
            request.tableLabel = QStringLiteral("T-1");
            request.brandId = testing::kDemoStore;
            // Two cards, so that a reset to one has something to drop.
            request.tokens = {QStringLiteral("A"), QStringLiteral("B")};
            build = [request] { return new app::store::TableQrModal(request); };
        }
        // The task is kept and not awaited, because the test goes on pressing buttons while the
        // modal is open.
        QCoro::Task<Json> shown = app::showResponsiveModal(build, _window.get(), discount ? 800 : app::store::TableQrModal::kMaxWidth);
        QPointer<QAbstractButton> drop;
        if (discount) {
            // The new discount has no dates to clear, so a start date is chosen first by accepting
            // the one the picker offers.
            QPointer<QAbstractButton> start = shownButton(QStringLiteral("DiscountStart"));
            QVERIFY(start);
            tap(start);
            QPointer<QAbstractButton> ok = shownButton(QStringLiteral("ตกลง"));
            QVERIFY(ok);
            tap(ok);
            // The picker slides away over the form: a tap meanwhile lands on it, as a finger's would.
            QVERIFY(testing::waitUntil(
                [this] {
                    // Counts the visible modals: two while the picker lies over the form, one when
                    // only the form is left. Tapping earlier could hit the picker instead of the
                    // button below it.
                    int open = 0;
                    for (app::ResponsiveModal *modal : _window->findChildren<app::ResponsiveModal *>())
                        open += modal->isVisible();
                    return open == 1;
                },
                "the date picker gone"));
            drop = shownButton(QStringLiteral("ล้างค่า"));
        } else {
            // The reset button is looked for only after this one is pressed, which brings up the
            // several cards.
            QPointer<QAbstractButton> several = shownButton(QStringLiteral("TableQrMulti"));
            QVERIFY(several);
            tap(several);
            drop = shownButton(QStringLiteral("รีเซ็ตเหลือ 1"));
        }
        QVERIFY(drop);

        // Checked before the tap, while the button still has something to drop and is on screen.
        QVERIFY2(!testing::tabStopsOn(_window.get(), drop), "Tab stopped on " + drop->text().toUtf8());
        tap(drop);
        if (discount) {
            auto *modal = _window->findChild<app::store::AddDiscountModal *>();
            // The tap is judged by the form's own draft, not by how the button looks afterwards.
            QVERIFY(testing::waitUntil([&] { return !modal->draft().start; }, "the dates dropped"));
        } else {
            auto *modal = _window->findChild<app::store::TableQrModal *>();
            // Started with A and B, so a size of 1 means the tap removed one and kept one.
            QVERIFY(testing::waitUntil([&] { return modal->activeTokens().size() == 1; }, "one card left"));
        }
    }

    void aBlankStoreNameIsRefusedInView()
    {
        auto *screen = new app::store::StoreSettingsScreen(testing::kDemoStore, 0, _window.get());
        screen->resize(800, 600);
        screen->show();
        // The screen learns who is signed in after it is shown; the form is used only once it
        // knows this is the owner.
        QTRY_VERIFY(screen->isOwner());
        auto *name = screen->findChild<QLineEdit *>(QStringLiteral("StoreName"));
        // 150 letters go in and 100 stay, which shows the cap holds for text set by code as well.
        name->setText(QString(150, QLatin1Char('n')));
        QCOMPARE(name->text().size(), 100);
        // Three spaces rather than nothing: a check for an empty string alone would let this
        // through.
        name->setText(QStringLiteral("   "));
        // The form was scrolled to its end, far below the name.
        QScrollArea *area = nullptr;
        // Climbs from the field through its parents to the nearest scroll area, and stops with
        // null if there is none.
        for (QWidget *parent = name->parentWidget(); parent && !area; parent = parent->parentWidget())
            area = qobject_cast<QScrollArea *>(parent);
        QVERIFY(area);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // Makes sure the form really is taller than its view. At 0 the name would never have left
        // the view, and finding it there later would prove nothing.
        QVERIFY(area->verticalScrollBar()->value() > 0);

        // The save is called directly and reports false when refused; the log is then checked so
        // that a refusal shown after sending would fail too.
        QVERIFY(!testing::await(screen->_saveSettings()));
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).isEmpty());
        auto *error = screen->findChild<QLabel *>(QStringLiteral("StoreNameError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), app::store::StoreSettingsScreen::kStoreNameRequired);
        // The refused field is on screen and has the keys.
        const QRect shown(name->mapTo(area->viewport(), QPoint(0, 0)), name->size());
        // The field's rectangle is first mapped to the viewport's coordinates, and the whole of it
        // must lie inside; a field cut by the edge does not pass.
        QVERIFY2(area->viewport()->rect().contains(shown), "the name field is out of view");
        QVERIFY(name->hasFocus());
    }

    // The store's name takes a quick typist's keys whole, every key 35 ms apart and rolled (two down at once),
    // and the Enter typed 0.2 or 0.5 s later saves it so; a code scanned at its end, two keys, three or a
    // barcode, its Enter on time or late, is refused, the name stays as it was and nothing is saved. So is
    // one cut by a pause before its last key, one sent in one go, and one begun while the owner's "a" is
    // still down: that "a" is theirs and stays.
    void theNameTakesATypistsKeysNotAScan_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("how"); // "rolled" by a typist; else scanned: "at once", "paused", "alike", "held"
        QTest::addColumn<int>("ms");      // the Enter's delay; the pause; the repeats marked (1) or not; the tap's lead
        const QString rolled = QStringLiteral("rolled");
        const QString atOnce = QStringLiteral("at once");
        QTest::newRow("typed 35 ms a key, Enter 0.5 s later") << QStringLiteral("Rolled Cafe") << rolled << 500;
        QTest::newRow("typed 35 ms a key, Enter 0.2 s later") << QStringLiteral("Rolled Cafe") << rolled << 200;
        QTest::newRow("a barcode scanned") << QStringLiteral("8850000000012") << atOnce << 5;
        // Each delay gives one row with two keys and one with three, eight in all, from an Enter
        // hard on the last key to one that comes 300 ms late.
        for (const int late : {5, 60, 150, 300}) {
            QTest::addRow("12 scanned, Enter after %d ms", late) << QStringLiteral("12") << atOnce << late;
            QTest::addRow("123 scanned, Enter after %d ms", late) << QStringLiteral("123") << atOnce << late;
        }
        for (const int pause : {80, 120})
            QTest::addRow("a barcode paused %d ms before its last key", pause)
                << QStringLiteral("8850000000012") << QStringLiteral("paused") << pause;
        QTest::newRow("55 sent in one go, repeats marked") << QStringLiteral("55") << QStringLiteral("alike") << 1;
        QTest::newRow("55 sent in one go, repeats unmarked") << QStringLiteral("55") << QStringLiteral("alike") << 0;
        QTest::newRow("123 scanned, a held from 40 ms before") << QStringLiteral("123") << QStringLiteral("held") << 40;
    }

    void theNameTakesATypistsKeysNotAScan()
    {
        using testing::KeyTyping;
        QFETCH(QString, keys);
        QFETCH(QString, how);
        QFETCH(int, ms);
        auto *screen = new app::store::StoreSettingsScreen(testing::kDemoStore, 0, _window.get());
        screen->resize(800, 600);
        screen->show();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        QTRY_VERIFY(screen->isOwner());
        auto *name = screen->findChild<QLineEdit *>(QStringLiteral("StoreName"));
        // The keys below are sent to the window, not to the field, so the field must hold the
        // focus before the first one.
        name->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(name));
        const QString before = name->text();
        // An empty name would make "the name stays as it was" pass even if the field had been
        // wiped.
        QVERIFY(!before.isEmpty());
        const auto posts = [this] { return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")); };
        QWindow *window = _window->windowHandle();

        if (how != QLatin1String("rolled")) {
            // Puts the cursor at the end with nothing selected. With a selection the first key
            // would replace the name, and the comparison with the old text would no longer speak
            // of the scan alone.
            name->end(false);
            if (how == QLatin1String("paused")) {
                // Splits the code at its last key: 885000000001 comes first without an Enter, then
                // the pause of 80 or 120 ms, then the 2.
                KeyTyping::scan(window, keys.chopped(1), false);
                KeyTyping::wait(ulong(ms));
                KeyTyping::scan(window, keys.right(1), true, true);
            } else if (how == QLatin1String("alike")) {
                // The ms column serves as a switch here: 1 marks the second 5 as a repeat, 0
                // leaves it looking like a key of its own.
                KeyTyping::markRepeats = ms != 0;
                KeyTyping::scanAlike(window, keys);
            } else if (how == QLatin1String("held")) {
                static constexpr ulong kHeldMs = 300;
                KeyTyping::hold(window, Qt::Key_A, QStringLiteral("a"), KeyTyping::kBeforeScanMs, kHeldMs);
                // The scanner's gap is taken off the 40 ms lead. The subtraction is unsigned, so a
                // row's ms must not be smaller than kScannerGapMs or the wait would become
                // enormous.
                KeyTyping::wait(ulong(ms) - KeyTyping::kScannerGapMs);
                KeyTyping::scan(window, keys, true, true);
                // Waits the held time once more after the scan, so the owner's key is up again
                // before the text is read.
                KeyTyping::wait(kHeldMs);
            } else {
                KeyTyping::scan(window, keys, true, false, ulong(ms));
            }
            // Whatever the reader still waited for has come or run out, and its refusal has shown.
            QTRY_VERIFY(!app::scanUnderWay());
            // The toast is the sign that the refusal has happened; only then does an unchanged
            // name mean something.
            QTRY_VERIFY(app::AppToast::current() && app::AppToast::current()->isVisible());
            QCoreApplication::processEvents();
            // For the held row the "a" was typed by the owner before the scan, so the old name
            // plus "a" is expected, without the 1, 2 and 3.
            QCOMPARE(name->text(), how == QLatin1String("held") ? before + QLatin1Char('a') : before);
            QVERIFY(!screen->isSaving());
            QVERIFY(posts().isEmpty());
            return;
        }
        // Selected as a whole so that the typed name replaces the old one instead of being added
        // to it.
        name->selectAll();
        KeyTyping::typeRolling(window, keys, 0, int(keys.size()));
        // Half a second on, the keys are no scan's in any case: that Enter comes once they are let go.
        if (ms >= 500)
            QTRY_VERIFY(!app::scanUnderWay());
        // Compared before the Enter, so a key lost in the rolled typing is told apart from one
        // lost in the save.
        QCOMPARE(name->text(), keys);
        KeyTyping::enter(window, ulong(ms));
        // In the 500 ms row the reader had already let the keys go; in the 200 ms row this was not
        // waited for, so the Enter may meet it still undecided. Both must end in one save.
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().constLast().json().value("name", std::string()), keys.toStdString());
    }

    // The store's name takes an emoji that would end past the cap whole or not at all, however it comes:
    // what is sent holds no half of it (a "?" in the store's name).
    void anEmojiAtTheCapIsLeftOutWhole_data()
    {
        // The rows come from a shared helper, here with a Thai letter that takes one UTF-16 unit
        // as the filler.
        testing::addEmojiAtTheCapRows(QChar(u'ร'));
    }

    void anEmojiAtTheCapIsLeftOutWhole()
    {
        QFETCH(testing::NameEntry, how);
        QFETCH(QString, before);
        QFETCH(QString, entered);
        auto *screen = new app::store::StoreSettingsScreen(testing::kDemoStore, 0, _window.get());
        screen->resize(800, 600);
        screen->show();
        QTRY_VERIFY(screen->isOwner());
        auto *name = screen->findChild<QLineEdit *>(QStringLiteral("StoreName"));
        name->setText(before);
        // The text goes in by the way the row names, after the field has been filled to just below
        // its cap.
        testing::enterName(name, entered, how);
        // The cap counts UTF-16 units and an emoji takes two. After 99 letters it would fill units
        // 100 and 101, one past the cap of 100, so 99 letters are what must remain.
        const QString kept(99, QChar(u'ร'));
        QCOMPARE(name->text(), kept);
        QVERIFY(testing::await(screen->_saveSettings()));
        const QList<devserver::Request> posts = _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings"));
        QCOMPARE(posts.size(), 1);
        // The request is compared as well as the field, since half an emoji could be damaged only
        // when turned into UTF-8.
        QCOMPARE(posts.constLast().json().value("name", std::string()), kept.toStdString());
    }

    // Every save sends the whole form, also one equal to the last: another device may have changed the
    // store since, and the back end ends with what this till saved. A press while a save is out sends
    // nothing more.
    void everySaveSendsTheForm()
    {
        auto *screen = new app::store::StoreSettingsScreen(testing::kDemoStore, 0, _window.get());
        screen->resize(800, 600);
        screen->show();
        QTRY_VERIFY(screen->isOwner());
        const auto posts = [this] { return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")); };
        // Reads the phone back from the server, so the test sees what is stored and not only what
        // was sent.
        const auto storedPhone = [this] {
            const app::InventoryReply reply = testing::await(app::sendInventoryRequest("GET", app::ApiService::settings(), token()));
            return reply.body["brand"]["phone"];
        };
        screen->findChild<QLineEdit *>(QStringLiteral("StorePhone"))->setText(QStringLiteral("081-111-1111"));
        QVERIFY(testing::await(screen->_saveSettings()));
        QCOMPARE(posts().size(), 1);
        // The first form as sent, kept to be compared with the later one.
        const Json sent = posts().constLast().json();
        QCOMPARE(storedPhone(), sent["phone"]);

        // Plays the other device by posting past the screen, with the phone alone. It goes to the
        // same address, so the log counts it too.
        const app::InventoryReply other = testing::await(
            app::sendInventoryRequest("POST", app::ApiService::settings(), token(), Json{{"phone", "02-999-9999"}}));
        QCOMPARE(other.status, 200);
        QCOMPARE(storedPhone(), Json("02-999-9999"));
        // The toast of the first save is taken away, so the one checked below can only come from
        // the second.
        app::AppToast::hide();

        QVERIFY(testing::await(screen->_saveSettings()));
        // One save, the other device's post and the second save make three. The form was not
        // touched in between, yet it goes out again in full and puts the old phone back.
        QCOMPARE(posts().size(), 3);
        QCOMPARE(posts().constLast().json(), sent);
        QCOMPARE(storedPhone(), sent["phone"]);
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), QStringLiteral("บันทึกข้อมูลเรียบร้อย"));

        // The task starts running when called, so the first save is already out when the second is
        // tried. That one returns false, and the first still ends well.
        auto first = screen->_saveSettings();
        QVERIFY(!testing::await(screen->_saveSettings()));
        QVERIFY(testing::await(std::move(first)));
        // Three before and one from the pair: the refused press added nothing.
        QCOMPARE(posts().size(), 4);
    }

    // ✓ double-clicked as the window system sends it is one save, whether the second half comes while the
    // save is out or once it has ended; a press of its own saves again.
    void aDoubleClickedSaveSendsOnce_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("at once") << true;
        QTest::newRow("once saved") << false;
    }
    void aDoubleClickedSaveSendsOnce()
    {
        QFETCH(bool, atOnce);
        auto *screen = new app::store::StoreSettingsScreen(testing::kDemoStore, 0, _window.get());
        screen->resize(800, 600);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QTRY_VERIFY(screen->isOwner());
        auto *save = screen->findChild<QPushButton *>(QStringLiteral("StoreSettingsSave"));
        QVERIFY(save);
        QTRY_VERIFY(save->isVisible() && save->isEnabled());
        // Taken once and used for all presses, so the second half of the double click falls on the
        // very same spot.
        const QPoint place = save->mapToGlobal(save->rect().center());
        const auto posts = [this] { return _server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings")).size(); };

        testing::PlatformMouse mouse;
        mouse.click(place);
        // The save is under way as soon as the click returns, so a press that follows at once
        // meets it still out.
        QVERIFY(screen->isSaving());
        // In the other row the first save has ended and the button could take a press again, so
        // being busy cannot be what stops the second half.
        if (!atOnce)
            QTRY_VERIFY(!screen->isSaving() && posts() == 1);
        mouse.clickSoonAfter(place);
        // A save the second half started would be out now, its request on its way.
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(posts(), 1);

        // A separate click, not the second half of a double one: it must save, or the guard would
        // have swallowed an honest press.
        mouse.click(place);
        QVERIFY(screen->isSaving());
        QTRY_VERIFY(!screen->isSaving());
        QCOMPARE(posts(), 2);
    }

    void aSecondTableOfTheSameLabelIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // All but the last row come down to the same stored label: the bare 1 and the one with
        // extra spaces are both taken for โต๊ะ 1. The blank one has a reason of its own.
        QTest::newRow("same label") << QStringLiteral("โต๊ะ 1") << QStringLiteral("มีโต๊ะชื่อนี้อยู่แล้ว");
        QTest::newRow("number alone") << QStringLiteral("1") << QStringLiteral("มีโต๊ะชื่อนี้อยู่แล้ว");
        QTest::newRow("spaces") << QStringLiteral("  โต๊ะ   1 ") << QStringLiteral("มีโต๊ะชื่อนี้อยู่แล้ว");
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("กรุณาระบุชื่อเบอร์โต๊ะ");
    }

    void aSecondTableOfTheSameLabelIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        const std::vector<QString> before = tableLabels();
        // The refusal depends on this table being in the demo data; without it the rows would fail
        // for a reason that is hard to see.
        QVERIFY(std::find(before.begin(), before.end(), QStringLiteral("โต๊ะ 1")) != before.end());
        auto *screen = new app::store::TableManagementScreen(_window.get());
        screen->resize(800, 600);
        screen->show();
        QTRY_VERIFY(!screen->tables().empty());
        // Called without a table, so the form is for a new one. The task ends only with the form,
        // so it is kept and awaited after the form is closed.
        auto opened = screen->_openTableFormModal(std::nullopt);
        QTRY_VERIFY(dialog("TableForm"));
        QWidget *form = dialog("TableForm");
        form->findChild<QLineEdit *>(QStringLiteral("TableLabelField"))->setText(typed);
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("TableSave")), Qt::LeftButton);
        auto *error = form->findChild<QLabel *>(QStringLiteral("TableLabelError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), reason);
        // The refused form stays open, so the test closes it itself; otherwise the await on the
        // next line would have nothing to end it.
        app::ResponsiveModal::pop(form);
        testing::await(std::move(opened));
        QVERIFY(_server->requestsTo(QStringLiteral("POST"), QStringLiteral("/tables")).isEmpty());
        // The log shows that no table was posted, and the list shows that nothing was stored by
        // another way.
        QCOMPARE(tableLabels(), before);
    }

    // Posts straight to the server, past the form's own check, so the rule also holds for a client
    // that does not check. The answer is 409, Conflict, with the same words the form uses.
    void theBackEndRefusesADuplicateTableToo()
    {
        const std::vector<QString> before = tableLabels();
        const app::InventoryReply reply = testing::await(app::sendInventoryRequest(
            "POST", app::ApiService::baseUrl() + QStringLiteral("/tables"), token(),
            Json{{"label", "โต๊ะ 1"}, {"access_token", "1234"}}));
        QCOMPARE(reply.status, 409);
        QCOMPARE(reply.errorOr(QString()), QStringLiteral("มีโต๊ะชื่อนี้อยู่แล้ว"));
        QCOMPARE(tableLabels(), before);
        // Renaming a table to its own label is no duplicate.
        const app::InventoryReply tables =
            testing::await(app::sendInventoryRequest("GET", app::ApiService::baseUrl() + QStringLiteral("/tables"), token()));
        Json first = tables.body["data"][0];
        // The same address with an id means a change to that table, so its own label must not be
        // counted against it.
        const app::InventoryReply same = testing::await(app::sendInventoryRequest(
            "POST", app::ApiService::baseUrl() + QStringLiteral("/tables"), token(),
            Json{{"id", first["id"]}, {"label", first["label"]}, {"access_token", first["access_token"]}}));
        QCOMPARE(same.status, 200);
    }

    void theDeleteQuestionNamesTheTableOnce()
    {
        auto *screen = new app::store::TableManagementScreen(_window.get());
        screen->show();
        QTRY_VERIFY(!screen->tables().empty());
        Json table = screen->tables().front();
        // Only this copy gets the label; it makes the expected question the same whichever table
        // comes first.
        table["label"] = "โต๊ะ 1";
        auto asked = screen->_confirmDelete(table);
        QTRY_VERIFY(dialog("StoreConfirmDialog"));
        const QStringList shown = texts(dialog("StoreConfirmDialog"));
        // The label already begins with the word for table, so the question is ลบ followed by the
        // label. One that put the word in front again would not match, as contains() compares
        // whole label texts.
        QVERIFY2(shown.contains(QStringLiteral("ลบโต๊ะ 1?")), qPrintable(shown.join(QLatin1Char('|'))));
        // Answers no, so the question closes and the awaited task can end without a deletion being
        // agreed to.
        app::ResponsiveModal::pop(dialog("StoreConfirmDialog"), false);
        testing::await(std::move(asked));
    }

    void aSoundThatCannotPlayIsSaidAndThePlayButtonComesBack_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("no audio device") << QStringLiteral("no_audio_device")
                                         << app::store::PosOptionsSettingsScreen::kNoSoundOutput;
        QTest::newRow("file not playable") << QStringLiteral("not_playable")
                                           << app::store::PosOptionsSettingsScreen::kSoundNotPlayable;
    }

    void aSoundThatCannotPlayIsSaidAndThePlayButtonComesBack()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        int plays = 0;
        // Stands in for the audio plugin: play is counted and then refused with the row's code,
        // while other calls get an empty answer. Counting first shows that the screen did try.
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer))
            .setMethodCallHandler([&plays, refusal](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (call.method == QLatin1String("play")) {
                    ++plays;
                    throw engine::PlatformException(refusal.toStdString(), "refused");
                }
                co_return Json();
            });
        // Lives on the stack and so is destroyed when the test returns, before cleanup() deletes
        // the window that is its parent.
        app::store::PosOptionsSettingsScreen screen(testing::kDemoStore, _window.get());
        const QString sound = QStringLiteral("velmora42-notification-457196.mp3");
        testing::await(screen._togglePreviewSound(sound));
        // Exactly one try: a refusal is told to the user, not answered by playing again.
        QCOMPARE(plays, 1);
        QVERIFY(!screen.previewingSound()); // the button is "play" again
        QVERIFY(app::AppToast::current());
        QCOMPARE(app::AppToast::current()->message(), message);
    }

    // The bell and voice tests that stay silent say why in Thai, in one message; heard, they say nothing.
    void silentTestsSayWhy_data()
    {
        using Screen = app::store::PosOptionsSettingsScreen;
        QTest::addColumn<bool>("bell"); // else the voice test
        QTest::addColumn<bool>("speech"); // a speech engine takes the sentence
        QTest::addColumn<bool>("audio"); // an audio device plays
        QTest::addColumn<QString>("message");
        QTest::newRow("voice, no speech engine") << false << false << true << Screen::kNoSpeechEngine;
        QTest::newRow("voice heard") << false << true << true << QString();
        QTest::newRow("bell, no audio device") << true << true << false << Screen::kNoSoundOutput;
        // With both missing, one message carries both reasons, the sound output first and the
        // speech engine on the second line.
        QTest::newRow("bell, neither") << true << false << false
                                       << Screen::kNoSoundOutput + QLatin1Char('\n') + Screen::kNoSpeechEngine;
        QTest::newRow("bell heard") << true << true << true << QString();
    }

    void silentTestsSayWhy()
    {
        QFETCH(bool, bell);
        QFETCH(bool, speech);
        QFETCH(bool, audio);
        QFETCH(QString, message);
        int plays = 0;
        int spoken = 0;
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer))
            .setMethodCallHandler([&plays, audio](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (call.method == QLatin1String("play")) {
                    // Counted before the refusal, so a bell that could not be heard still counts
                    // as one attempt.
                    ++plays;
                    if (!audio)
                        throw engine::PlatformException("no_audio_device", "no output");
                }
                co_return Json(1);
            });
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kTextToSpeech))
            .setMethodCallHandler([&spoken, speech](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (!speech)
                    throw engine::PlatformException("unavailable", "no speech engine on this system");
                // Adds 1 for speak and 0 for other calls; without an engine the handler has thrown
                // already, so spoken stays 0.
                spoken += call.method == QLatin1String("speak");
                co_return Json(1);
            });
        app::store::PosOptionsSettingsScreen screen(testing::kDemoStore, _window.get());
        // A toast left on screen would be taken for this test's own, above all in the rows that
        // expect none.
        app::AppToast::hide();
        testing::await(bell ? screen._testNotification() : screen._testVoice());
        // The bell tries the audio player once, whether or not it can be heard; the voice test
        // leaves the player alone.
        QCOMPARE(plays, bell ? 1 : 0);
        // Holds for both tests: the bell speaks too, and it does so even when its sound was
        // refused.
        QCOMPARE(spoken, speech ? 1 : 0);
        app::ToastCard *toast = app::AppToast::current();
        // No toast at all is read as an empty text, which is what the heard rows expect.
        QCOMPARE(toast ? toast->message() : QString(), message);
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the code moc makes for it has to be included
// after it, as the next line does.
PLATTERA_TEST_MAIN(TestStoreForms)
#include "tst_store_forms.moc"
