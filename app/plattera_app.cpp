#include "app/plattera_app.h"

#include "app/data/app_notification_service.h"
#include "app/kit/app_overlay.h"
#include "app/main.h"
#include "app/kit/navigator.h"
#include "app/kit/page_navigation.h"
#include "app/kit/closed_dropdown_wheel.h"
#include "app/shell/session_lost_prompt.h"
#include "app/kit/popup_bounds.h"
#include "app/kit/touch_scrolling.h"
#include "app/printing/auto_print_service.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/printing/printer_service.h"
#include "app/routes.h"
#include "app/shell/automation_probe.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_style_sheet.h"

#include <QApplication>
#include <QLocale>

namespace app {

namespace {

// Every push message goes to the print queue before the alert.
QCoro::Task<> handOffToAutoPrint(Json message)
{
    co_await AutoPrintService::instance().handleRemoteMessage(std::move(message));
}

} // namespace

const QStringList &PlatteraApp::fontFallbacks()
{
    return theme::AppFonts::fallbacks();
}

void PlatteraApp::loadFonts(const QString &assetsDirectory)
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    theme::AppFonts::loadBundled(assetsDirectory);
    QFont font = QApplication::font();
    font.setFamilies(QStringList{fontFamily} + fontFallbacks());
    QApplication::setFont(font);
}

void PlatteraApp::applyTheme(const QString &assetsDirectory)
{
    loadFonts(assetsDirectory);
    theme::AppStyleSheet::apply(qApp);
}

PlatteraApp::PlatteraApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlatteraApp"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyTheme(assetsDirectory());
    PopupBounds::install();
    // Every scrolling area drags with a finger or the mouse; lists that reload on a pull add their own.
    TouchScrolling::install();
    ClosedDropdownWheel::install();
    // The pages' lead control opens the shell's drawer.
    setDrawerOpener(&RouteTable::openDrawer);
    _navigator = new Navigator(&RouteTable::generate, this);
    Navigator::setRoot(_navigator);
    // Toasts, banners, dialogs and sheets of every screen and service live on the root's overlay.
    _overlay = new AppOverlay(this);
    AppOverlay::setRoot(_overlay);
    // A session the back end refuses leads back to the login page.
    SessionLostPrompt::install();
    AppNotificationService::setAlertView(&_alertView);
    // Tickets of customers' orders, from the sales screen and from push messages, go to the real queue.
    AutoPrintQueue::setCurrent(&AutoPrintService::instance());
    AppNotificationService::setRemoteMessageHandler(&handOffToAutoPrint);
    // The failure dialog's way to the printer settings (the screen reads the signed-in store itself).
    PrinterFailureDialog::openReceiptSettings = [](QWidget *, const QString &) {
        if (Navigator *navigator = Navigator::root())
            navigator->pushNamed(QStringLiteral("/receipt_settings"));
    };
    // A stand-in network printer that cannot have port 9100 (another program holds it, or a test driver
    // runs its own) says where it listens instead.
    bool portGiven = false;
    const int printerPort = qEnvironmentVariableIntValue("PLATTERA_PRINTER_PORT", &portGiven);
    if (portGiven && printerPort > 0 && printerPort < 65536)
        PrinterService::networkPort = printerPort;
    AutomationProbe::installFromEnvironment(this);
}

PlatteraApp::~PlatteraApp()
{
    if (Navigator::root() == _navigator)
        Navigator::setRoot(nullptr);
    if (AppOverlay::root() == _overlay)
        AppOverlay::setRoot(nullptr);
    AppNotificationService::setAlertView(nullptr);
    AppNotificationService::setRemoteMessageHandler({});
    setDrawerOpener({});
    AutoPrintQueue::setCurrent(nullptr);
}

void PlatteraApp::start()
{
    _navigator->pushNamed(initialRoute);
}

void PlatteraApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _navigator->setGeometry(rect());
}

} // namespace app
