#pragma once

class QWidget;

namespace app {

// Closes the page `from` lives on: pops the nearest navigator around it, else the application's navigator.
void closeCurrentPage(QWidget *from);

} // namespace app
