#pragma once

#include <QWidget>

namespace app {

// What the start-up gate shows until it knows the first screen: the full-screen loader.
class StartupSplash : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMessage = QStringLiteral("กำลังเตรียม POS Plattera");

    explicit StartupSplash(QWidget *parent = nullptr);

    // The app module shows a splash as its first frame, before the application is loaded; the start-up
    // gate then takes over that same widget, so the loader goes on where it is instead of starting over.
    static void setFirstFrameSplash(StartupSplash *splash);
    // The first frame's splash, once (null afterwards, or if it is gone or there was none).
    static StartupSplash *takeFirstFrameSplash();
};

} // namespace app
