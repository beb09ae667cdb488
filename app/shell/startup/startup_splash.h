#pragma once

#include <QWidget>

namespace app {

// What the start-up gate shows until it knows the first screen: the full-screen loader.
class StartupSplash : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("กำลังเตรียม POS Plattera");

    explicit StartupSplash(QWidget *parent = nullptr);
};

} // namespace app
