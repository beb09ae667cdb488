// The menu screen and the product form (in the subfolder "catalogue/"), signed in as the demo owner.
#include "tools/screenshots/shots.h"

#include "app/catalogue/menu_management_screen.h"
#include "app/catalogue/product_form.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

using shots::Shot;

// Takes pictures of the menu in several layouts and of the product form scrolled to different
// sections. A builder signs in and creates the menu screen, then an optional step receives the
// root widget and drives the screen from there. The form steps build on each other: openForm opens
// the first product and waits, the caller changes the form, and showSection brings the wanted part
// into view. Waits between the steps let the event loop create and lay out the widgets that are
// looked up next.
QWidget *menuScreen(bool list)
{
    shots::signInDemoOwner();
    return shots::appWith([list] {
        auto *screen = new app::catalogue::MenuManagementScreen;
        // The view is set before the screen is handed to the app, so it is first shown in that
        // layout.
        screen->_setListView(list);
        return screen;
    });
}

app::catalogue::MenuManagementScreen *menuScreenIn(QWidget *root)
{
    return root->findChild<app::catalogue::MenuManagementScreen *>();
}

// Needs at least one loaded product. The form is looked up only after the wait, and the result is
// null if none has appeared by then.
app::catalogue::ProductFormModal *openForm(QWidget *root)
{
    auto *screen = menuScreenIn(root);
    screen->_openProductFormModal(screen->products().at(0));
    shots::settle(900);
    return root->findChild<app::catalogue::ProductFormModal *>();
}

void showSection(app::catalogue::ProductFormModal *form, const QString &section)
{
    // The first wait lets groups just opened or added take their place, since the scroll position
    // is computed from the laid-out geometry. The second lets the scrolled view repaint.
    shots::settle(300);
    auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("ProductFormScroll"));
    // Leaves an 8 pixel gap above the section: a target at y 640 scrolls to 632. The scroll bar
    // limits the value to its own range, so a section near the end simply scrolls to the bottom.
    // An unknown section name leaves the position unchanged.
    if (QWidget *target = form->findChild<QWidget *>(section))
        scroll->verticalScrollBar()->setValue(target->y() - 8);
    shots::settle(300);
}

void selectTwo(QWidget *root)
{
    auto *screen = menuScreenIn(root);
    // The long press comes first and the second item is then toggled, as a user would do it. At
    // least two products with string ids must be loaded.
    screen->_longPressItem(QString::fromStdString(screen->products().at(0)["id"].get<std::string>()));
    screen->_toggleSelectItem(QString::fromStdString(screen->products().at(1)["id"].get<std::string>()));
    shots::settle(300);
}

const shots::ShotRegistrar catalogueMenuShots([] {
    const QString folder = QStringLiteral("catalogue");
    const auto grid = [] { return menuScreen(false); };
    const auto list = [] { return menuScreen(true); };
    return QList<Shot>{
        {QStringLiteral("menu_grid"), QSize(1280, 720), grid, {}, 1500, folder},
        {QStringLiteral("menu_grid_800"), QSize(800, 720), grid, {}, 1500, folder},
        {QStringLiteral("menu_list"), QSize(1280, 720), list, {}, 1500, folder},
        {QStringLiteral("menu_select"), QSize(1280, 720), grid, selectTwo, 1500, folder},
        {QStringLiteral("product_form_details"), QSize(1280, 720), grid, [](QWidget *root) { openForm(root); }, 1500, folder},
        {QStringLiteral("product_form_new"), QSize(1280, 720), grid,
         [](QWidget *root) {
             // Called without a product, unlike in openForm, so the form opens for a new one.
             menuScreenIn(root)->_openProductFormModal();
             shots::settle(900);
         },
         1500, folder},
        {QStringLiteral("product_form_toppings"), QSize(1280, 720), grid,
         [](QWidget *root) {
             auto *form = openForm(root);
             // The section is opened and a group added before scrolling, because both change the
             // height of the form.
             form->setToppingsOpen(true);
             form->addToppingGroup();
             showSection(form, QStringLiteral("ToppingSection"));
         },
         1500, folder},
        {QStringLiteral("product_form_options"), QSize(1280, 720), grid,
         [](QWidget *root) {
             auto *form = openForm(root);
             form->addOptionGroup();
             showSection(form, QStringLiteral("OptionSection"));
         },
         1500, folder},
        {QStringLiteral("product_form_new_recipe_hint"), QSize(1280, 720), grid,
         [](QWidget *root) {
             menuScreenIn(root)->_openProductFormModal();
             shots::settle(900);
             showSection(root->findChild<app::catalogue::ProductFormModal *>(), QStringLiteral("ProductRecipeHint"));
         },
         1500, folder},
        {QStringLiteral("product_form_recipe"), QSize(1280, 720), grid,
         [](QWidget *root) { showSection(openForm(root), QStringLiteral("ProductRecipeEntry")); }, 1500, folder},
    };
});

} // namespace
