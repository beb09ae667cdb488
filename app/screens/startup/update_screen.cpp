/*
 * Asks the user to update the app and opens the download address through the URL launcher channel.
 * The constructor builds the page and picks its title and buttons by whether the update is forced.
 * Pressing the update button starts a coroutine that first asks whether the address can be opened
 * and launches it only on a yes.
 */
#include "app/screens/startup/update_screen.h"

#include "app/screens/startup/startup_icons.h"
#include "app/screens/startup/status_message_page.h"
#include "app/theme/app_colors.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

QString UpdateScreen::text(const QString &version)
{
    return QStringLiteral("กรุณาอัปเดตแอปเป็นเวอร์ชันล่าสุด (") + version +
           QStringLiteral(") เพื่อใช้งานฟังก์ชันที่ครบถ้วนและราบรื่นยิ่งขึ้น");
}

// The address is taken by value so that it stays alive in the coroutine across its suspensions. An
// empty address ends the task without any channel call.
QCoro::Task<> UpdateScreen::openDownload(QString updateUrl)
{
    if (updateUrl.isEmpty())
        co_return;
    const std::string address = QUrl(updateUrl).toString().toStdString();
    try {
        const engine::MethodChannel launcher(QString::fromLatin1(plugins::channels::kUrlLauncher));
        Json query = Json::object();
        query["url"] = address;
        const Json can = co_await launcher.invokeMethod(QStringLiteral("canLaunch"), query);
        // Only a boolean true counts as a yes; null, text or a number leaves the address unopened.
        // The query was copied into the first call, so it can be moved into this one.
        if (can == Json(true))
            co_await launcher.invokeMethod(QStringLiteral("launch"), std::move(query));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Update] cannot open the download address:" << error.what();
    }
}

UpdateScreen::UpdateScreen(bool forced, const QString &version, const QString &updateUrl, std::function<void()> later,
                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UpdateScreen"));
    setProperty("forced", forced);
    auto *page = new StatusMessagePage(StartupIcons::systemUpdate, theme::AppColors::brandDark,
                                       forced ? kForcedTitle : kOptionalTitle, text(version));
    QPushButton *update = page->addButton(StartupIcons::fileDownload, kUpdateNow, true);
    update->setObjectName(QStringLiteral("UpdateNow"));
    connect(update, &QPushButton::clicked, this, [updateUrl] { openDownload(updateUrl); });
    // A forced update gets no way to postpone, even when a callback is given. An empty callback
    // also hides the button, as calling it would throw.
    if (!forced && later) {
        QPushButton *laterButton = page->addButton(0, kLater, false);
        laterButton->setObjectName(QStringLiteral("UpdateLater"));
        connect(laterButton, &QPushButton::clicked, this, [later] { later(); });
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace app
