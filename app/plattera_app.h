#pragma once

#include "app/kit/order_alert_banner.h"

#include <QStringList>
#include <QWidget>

namespace app {

class AppOverlay;
class Navigator;

// The root of the UI: the application-wide facts and the navigator over the route table.
class PlatteraApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("POS Plattera");
    static inline const QString initialRoute = QStringLiteral("/");
    static inline const QString fontFamily = QStringLiteral("Kanit");
    static const QStringList &fontFallbacks();
    static constexpr int themeAnimationMs = 200;

    explicit PlatteraApp(QWidget *parent = nullptr);
    ~PlatteraApp() override;

    // Opens the initial route.
    void start();

    Navigator *navigator() const { return _navigator; }
    AppOverlay *overlay() const { return _overlay; }

    // Registers the bundled fonts and makes Kanit, with its fallbacks, the application's font.
    static void loadFonts(const QString &assetsDirectory);
    // The fonts, then the application's palette and style sheet.
    static void applyTheme(const QString &assetsDirectory);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Navigator *_navigator;
    AppOverlay *_overlay;
    OrderAlertBannerView _alertView;
};

} // namespace app
