/*
 * Shares a file by copying it into the user's downloads folder, and falls back to opening the
 * folder that holds it. The status tells the caller which happened: "success" with the path of the
 * copy, or "dismissed" or "unavailable" with the original path.
 */
#include "plugins/share/share_plugin.h"

#include "plugins/channel_names.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Saves the file into the downloads folder; when that fails, shows it where it is.
Json shareFile(const QString &path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        throw engine::PlatformException("file_not_found", "no such file");
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QDir().mkpath(downloads)) {
        const QString target = QDir(downloads).filePath(source.fileName());
        // A file that already lies in the downloads folder is its own target. It must be caught
        // here, because the removal below would otherwise delete the source.
        if (QFileInfo(target) == source)
            return Json{{"status", "success"}, {"path", target.toStdString()}};
        // QFile::copy() never overwrites, so an earlier file of the same name has to go first.
        QFile::remove(target);
        if (QFile::copy(path, target))
            return Json{{"status", "success"}, {"path", target.toStdString()}};
    }
    const bool shown = QDesktopServices::openUrl(QUrl::fromLocalFile(source.absolutePath()));
    return Json{{"status", shown ? "dismissed" : "unavailable"}, {"path", path.toStdString()}};
}

} // namespace

void SharePluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kShare);
    registrar->messenger().setMethodHandler(channel, [channel](const engine::MethodCall &call) -> QCoro::Task<Json> {
        if (call.method != QLatin1String("shareFiles"))
            engine::throwNotImplemented(channel, call.method);
        // Only the first path is shared; further entries in the list are ignored.
        const Json paths = call.arguments.value("paths", Json::array());
        if (!paths.is_array() || paths.empty() || !paths.front().is_string())
            throw engine::PlatformException("bad_arguments", "paths must be a non-empty list of files");
        co_return shareFile(QString::fromStdString(paths.front().get<std::string>()));
    });
}
