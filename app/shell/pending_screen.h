#pragma once

#include <QWidget>

namespace app {

// Shown for a route whose screen this build does not have yet.
class PendingScreen : public QWidget {
    Q_OBJECT
public:
    explicit PendingScreen(const QString &routeName, QWidget *parent = nullptr);
};

} // namespace app
