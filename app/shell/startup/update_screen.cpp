/*
 * Presents an available update on a StatusMessagePage, with a button that opens the download
 * address and, where allowed, one that postpones. The screen never closes itself: postponing only
 * calls `later`, and the start-up gate's callback then drops the update status and rebuilds.
 */
#include "app/shell/startup/update_screen.h"

#include "app/shell/startup/status_message_page.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/core/url_launcher.h"

#include <QDebug>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QString UpdateScreen::text(const QString &version)
{
    return QStringLiteral("กรุณาอัปเดตแอปเป็นเวอร์ชันล่าสุด (") + version +
           QStringLiteral(") เพื่อใช้งานฟังก์ชันที่ครบถ้วนและราบรื่นยิ่งขึ้น");
}

// An empty address does nothing. A failure to open it is logged and goes no further, since the
// click handler does not await the task. The address is taken by value, so it outlives a
// suspension.
QCoro::Task<> UpdateScreen::openDownload(QString updateUrl)
{
    if (updateUrl.isEmpty())
        co_return;
    try {
        co_await UrlLauncher::openUrl(updateUrl);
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
    auto *page = new StatusMessagePage(theme::MaterialIcons::systemUpdate, theme::AppColors::brandDark,
                                       forced ? kForcedTitle : kOptionalTitle, text(version));
    QPushButton *update = page->addButton(theme::MaterialIcons::fileDownload, kUpdateNow, true);
    update->setObjectName(QStringLiteral("UpdateNow"));
    connect(update, &QPushButton::clicked, this, [updateUrl] { openDownload(updateUrl); });
    // The second button needs both an optional update and a callback; with forced true, `later` is
    // ignored even when it is set.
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
