// Every form's main button saves once however fast it is pressed: two clicks before the event loop runs,
// and a click while the saved form closes, make one request to the back end.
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
#include "app/kit/responsive_modal.h"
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
#include "tests/data/db_test_support.h"
#include "tests/data/signed_in_session.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// Opens the form on a screen in `window`, fills it so that it saves, and gives its main button; null when
// the form never showed.
using FormOpener = std::function<QPushButton *(QWidget *window, devserver::DevServer &server)>;

template <typename Form>
Form *shownForm(QWidget *window)
{
    Form *form = nullptr;
    QTest::qWaitFor([&] { return (form = window->findChild<Form *>()) && form->isVisible(); });
    return form;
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
    QTest::qWaitFor([screen] { return !screen->isLoading(); });
    testing::await(screen->_saveBannerToDatabase(Json{{"image_name", "promo.jpg"}, {"title", "t"}, {"link_url", ""},
                                                      {"sort_order", 0}, {"is_active", true}}));
    if (screen->banners().empty())
        return nullptr;
    screen->_openAddBannerModal(screen->banners().back());
    return formButton(shownForm<app::store::AddBannerModal>(window), "BannerFormSave");
}

QPushButton *discountForm(QWidget *window, devserver::DevServer &server)
{
    auto *screen = shownScreen<app::store::DiscountScreen>(window);
    QTest::qWaitFor([&server] { return !server.requestsTo(QStringLiteral("GET"), QStringLiteral("/discounts")).isEmpty(); });
    screen->_openAddDiscountModal();
    auto *form = shownForm<app::store::AddDiscountModal>(window);
    if (!form)
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("DiscountName"))->setText(QStringLiteral("ลดครั้งเดียว"));
    form->findChild<QLineEdit *>(QStringLiteral("DiscountValue"))->setText(QStringLiteral("10"));
    return formButton(form, "DiscountSave");
}

QPushButton *tableForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::store::TableManagementScreen>(window);
    QTest::qWaitFor([screen] { return !screen->tables().empty(); });
    screen->_openTableFormModal(std::nullopt);
    QWidget *form = nullptr;
    QTest::qWaitFor([&] { return (form = window->findChild<QWidget *>(QStringLiteral("TableForm"))) && form->isVisible(); });
    if (!form)
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("TableLabelField"))->setText(QStringLiteral("T-77"));
    return formButton(form, "TableSave");
}

QPushButton *staffInvite(QWidget *window, devserver::DevServer &server)
{
    server.store()["accounts"].push_back(Json{{"id", "chef-1"}, {"email", "chef@plattera.test"},
                                              {"full_name", "มานะ ทำอร่อย"}, {"role", "chef"}});
    auto *screen = shownScreen<app::store::StaffManagementScreen>(window);
    QTest::qWaitFor([screen] { return !screen->isLoading(); });
    screen->_inviteDialog();
    auto *dialog = shownForm<app::store::StaffInviteDialog>(window);
    if (!dialog)
        return nullptr;
    dialog->findChild<QLineEdit *>(QStringLiteral("StaffInviteEmail"))->setText(QStringLiteral("chef@plattera.test"));
    testing::await(dialog->search());
    return formButton(dialog, "StaffInviteSend");
}

QPushButton *masterProductForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::catalogue::MasterProductScreen>(window);
    QTest::qWaitFor([screen] { return !screen->products().empty(); });
    screen->_openMasterFormModal(std::nullopt);
    auto *form = shownForm<app::catalogue::AddMasterProductModal>(window);
    if (!form)
        return nullptr;
    form->findChild<QLineEdit *>(QStringLiteral("MasterName"))->setText(QStringLiteral("น้ำแร่ครั้งเดียว"));
    form->findChild<QLineEdit *>(QStringLiteral("MasterPrice"))->setText(QStringLiteral("15"));
    return formButton(form, "MasterSave");
}

QPushButton *menuProductForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::catalogue::MenuManagementScreen>(window);
    QTest::qWaitFor([screen] { return !screen->products().empty() && !screen->categories().empty(); });
    screen->_openProductFormModal();
    auto *form = shownForm<app::catalogue::ProductFormModal>(window);
    if (!form || screen->categories().empty())
        return nullptr;
    app::catalogue::ProductFormState &state = form->editState();
    state.name = QStringLiteral("ชาเย็นครั้งเดียว");
    state.price = QStringLiteral("45");
    state.categoryId = app::jsonText(screen->categories()[0], "id");
    return formButton(form, "ProductFormSave");
}

QPushButton *ingredientForm(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::IngredientListScreen>(window);
    QTest::qWaitFor([screen] { return !screen->isLoading(); });
    screen->_addIngredient();
    auto *dialog = shownForm<app::IngredientCreateDialog>(window);
    if (!dialog)
        return nullptr;
    dialog->nameField()->setText(QStringLiteral("พริกครั้งเดียว"));
    return formButton(dialog, "IngredientSave");
}

QPushButton *storeSettings(QWidget *window, devserver::DevServer &)
{
    auto *screen = shownScreen<app::store::StoreSettingsScreen>(window, testing::kDemoStore, 0);
    QTest::qWaitFor([screen] { return screen->isOwner(); });
    screen->findChild<QLineEdit *>(QStringLiteral("StoreName"))->setText(QStringLiteral("บ้านสวนครั้งเดียว"));
    return formButton(screen, "StoreSettingsSave");
}

QPushButton *accountSettings(QWidget *window, devserver::DevServer &)
{
    auto *profile = shownScreen<app::ProfileScreen>(window);
    QTest::qWaitFor([profile] { return bool(profile->profile()); });
    if (!profile->profile())
        return nullptr;
    auto *account = shownScreen<app::AccountSettingsScreen>(window, profile->profile());
    account->nameField()->setText(QStringLiteral("เจ้าของครั้งเดียว"));
    return formButton(account, "AccountSaveButton");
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
        QTest::newRow("banner") << FormOpener(bannerForm) << "POST" << "/banners" << "";
        QTest::newRow("discount") << FormOpener(discountForm) << "POST" << "/discounts" << "";
        QTest::newRow("table") << FormOpener(tableForm) << "POST" << "/tables" << "";
        QTest::newRow("staff invite") << FormOpener(staffInvite) << "POST" << "/staff" << "invite";
        QTest::newRow("master product") << FormOpener(masterProductForm) << "POST" << "/master-products" << "";
        QTest::newRow("menu product") << FormOpener(menuProductForm) << "POST" << "/products" << "";
        QTest::newRow("new ingredient") << FormOpener(ingredientForm) << "POST" << "/ingredients" << "";
        QTest::newRow("store settings") << FormOpener(storeSettings) << "POST" << "/settings" << "";
        QTest::newRow("account") << FormOpener(accountSettings) << "PATCH" << "/profile" << "";
    }

    void theMainButtonSavesOnce()
    {
        QFETCH(FormOpener, open);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, action);
        QPointer<QPushButton> main = open(_window.get(), *_server);
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible() && main->isEnabled());
        const qsizetype before = saves(method, path, action);

        // A form that closes when saved gets one more click while it closes.
        QPointer<app::ResponsiveModal> modal = app::ResponsiveModal::of(main);
        if (modal)
            connect(modal, &app::ResponsiveModal::finished, main, [main] { QTest::mouseClick(main, Qt::LeftButton); },
                    Qt::QueuedConnection);
        QTest::mouseClick(main, Qt::LeftButton);
        QTest::mouseClick(main, Qt::LeftButton);

        QTRY_COMPARE(saves(method, path, action), before + 1);
        if (modal)
            QTRY_VERIFY(!modal);
        // A request sent after every click has been answered: a second save, sent at a click, has arrived too.
        app::HttpRequest health;
        health.url = QUrl(_server->baseUrl().toString() + QStringLiteral("/health"));
        testing::await(app::sendHttpRequest(std::move(health)));
        QCOMPARE(saves(method, path, action), before + 1);
    }
};

PLATTERA_TEST_MAIN(TestFormsSaveOnce)
#include "tst_forms_save_once.moc"
