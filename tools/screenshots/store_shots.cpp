// The store administration screens (in the subfolder "store/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/store/banner_management_screen.h"
#include "app/store/discount_screen.h"
#include "app/store/pos_options_settings_screen.h"
#include "app/store/staff_management_screen.h"
#include "app/store/store_settings_screen.h"
#include "app/store/table_management_screen.h"
#include "app/store/table_qr_modal.h"
#include "app/store/table_rules.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using shots::Shot;
using shots::kDemoStore;

// Finds the add button by object name, so the staff, banner, table and discount shots can all
// share this step. Where no such button exists the click is skipped and the pause still runs: the
// shot then shows the plain screen instead of the form.
void tapAdd(QWidget *root)
{
    if (auto *add = root->findChild<QAbstractButton *>(QStringLiteral("StoreAdminAdd")))
        add->click();
    shots::settle(500);
}

// Like tapAdd, but for a name the caller gives. findChild returns a single match, so if several
// buttons carry the name only one is clicked.
void clickNamed(QWidget *root, const QString &name)
{
    if (auto *button = root->findChild<QAbstractButton *>(name))
        button->click();
    shots::settle(600);
}

// The scroll bar's maximum comes from the laid-out content, so this works only once the cards have
// been laid out. Before that the maximum may still be 0 and the view would stay at the top.
void scrollToEnd(QWidget *root)
{
    if (auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("PosOptionsCards")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shots::settle(300);
}

// A table added from the screen: its toast shows and the grid takes the new card where the others stay.
void addTableNine(QWidget *root)
{
    // Calls the save directly with a ready body, so the form that tapAdd opens plays no part in
    // this shot.
    if (auto *screen = root->findChild<app::store::TableManagementScreen *>())
        shots::run(screen->_saveTableData(app::store::tableSaveBody(QStringLiteral("โต๊ะ 9"), std::nullopt)));
    shots::settle(300);
}

void openTableQr(QWidget *root)
{
    auto *screen = root->findChild<app::store::TableManagementScreen *>();
    // front() on an empty list is undefined, so the table list must have loaded before a code can
    // be shown. With no tables, nothing opens.
    if (screen && !screen->tables().empty())
        screen->_showTableQr(screen->tables().front());
    shots::settle(600);
}

// Builds on openTableQr, since the modal must already exist under root to be found by type. If no
// table was there to open, the lookup gives null and the switch to several copies is skipped.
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
        // The address is filled in before search() is called, so the search has something to look
        // for.
        dialog->findChild<QLineEdit *>(QStringLiteral("StaffInviteEmail"))->setText(QStringLiteral("cashier@plattera.test"));
        dialog->search();
    }
    shots::settle(800);
}

// A namespace-scope object whose constructor does the registering, so nothing calls into this code
// by name. If it were moved into a static library, the linker could drop it and these shots would
// vanish without an error.
const shots::ShotRegistrar storeShots([] {
    const QString folder = QStringLiteral("store");
    // Each of these lambdas makes a new signed-in app holding one screen, and nothing is built
    // until it is called. They capture nothing, so copies kept in the list stay valid after the
    // enclosing lambda returns.
    const auto settings = [] { return shots::signedInAppWith([] { return new app::store::StoreSettingsScreen(kDemoStore, 0); }); };
    const auto tables = [] { return shots::signedInAppWith([] { return new app::store::TableManagementScreen; }); };
    const auto discounts = [] { return shots::signedInAppWith([] { return new app::store::DiscountScreen; }); };
    const auto staff = [] { return shots::signedInAppWith([] { return new app::store::StaffManagementScreen; }); };
    const auto options = [] { return shots::signedInAppWith([] { return new app::store::PosOptionsSettingsScreen(kDemoStore); }); };
    const auto banners = [] { return shots::signedInAppWith([] { return new app::store::BannerManagementScreen; }); };
    // One factory serves several shots, and the fourth value is the step that sets them apart,
    // with {} for none. For example, "discounts" and "discount_form" use the same factory, but the
    // second adds tapAdd.
    return QList<Shot>{
        {QStringLiteral("staff"), QSize(1280, 720), staff, {}, 1200, folder},
        {QStringLiteral("staff_invite"), QSize(1280, 720), staff, searchChef, 1200, folder},
        {QStringLiteral("pos_options"), QSize(1280, 720), options, {}, 1200, folder},
        {QStringLiteral("pos_options_alerts"), QSize(1280, 720), options, scrollToEnd, 1200, folder},
        {QStringLiteral("pos_options_sounds"), QSize(1280, 720), options,
         [](QWidget *root) { clickNamed(root, QStringLiteral("ChangeSound")); }, 1200, folder},
        {QStringLiteral("banners"), QSize(1280, 720), banners, {}, 1200, folder},
        {QStringLiteral("banners_800"), QSize(800, 720), banners, {}, 1200, folder},
        {QStringLiteral("banner_form"), QSize(1280, 720), banners, tapAdd, 1200, folder},
        {QStringLiteral("table_qr"), QSize(1280, 720), tables, openTableQr, 1200, folder},
        {QStringLiteral("table_qr_copies"), QSize(1280, 720), tables, openTableQrCopies, 1200, folder},
        {QStringLiteral("store_settings"), QSize(1280, 720), settings, {}, 1200, folder},
        {QStringLiteral("store_settings_800"), QSize(800, 720), settings, {}, 1200, folder},
        {QStringLiteral("tables"), QSize(1280, 720), tables, {}, 1200, folder},
        {QStringLiteral("table_form"), QSize(1280, 720), tables, tapAdd, 1200, folder},
        {QStringLiteral("tables_after_add"), QSize(1280, 720), tables, addTableNine, 1200, folder},
        {QStringLiteral("discounts"), QSize(1280, 720), discounts, {}, 1200, folder},
        {QStringLiteral("discounts_800"), QSize(800, 720), discounts, {}, 1200, folder},
        {QStringLiteral("discount_form"), QSize(1280, 720), discounts, tapAdd, 1200, folder},
    };
});

} // namespace
