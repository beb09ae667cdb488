/*
 * Wraps a StatusMessagePage that carries the maintenance text and one retry button. A press only
 * asks SystemStatusService to refresh and reads no result back here, so the screen stays as it is
 * until something outside replaces it.
 */
#include "app/shell/startup/maintenance_screen.h"

#include "app/shell/startup/status_message_page.h"
#include "app/session/system_status_service.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QString MaintenanceScreen::shownMessage(const QString &message)
{
    return message.isEmpty() ? SystemStatusService::kDefaultMaintenanceMessage : message;
}

MaintenanceScreen::MaintenanceScreen(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceScreen"));
    auto *page = new StatusMessagePage(theme::MaterialIcons::construction, theme::AppColors::warning, kTitle,
                                       shownMessage(message));
    QPushButton *retry = page->addButton(theme::MaterialIcons::refresh, kRetry, true);
    retry->setObjectName(QStringLiteral("MaintenanceRetry"));
    // With this as the context object, the connection ends with the screen.
    connect(retry, &QPushButton::clicked, this, [] { SystemStatusService::instance().refresh(); });
    auto *layout = new QVBoxLayout(this);
    // No margins, so the page's own background reaches the edges of the screen.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace app
