/*
 * Shows a maintenance notice with a retry button that asks the shared status service to refresh.
 * The screen does not close or change itself after a retry.
 */
#include "app/screens/startup/maintenance_screen.h"

#include "app/screens/startup/status_message_page.h"
#include "app/services/system_status_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/material_icons.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QString MaintenanceScreen::shownMessage(const QString &message)
{
    // Only a null or empty message is replaced; one made of spaces is shown as given.
    return message.isEmpty() ? SystemStatusService::kDefaultMaintenanceMessage : message;
}

MaintenanceScreen::MaintenanceScreen(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceScreen"));
    auto *page = new StatusMessagePage(theme::MaterialIcons::construction, theme::AppColors::warning, kTitle,
                                       shownMessage(message));
    QPushButton *retry = page->addButton(theme::MaterialIcons::refresh, kRetry, true);
    retry->setObjectName(QStringLiteral("MaintenanceRetry"));
    // Passing this as context drops the connection when the screen is destroyed.
    connect(retry, &QPushButton::clicked, this, [] { SystemStatusService::instance().refresh(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace app
