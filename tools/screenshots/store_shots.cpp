// The store administration screens (in the subfolder "store/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "app/store/banner_management_screen.h"
#include "app/store/discount_screen.h"
#include "app/store/pos_options_settings_screen.h"
#include "app/store/staff_management_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_qr_modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using shots::Shot;

const QString kStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
const QString kFolder = QStringLiteral("store");

QCoro::Task<> keep(QCoro::Task<> task, bool &done)
{
    co_await std::move(task);
    done = true;
}

QCoro::Task<> signIn()
{
    app::HttpRequest request;
    request.method = "POST";
    request.url = QUrl(app::ApiService::login());
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{\"email\":\"owner@plattera.test\",\"password\":\"plattera1234\"}";
    const app::HttpResponse response = co_await app::sendHttpRequest(std::move(request));
    const std::optional<Json> reply = response.json();
    if (reply && reply->contains("session"))
        co_await app::StorageService::saveSession((*reply)["session"]);
    co_await app::StorageService::saveBrandId(kStore);
}

QWidget *signedIn(const std::function<QWidget *()> &page)
{
    bool done = false;
    QCoro::Task<> driver = keep(signIn(), done);
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return shots::appWith(page);
}

void tapAdd(QWidget *root)
{
    if (auto *add = root->findChild<QAbstractButton *>(QStringLiteral("StoreAdminAdd")))
        add->click();
    shots::settle(500);
}

void clickNamed(QWidget *root, const QString &name)
{
    if (auto *button = root->findChild<QAbstractButton *>(name))
        button->click();
    shots::settle(600);
}

void scrollToEnd(QWidget *root)
{
    if (auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("PosOptionsCards")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shots::settle(300);
}

void openTableQr(QWidget *root)
{
    auto *screen = root->findChild<app::store::TableManagementScreen *>();
    if (screen && !screen->tables().empty())
        screen->_showTableQr(screen->tables().front());
    shots::settle(600);
}

void openTableQrCopies(QWidget *root)
{
    openTableQr(root);
    if (auto *dialog = root->findChild<app::store::TableQrModal *>())
        dialog->setMultiView(true);
    shots::settle(400);
}

void searchChef(QWidget *root)
{
    tapAdd(root);
    if (auto *dialog = root->findChild<app::store::StaffInviteDialog *>()) {
        dialog->findChild<QLineEdit *>(QStringLiteral("StaffInviteEmail"))->setText(QStringLiteral("cashier@plattera.test"));
        dialog->search();
    }
    shots::settle(800);
}

const shots::ShotRegistrar registrar([] {
    const auto settings = [] { return signedIn([] { return new app::store::StoreSettingsScreen(kStore, 0); }); };
    const auto tables = [] { return signedIn([] { return new app::store::TableManagementScreen; }); };
    const auto discounts = [] { return signedIn([] { return new app::store::DiscountScreen; }); };
    const auto staff = [] { return signedIn([] { return new app::store::StaffManagementScreen; }); };
    const auto options = [] { return signedIn([] { return new app::store::PosOptionsSettingsScreen(kStore); }); };
    const auto banners = [] { return signedIn([] { return new app::store::BannerManagementScreen; }); };
    return QList<Shot>{
        {QStringLiteral("staff"), QSize(1280, 720), staff, {}, 1200, kFolder},
        {QStringLiteral("staff_invite"), QSize(1280, 720), staff, searchChef, 1200, kFolder},
        {QStringLiteral("pos_options"), QSize(1280, 720), options, {}, 1200, kFolder},
        {QStringLiteral("pos_options_alerts"), QSize(1280, 720), options, scrollToEnd, 1200, kFolder},
        {QStringLiteral("pos_options_sounds"), QSize(1280, 720), options,
         [](QWidget *root) { clickNamed(root, QStringLiteral("ChangeSound")); }, 1200, kFolder},
        {QStringLiteral("banners"), QSize(1280, 720), banners, {}, 1200, kFolder},
        {QStringLiteral("banners_800"), QSize(800, 720), banners, {}, 1200, kFolder},
        {QStringLiteral("banner_form"), QSize(1280, 720), banners, tapAdd, 1200, kFolder},
        {QStringLiteral("table_qr"), QSize(1280, 720), tables, openTableQr, 1200, kFolder},
        {QStringLiteral("table_qr_copies"), QSize(1280, 720), tables, openTableQrCopies, 1200, kFolder},
        {QStringLiteral("store_settings"), QSize(1280, 720), settings, {}, 1200, kFolder},
        {QStringLiteral("store_settings_800"), QSize(800, 720), settings, {}, 1200, kFolder},
        {QStringLiteral("tables"), QSize(1280, 720), tables, {}, 1200, kFolder},
        {QStringLiteral("table_form"), QSize(1280, 720), tables, tapAdd, 1200, kFolder},
        {QStringLiteral("discounts"), QSize(1280, 720), discounts, {}, 1200, kFolder},
        {QStringLiteral("discounts_800"), QSize(800, 720), discounts, {}, 1200, kFolder},
        {QStringLiteral("discount_form"), QSize(1280, 720), discounts, tapAdd, 1200, kFolder},
    };
});

} // namespace
