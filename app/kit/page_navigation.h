#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace app {

class IconTileButton;

// Closes the page `from` lives on: pops the nearest navigator around it, else the application's navigator.
void closeCurrentPage(QWidget *from);

// The navigation drawer is the shell's; the application gives the way to open it.
using DrawerOpener = std::function<void(QWidget *from, const QString &drawerKey)>;
void setDrawerOpener(DrawerOpener opener);
void openDrawer(QWidget *from, const QString &drawerKey);

// Makes `tile` the lead control of its page, the same on every page: on a page pushed above another it
// is a back arrow that closes the page (and what Escape clicks); on a page of its own, reached from the
// drawer, it is the menu that opens the drawer with `drawerKey` marked. It takes its look when the page
// shows, once the navigator holds the page.
void makePageLead(IconTileButton *tile, const QString &drawerKey);

} // namespace app
