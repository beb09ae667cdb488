// Every form's main button saves once however fast it is pressed: two clicks before the event loop runs, a
// click while the saved form closes and a press of the button itself once it is done make one save. The
// second half of a double click, as the window system delivers it, opens no question twice, closes none
// it opened, never lands on the page below a page the first press closed, makes no second sale and no
// second print.
#include "app/catalogue/master_product_form.h"
#include "app/catalogue/master_product_screen.h"
#include "app/catalogue/menu_management_screen.h"
#include "app/catalogue/product_form.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/inventory/ingredient_create_dialog.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/kit/app_overlay.h"
#include "app/kit/app_toast.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/promptpay_modal.h"
#include "app/printing/receipt_settings_screen.h"
#include "app/receipts/completed_receipt_modal.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "app/shell/profile/account_settings_screen.h"
#include "app/shell/profile/profile_screen.h"
#include "app/store/add_discount_modal.h"
#include "app/store/banner_management_screen.h"
#include "app/store/discount_screen.h"
#include "app/store/staff_management_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_qr_modal.h"
#include "app/printing/print_loading_overlay.h"
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_main.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/print_chain.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_until.h"

#include <QCoro/QCoroSignal>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Prints that start at once, under the busy overlay as the till prints, and end when the test lets them
// (all of them, from then on).
class HeldPrints : public QObject {
    Q_OBJECT
public:
    int started = 0;
    void release()
    {
        _released = true;
        emit released();
    }
    std::function<QCoro::Task<>()> job(QWidget *context)
    {
        return [this, context]() -> QCoro::Task<> {
            co_await app::PrintLoadingOverlay::runPrint([this] { return held(); }, context);
        };
    }
    QCoro::Task<bool> held()
    {
        ++started;
        if (!_released)
            co_await qCoro(this, &HeldPrints::released);
        co_return true;
    }
signals:
    void released();

private:
    bool _released = false;
};

// A form opened for the test: its main button (null when the form never showed) and, for a form that stays
// on screen once saved, when its save has ended; for one that saves on this machine alone, its writes.
struct Opened {
    Opened(QPushButton *button = nullptr) : main(button) {}
    QPushButton *main;
    std::function<bool()> ended;
    std::function<qsizetype()> writes;
};

// Opens the form on a screen in `window` and fills it so that it saves.
using FormOpener = std::function<Opened(QWidget *window, devserver::DevServer &server)>;

// Presses (and double-click events) that reach `area` or what it holds. Made before the widgets that
// refuse a press, it hears only what they let through.
class PressesReaching : public QObject {
public:
    explicit PressesReaching(QWidget *area) : _area(area) { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && _area && watched->isWidgetType()
            && (watched == _area || _area->isAncestorOf(static_cast<QWidget *>(watched))))
            ++count;
        return false;
    }

private:
    QPointer<QWidget> _area;
};

QList<app::ResponsiveModal *> openModals(QWidget *window)
{
    QList<app::ResponsiveModal *> open;
    for (app::ResponsiveModal *modal : window->findChildren<app::ResponsiveModal *>())
        if (!modal->isClosing())
            open << modal;
    return open;
}

template <typename Form>
Form *shownForm(QWidget *window, const char *what)
{
    Form *form = nullptr;
    return testing::waitUntil([&] { return (form = window->findChild<Form *>()) && form->isVisible(); }, what) ? form
                                                                                                              : nullptr;
}

QPushButton *formButton(QWidget *form, const char *name)
{
    return form ? form->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

template <typename Screen, typename... Args>
Screen *shownScreen(QWidget *window, Args &&...args)
{
    auto *screen = new Screen(std::forward<Args>(args)..., window);
    screen->resize(window->size());
    screen->show();
    return screen;
}

QPushButton *bannerForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::store::BannerManagementScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->isLoading(); }, "the banner list to load"))
        return nullptr;
    testing::await(screen->_saveBannerToDatabase(Json{{"image_name", "promo.jpg"}, {"title", "t"}, {"link_url", ""},
                                                      {"sort_order", 0}, {"is_active", true}}));
    if (screen->banners().empty())
        return nullptr;
    screen->_openAddBannerModal(screen->banners().back());
    return formButton(shownForm<app::store::AddBannerModal>(window, "the banner form to show"), "BannerFormSave");
}

QPushButton *discountForm(QWidget *window, devserver::DevServer &server)
{
    auto *screen = shownScreen<app::store::DiscountScreen>(window);
    if (!testing::waitUntil(
            [&server] { return !server.requestsTo(QStringLiteral("GET"), QStringLiteral("/discounts")).isEmpty(); },
            "the discount list to be asked for"))
        return nullptr;
    screen->_openAddDiscountModal();
    auto *form = shownForm<app::store::AddDiscountModal>(window, "the discount form to show");
    if (!form)
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("DiscountName"))->setText(QStringLiteral("ลดครั้งเดียว"));
    form->findChild<QLineEdit *>(QStringLiteral("DiscountValue"))->setText(QStringLiteral("10"));
    return formButton(form, "DiscountSave");
}

QPushButton *tableForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::store::TableManagementScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->tables().empty(); }, "the table list to load"))
        return nullptr;
    screen->_openTableFormModal(std::nullopt);
    QWidget *form = nullptr;
    if (!testing::waitUntil(
            [&] { return (form = window->findChild<QWidget *>(QStringLiteral("TableForm"))) && form->isVisible(); },
            "the table form to show"))
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("TableLabelField"))->setText(QStringLiteral("T-77"));
    return formButton(form, "TableSave");
}

QPushButton *staffInvite(QWidget *window, devserver::DevServer &server)
{
    server.store()["accounts"].push_back(Json{{"id", "chef-1"}, {"email", "chef@plattera.test"},
                                              {"full_name", "มานะ ทำอร่อย"}, {"role", "chef"}});
    auto *screen = shownScreen<app::store::StaffManagementScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->isLoading(); }, "the staff list to load"))
        return nullptr;
    screen->_inviteDialog();
    auto *dialog = shownForm<app::store::StaffInviteDialog>(window, "the invite dialog to show");
    if (!dialog)
        return nullptr;
    dialog->findChild<QLineEdit *>(QStringLiteral("StaffInviteEmail"))->setText(QStringLiteral("chef@plattera.test"));
    testing::await(dialog->search());
    return formButton(dialog, "StaffInviteSend");
}

QPushButton *masterProductForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::catalogue::MasterProductScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->products().empty(); }, "the master products to load"))
        return nullptr;
    screen->_openMasterFormModal(std::nullopt);
    auto *form = shownForm<app::catalogue::AddMasterProductModal>(window, "the master product form to show");
    if (!form)
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("MasterName"))->setText(QStringLiteral("น้ำแร่ครั้งเดียว"));
    form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
    return formButton(form, "MasterSave");
}

QPushButton *menuProductForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::catalogue::MenuManagementScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->products().empty() && !screen->categories().empty(); },
                            "the menu and its categories to load"))
        return nullptr;
    screen->_openProductFormModal();
    auto *form = shownForm<app::catalogue::ProductFormModal>(window, "the menu item form to show");
    if (!form)
        return nullptr;
    app::catalogue::ProductFormState &state = form->editState();
    state.name = QStringLiteral("ชาเย็นครั้งเดียว");
    state.price = QStringLiteral("45");
    state.categoryId = app::jsonText(screen->categories()[0], "id");
    return formButton(form, "ProductFormSave");
}

// The ingredient list, loaded, and its "+ เพิ่ม".
QPushButton *ingredientAdd(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::IngredientListScreen>(window);
    if (!testing::waitUntil([screen] { return !screen->isLoading(); }, "the ingredient list to load"))
        return nullptr;
    return formButton(screen, "HeaderAction");
}

QPushButton *ingredientForm(QWidget *window, devserver::DevServer &server)
{
    if (!ingredientAdd(window, server))
        return nullptr;
    window->findChild<app::IngredientListScreen *>()->_addIngredient();
    auto *dialog = shownForm<app::IngredientCreateDialog>(window, "the new ingredient dialog to show");
    if (!dialog)
        return nullptr;
    dialog->nameField()->setText(QStringLiteral("พริกครั้งเดียว"));
    return formButton(dialog, "IngredientSave");
}

Opened storeSettings(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::store::StoreSettingsScreen>(window, testing::kDemoStore, 0);
    if (!testing::waitUntil([screen] { return screen->isOwner(); }, "the store settings to load for the owner"))
        return {};
    screen->findChild<QLineEdit *>(QStringLiteral("StoreName"))->setText(QStringLiteral("บ้านสวนครั้งเดียว"));
    Opened opened(formButton(screen, "StoreSettingsSave"));
    QPointer<QPushButton> main = opened.main;
    opened.ended = [main] { return main && main->isEnabled(); };
    return opened;
}

Opened printerSettings(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::ReceiptSettingsScreen>(window, testing::kDemoStore);
    if (!testing::waitUntil([screen] { return screen->_isInitialized; }, "the printer settings to load"))
        return {};
    Opened opened(formButton(screen, "ReceiptSettingsSave"));
    auto *written = new QSignalSpy(screen, &app::ReceiptSettingsScreen::saved);
    written->setParent(screen);
    QPointer<app::ReceiptSettingsScreen> shown(screen);
    opened.ended = [shown] { return shown && !shown->_saving; };
    opened.writes = [written] { return written->count(); };
    return opened;
}

Opened accountSettings(QWidget *window, devserver::DevServer &)
{
    auto *profile = shownScreen<app::ProfileScreen>(window);
    if (!testing::waitUntil([profile] { return bool(profile->profile()); }, "the profile to load"))
        return {};
    auto *account = shownScreen<app::AccountSettingsScreen>(window, profile->profile());
    account->nameField()->setText(QStringLiteral("เจ้าของครั้งเดียว"));
    Opened opened(formButton(account, "AccountSaveButton"));
    auto *saved = new QSignalSpy(account, &app::AccountSettingsScreen::saved);
    saved->setParent(account);
    opened.ended = [saved] { return saved->count() > 0; };
    return opened;
}

// A menu item whose special size costs less than its normal price: its save asks first.
Opened cheaperSizeForm(QWidget *window, devserver::DevServer &server)
{
    QPushButton *save = menuProductForm(window, server);
    if (auto *form = save ? window->findChild<app::catalogue::ProductFormModal *>() : nullptr)
        form->editState().priceSpecial = QStringLiteral("30");
    return save;
}

// A master product named as one the store has: its save asks first.
Opened sameNameMasterForm(QWidget *window, devserver::DevServer &server)
{
    QPushButton *save = masterProductForm(window, server);
    auto *screen = window->findChild<app::catalogue::MasterProductScreen *>();
    if (save && screen && !screen->products().empty())
        save->window()->findChild<QLineEdit *>(QStringLiteral("MasterName"))
            ->setText(app::jsonText(screen->products().front(), "name"));
    return save;
}

// The till with one item in the cart: its pay button opens the cash dialog.
Opened cashButton(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::pos::PosScreen>(window, testing::kDemoStore);
    app::pos::PosScreenState *state = screen->state();
    if (!testing::waitUntil([state] { return state->isInitialised() && !state->_products.empty(); },
                            "the till to load its products"))
        return {};
    testing::await(state->_addToCart(state->_products[0], QStringLiteral("normal"), std::nullopt));
    QPushButton *pay = nullptr;
    if (!testing::waitUntil([&] { return (pay = formButton(screen, "CartPayButton")) && pay->isVisible(); },
                            "the pay button to show"))
        return {};
    return pay;
}

} // namespace

Q_DECLARE_METATYPE(FormOpener)

class TestFormsSaveOnce : public QObject {
    Q_OBJECT

    QTemporaryDir _prefs;
    std::unique_ptr<dbtest::DatabaseFolder> _database;
    std::unique_ptr<devserver::DevServer> _server;
    std::unique_ptr<QWidget> _window;

    qsizetype saves(const QString &method, const QString &path, const QString &action) const
    {
        qsizetype count = 0;
        for (const devserver::Request &request : _server->requestsTo(method, path)) {
            const Json body = request.json();
            count += action.isEmpty() || (body.is_object() && body.value("action", std::string()) == action.toStdString());
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        app::PreferencesStore::instance().setFilePath(_prefs.filePath(QStringLiteral("prefs.json")));
        _database = std::make_unique<dbtest::DatabaseFolder>();
        _server = testing::startDevServer();
        qputenv("PLATTERA_API_BASE_URL", _server->baseUrl().toString().toUtf8());
    }

    void init()
    {
        _server->resetStore();
        testing::await(app::StorageService::clearAll());
        testing::await(testing::signInDemoOwner(_server->baseUrl(), testing::kDemoStore));
        _server->clearRequests();
        _server->clearScripts();
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
    }

    void cleanup()
    {
        app::AppToast::hide();
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
    }

    void theMainButtonSavesOnce_data()
    {
        QTest::addColumn<FormOpener>("open");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("action"); // the body's "action", where one path serves several
        QTest::addColumn<int>("again");      // what a press of its own saves once the save has ended
        QTest::newRow("banner") << FormOpener(bannerForm) << "POST" << "/banners" << "" << 0;
        QTest::newRow("discount") << FormOpener(discountForm) << "POST" << "/discounts" << "" << 0;
        QTest::newRow("table") << FormOpener(tableForm) << "POST" << "/tables" << "" << 0;
        QTest::newRow("staff invite") << FormOpener(staffInvite) << "POST" << "/staff" << "invite" << 0;
        QTest::newRow("master product") << FormOpener(masterProductForm) << "POST" << "/master-products" << "" << 0;
        QTest::newRow("menu product") << FormOpener(menuProductForm) << "POST" << "/products" << "" << 0;
        QTest::newRow("new ingredient") << FormOpener(ingredientForm) << "POST" << "/ingredients" << "" << 0;
        // Every save of the settings sends (or writes) the whole form, also one equal to the last.
        QTest::newRow("store settings") << FormOpener(storeSettings) << "POST" << "/settings" << "" << 1;
        QTest::newRow("printer settings") << FormOpener(printerSettings) << "" << "" << "" << 1; // this machine's
        QTest::newRow("account") << FormOpener(accountSettings) << "PATCH" << "/profile" << "" << 0;
    }

    void theMainButtonSavesOnce()
    {
        QFETCH(FormOpener, open);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, action);
        QFETCH(int, again);
        const Opened opened = open(_window.get(), *_server);
        if (QTest::currentTestFailed())
            return;
        QPointer<QPushButton> main = opened.main;
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible() && main->isEnabled());
        const auto effects = [&] { return opened.writes ? opened.writes() : saves(method, path, action); };
        const qsizetype before = effects();

        // A form that closes when saved gets one more click while it closes, which its modal takes from it,
        // and a press of the button itself, which only the form's own flag holds.
        // Decided before the clicks: once saved, such a modal closes and is gone, and its pointer reads null.
        QPointer<app::ResponsiveModal> modal = app::ResponsiveModal::of(main);
        const bool closesWhenSaved = modal != nullptr;
        std::unique_ptr<PressesReaching> closing;
        if (closesWhenSaved) {
            closing = std::make_unique<PressesReaching>(modal);
            connect(modal, &app::ResponsiveModal::finished, main, [main, &closing] {
                closing->count = 0;
                QTest::mouseClick(main, Qt::LeftButton);
                main->click();
            }, Qt::QueuedConnection);
        }
        QTest::mouseClick(main, Qt::LeftButton);
        QTest::mouseClick(main, Qt::LeftButton);

        QTRY_COMPARE(effects(), before + 1);
        if (closesWhenSaved) {
            QTRY_VERIFY(!modal);
            QCOMPARE(closing->count, 0);
        } else {
            // A form that stays is pressed again once its save has ended: a press of its own.
            QVERIFY2(opened.ended, "a form that stays on screen tells when its save has ended");
            QTRY_VERIFY(opened.ended());
            if (main)
                main->click();
        }
        // A request sent after every click has been answered: a second save, sent at a click, has arrived too.
        app::HttpRequest health;
        health.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/health"));
        testing::await(app::sendHttpRequest(std::move(health)));
        if (opened.ended)
            QTRY_VERIFY(opened.ended());
        QCOMPARE(effects(), before + 1 + again);
    }

    // A double or triple click on a button that opens a question or a dialog (the cash dialog, a new
    // ingredient's): the first click opens it once, the later ones, landing on its veil or a button as the
    // window system delivers them (a double-click event, then a plain press), leave it open, whether they
    // come at once or once the dialog shows; the button pressed again while it is open opens no second one.
    void aDoubleClickOpensOneQuestion_data()
    {
        QTest::addColumn<FormOpener>("open");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<int>("clicks");
        for (const int clicks : {2, 3}) {
            for (const bool atOnce : {false, true}) {
                const char *when = atOnce ? "at once" : "once it shows";
                const char *how = clicks == 2 ? "double" : "triple";
                QTest::addRow("size-price question, %s click %s", how, when)
                    << FormOpener(cheaperSizeForm) << atOnce << clicks;
                QTest::addRow("same-name question, %s click %s", how, when)
                    << FormOpener(sameNameMasterForm) << atOnce << clicks;
                QTest::addRow("cash dialog, %s click %s", how, when) << FormOpener(cashButton) << atOnce << clicks;
                QTest::addRow("new ingredient dialog, %s click %s", how, when)
                    << FormOpener(ingredientAdd) << atOnce << clicks;
            }
        }
    }

    void aDoubleClickOpensOneQuestion()
    {
        QFETCH(FormOpener, open);
        QFETCH(bool, atOnce);
        QFETCH(int, clicks);
        QPointer<QPushButton> main = open(_window.get(), *_server).main;
        if (QTest::currentTestFailed())
            return;
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible() && main->isEnabled());
        const QString name = main->objectName();
        const qsizetype before = openModals(_window.get()).size();
        const QPoint place = main->mapToGlobal(main->rect().center());

        testing::PlatformMouse mouse;
        mouse.click(place);
        if (!atOnce)
            QTRY_COMPARE(openModals(_window.get()).size(), before + 1);
        for (int i = 1; i < clicks; ++i)
            mouse.clickSoonAfter(place);
        QTRY_COMPARE(openModals(_window.get()).size(), before + 1);
        QPointer<app::ResponsiveModal> question = openModals(_window.get()).constLast();
        QCoreApplication::processEvents();
        QVERIFY(question && !question->isClosing());

        for (QPushButton *button : _window->findChildren<QPushButton *>(name))
            if (button->isVisible())
                button->click();
        QCoreApplication::processEvents();
        QCOMPARE(openModals(_window.get()).size(), before + 1);
        QVERIFY(question && !question->isClosing());
    }

    // A payment's confirm double-clicked (cash, PromptPay): one sale, and its receipt dialog stays open,
    // whether the second half comes at once (onto the closing payment dialog) or once the receipt shows.
    void aDoubleClickedConfirmSellsOnceAndKeepsTheReceipt_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("atOnce");
        for (const bool atOnce : {false, true}) {
            const char *when = atOnce ? ", at once" : ", once the receipt shows";
            QTest::addRow("cash%s", when) << "CartCashSegment" << "CashConfirmButton" << atOnce;
            QTest::addRow("PromptPay%s", when) << "CartPromptPaySegment" << "PromptPayConfirmButton" << atOnce;
        }
    }

    void aDoubleClickedConfirmSellsOnceAndKeepsTheReceipt()
    {
        QFETCH(QString, method);
        QFETCH(QString, confirm);
        QFETCH(bool, atOnce);
        int sales = 0;
        app::pos::PaymentSeams &seams = app::pos::PosScreenState::paymentSeams();
        const app::pos::PaymentSeams real = seams;
        const auto restore = qScopeGuard([&seams, real] { seams = real; });
        seams.save = [&sales, save = real.save](Json items, Json order, Json payment, Json sync) -> QCoro::Task<> {
            ++sales;
            co_await save(std::move(items), std::move(order), std::move(payment), std::move(sync));
        };
        int prints = 0;
        seams.print = [&prints](Json, QString) -> QCoro::Task<bool> {
            ++prints;
            co_return true;
        };
        cashButton(_window.get(), *_server);
        if (QTest::currentTestFailed())
            return;
        QPushButton *button = nullptr;
        // The shown and enabled button of that name, pressed as a program presses it.
        const auto press = [&](const QString &name) {
            const bool shown = testing::waitUntil([&] {
                for (QPushButton *candidate : _window->findChildren<QPushButton *>(name))
                    if (candidate->isVisible() && candidate->isEnabled())
                        return (button = candidate) != nullptr;
                return false;
            }, qPrintable(name + QStringLiteral(" to show, enabled")));
            if (shown && name != confirm)
                button->click();
            return shown;
        };
        if (!press(method) || !press(QStringLiteral("CartPayButton")))
            return;
        if (method == QLatin1String("CartCashSegment") && !press(QStringLiteral("CashQuick_500")))
            return;
        if (!press(confirm))
            return;
        const QPoint place = button->mapToGlobal(button->rect().center());
        const auto receipt = [this] {
            auto *content = _window->findChild<QWidget *>(QStringLiteral("CompletedReceiptModal"));
            app::ResponsiveModal *modal = content ? app::ResponsiveModal::of(content) : nullptr;
            return modal && !modal->isClosing() ? modal : nullptr;
        };

        testing::PlatformMouse mouse;
        mouse.click(place);
        if (!atOnce)
            QTRY_VERIFY(receipt());
        mouse.clickSoonAfter(place);
        QTRY_VERIFY(receipt());
        QPointer<app::ResponsiveModal> shownReceipt = receipt();
        QCoreApplication::processEvents();
        QVERIFY(shownReceipt && !shownReceipt->isClosing());
        QCOMPARE(sales, 1);

        // Its print button, which stays where it is, double-clicked: one more print, however fast it ends.
        auto *dialog = shownReceipt->content()->findChild<app::receipts::CompletedReceiptModal *>();
        if (!dialog)
            dialog = qobject_cast<app::receipts::CompletedReceiptModal *>(shownReceipt->content());
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isPrinting());
        const int printed = prints;
        auto *print = dialog->findChild<QPushButton *>(QStringLiteral("CompletedReceiptPrint"));
        QVERIFY(print && print->isVisible());
        const QPoint printAt = print->mapToGlobal(print->rect().center());
        mouse.click(printAt);
        QTRY_VERIFY(prints == printed + 1 && !dialog->isPrinting());
        mouse.clickSoonAfter(printAt);
        QTRY_VERIFY(!dialog->isPrinting());
        QCOMPARE(prints, printed + 1);
    }

    // The PromptPay dialog's print buttons stay where they are: double-clicked, one print, however fast it
    // ends (the receipt's print is held in the test above).
    void aDoubleClickedPromptPayPrintPrintsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("QR only") << "PromptPayPrintQrButton";
        QTest::newRow("with the items") << "PromptPayPrintItemsButton";
    }

    void aDoubleClickedPromptPayPrintPrintsOnce()
    {
        QFETCH(QString, name);
        int prints = 0;
        app::pos::PromptPayModal::Options options;
        options.promptPayId = QStringLiteral("0812345678");
        options.amount = 100;
        options.onPrintQrOnly = options.onPrintWithItems = [&prints]() -> QCoro::Task<> {
            ++prints;
            co_return;
        };
        QCoro::Task<> shown = app::pos::PromptPayModal::show(_window.get(), options);
        QPushButton *print = nullptr;
        QTRY_VERIFY((print = _window->findChild<QPushButton *>(name)) && print->isVisible());
        auto *dialog = _window->findChild<app::pos::PromptPayModal *>();
        QVERIFY(dialog);
        const QPoint at = print->mapToGlobal(print->rect().center());

        testing::PlatformMouse mouse;
        mouse.click(at);
        QTRY_VERIFY(prints == 1 && !dialog->isPrinting());
        mouse.clickSoonAfter(at);
        QTRY_VERIFY(!dialog->isPrinting());
        QCOMPARE(prints, 1);
        app::ResponsiveModal::pop(dialog); // its actions count into this frame
        testing::await(std::move(shown));
    }

    // A triple click on a print button whose third press comes beyond the double-click time of the first,
    // within that of the second: the print the first started runs meanwhile under the busy overlay, so the
    // second never reaches the button. One print.
    void aChainOfClicksOnAPrintButtonPrintsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("receipt") << "CompletedReceiptPrint";
        QTest::newRow("PromptPay, QR only") << "PromptPayPrintQrButton";
        QTest::newRow("PromptPay, with the items") << "PromptPayPrintItemsButton";
        QTest::newRow("table QR, this slip") << "TableQrPrintOne";
        QTest::newRow("table QR, all slips") << "TableQrPrintAll";
        QTest::newRow("the till's kitchen ticket") << "CartKitchenButton";
    }

    void aChainOfClicksOnAPrintButtonPrintsOnce()
    {
        QFETCH(QString, name);
        HeldPrints prints;
        std::optional<QCoro::Task<>> shown;
        std::function<int()> printed = [&prints] { return prints.started; };
        std::function<int()> started = printed;
        int failures = 0; // the table's slips: no printer is set up, so every print fails and is told
        app::pos::PaymentSeams &seams = app::pos::PosScreenState::paymentSeams();
        const app::pos::PaymentSeams real = seams;
        const auto restore = qScopeGuard([&seams, real] { seams = real; });
        if (name == QLatin1String("CartKitchenButton")) {
            seams.print = [&prints](Json, QString) { return prints.held(); };
            if (!cashButton(_window.get(), *_server).main)
                return;
        } else if (name.startsWith(QLatin1String("PromptPay"))) {
            app::pos::PromptPayModal::Options options;
            options.promptPayId = QStringLiteral("0812345678");
            options.amount = 100;
            options.onPrintQrOnly = options.onPrintWithItems = prints.job(_window.get());
            shown.emplace(app::pos::PromptPayModal::show(_window.get(), options));
        } else if (name == QLatin1String("CompletedReceiptPrint")) {
            auto receipt = std::make_shared<Json>(Json::parse(R"({"payment_method": "CASH", "total_amount": 50,
                "items": [{"product_name": "ชาไทย", "quantity": 1, "price": 50}]})"));
            app::receipts::CompletedReceiptModal::show(_window.get(), receipt, {}, prints.job(_window.get()));
        } else { // the table's QR, in its rotating mode (one slip or several)
            app::store::TableQrRequest request;
            request.tableLabel = QStringLiteral("T-1");
            request.brandId = testing::kDemoStore;
            request.tokens = {QStringLiteral("A")};
            request.onPrintFailure = [&failures](QString, app::PrintJob, std::optional<app::PrintResult>) -> QCoro::Task<> {
                ++failures;
                co_return;
            };
            shown.emplace(app::store::TableQrModal::show(_window.get(), request));
            if (name == QLatin1String("TableQrPrintAll")) {
                QPushButton *many = nullptr;
                QTRY_VERIFY((many = _window->findChild<QPushButton *>(QStringLiteral("TableQrMulti"))) && many->isVisible());
                many->click();
            }
            // Its print ends by itself, with no printer set up, at times within the click itself.
            started = [&failures] {
                return testing::waitUntil([&failures] { return failures >= 1; }, "the first print to be told") ? failures : 0;
            };
            printed = [&failures] {
                // A print the third click started would still be under way, or told.
                return testing::waitUntil([] { return !app::PrintLoadingOverlay::isShown(); }, "the busy overlay to go")
                           ? failures
                           : -1;
            };
        }
        // The shown button of that name (the till's cart builds its buttons again as it changes).
        const auto button = [this, name]() -> QPushButton * {
            for (QPushButton *candidate : _window->findChildren<QPushButton *>(name))
                if (candidate->isVisible())
                    return candidate;
            return nullptr;
        };
        const QPoint at = testing::settledCentreOf(button);
        QVERIFY(!at.isNull());

        QVERIFY(testing::tripleClickAcrossItsPrint(
            at,
            [&] {
                prints.release();
                return button() && button()->isEnabled();
            },
            started));
        QCOMPARE(printed(), 1);
        if (shown) {
            app::ResponsiveModal::pop(button()); // what they run counts into this frame
            testing::await(std::move(*shown));
        }
    }

    // The account's save closes its page; the double click's second press, coming once the page is gone,
    // does not reach the profile page below, whose sign-out stands under the save. A press of its own does.
    void aSavesSecondPressIsNotForThePageBelow()
    {
        app::Navigator navigator([](const app::RouteSettings &) { return new QWidget; }, _window.get());
        navigator.resize(_window->size());
        navigator.show();
        auto *profile = new app::ProfileScreen;
        navigator.push(profile);
        QTRY_VERIFY(profile->profile());
        QPointer<app::AccountSettingsScreen> account = new app::AccountSettingsScreen(profile->profile());
        navigator.push(account);
        account->nameField()->setText(QStringLiteral("เจ้าของครั้งเดียว"));
        auto *save = formButton(account, "AccountSaveButton");
        QVERIFY(save);
        QTRY_VERIFY(save->isVisible() && save->isEnabled() && account->pos().isNull()); // slid in
        for (QWidget *parent = save->parentWidget(); parent; parent = parent->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(parent))
                area->ensureWidgetVisible(save);
        QCOMPARE(_window->childAt(_window->mapFromGlobal(save->mapToGlobal(save->rect().center()))), save);
        PressesReaching below(profile);
        const QPoint place = save->mapToGlobal(save->rect().center());

        testing::PlatformMouse mouse;
        mouse.click(place);
        QTRY_COMPARE(navigator.currentPage(), profile);
        QTRY_VERIFY(!account);
        QCOMPARE(below.count, 0);
        mouse.clickSoonAfter(place);
        QCOMPARE(below.count, 0);
        QCOMPARE(saves(QStringLiteral("PATCH"), QStringLiteral("/profile"), QString()), 1);

        mouse.click(place);
        QCOMPARE(below.count, 1);
    }
};

PLATTERA_TEST_MAIN(TestFormsSaveOnce)
#include "tst_forms_save_once.moc"
