/*
 * Saves bytes under a bare file name and shows the result to the user, in two stages. The first
 * writes to Downloads and starts the file manager; if either step fails, the second writes the
 * same bytes to the temporary folder and passes that path to the share channel. The runner and
 * both folders are process-wide overrides, read at the time of each save, so they must be set
 * before it starts.
 */
#include "app/core/save_or_share_file.h"

#include "plugins/channel_names.h"
#include "engine/method_channel.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace app {

namespace {

// An empty runner or folder means the system's own is used.
ProgramRunner g_runner;
QString g_downloads;
QString g_temporary;

QCoro::Task<bool> runProgram(ProgramCall call)
{
    if (g_runner)
        co_return co_await g_runner(std::move(call));
    // Not waited for: the opener may stay until the user closes the file manager, and its exit code says
    // nothing useful (Explorer answers 1 on success).
    co_return QProcess::startDetached(call.program, call.arguments);
}

QString temporaryFolder()
{
    return g_temporary.isEmpty() ? QDir::tempPath() : g_temporary;
}

QString downloadsFolder()
{
    if (!g_downloads.isEmpty())
        return g_downloads;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? temporaryFolder() : downloads;
}

// Writes the whole file or nothing; an existing file of that name is replaced.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile collects the bytes in a temporary file and renames it in commit(); returning
    // before that leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace

bool isBareFileName(const QString &fileName)
{
    // Two dots are refused anywhere, so "a..b.pdf" fails as well as "../b.pdf".
    if (fileName.trimmed().isEmpty() || fileName == QLatin1String(".") || fileName.contains(QLatin1String("..")))
        return false;
    for (const QChar c : fileName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

ProgramCall fileManagerCall(const QString &path)
{
#ifdef Q_OS_WIN
    return {QStringLiteral("explorer.exe"), {QStringLiteral("/select,"), QDir::toNativeSeparators(path)}};
#else
    // The folder is passed, not the file: xdg-open would open the file itself in its default
    // application.
    return {QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()}};
#endif
}

void setProgramRunner(ProgramRunner runner)
{
    g_runner = std::move(runner);
}

void setSaveFolders(QString downloads, QString temporary)
{
    g_downloads = std::move(downloads);
    g_temporary = std::move(temporary);
}

// The parameters are taken by value because the coroutine uses them after it suspends, when a
// caller's temporaries may be gone.
QCoro::Task<QString> saveOrShareFile(QByteArray bytes, QString fileName, QString mimeType, QString shareText)
{
    if (!isBareFileName(fileName))
        throw std::invalid_argument("file name must not contain a folder: " + fileName.toStdString());

    const QString saved = QDir(downloadsFolder()).filePath(fileName);
    // Stays false when the write fails and when the program does not start, so both lead to the
    // share stage.
    bool shown = false;
    if (writeFile(saved, bytes))
        shown = co_await runProgram(fileManagerCall(saved));
    if (shown)
        co_return saved;

    qDebug().noquote() << "[SaveFile] showing" << saved << "failed; offering it to share";
    const QString temporary = QDir(temporaryFolder()).filePath(fileName);
    if (!writeFile(temporary, bytes))
        throw std::runtime_error("cannot write " + temporary.toStdString());
    Json arguments{{"paths", Json::array({temporary.toStdString()})},
                   {"mimeTypes", Json::array({mimeType.toStdString()})},
                   {"text", shareText.toStdString()}};
    const engine::MethodChannel channel(QString::fromLatin1(plugins::channels::kShare));
    const Json reply = co_await channel.invokeMethod(QStringLiteral("shareFiles"), std::move(arguments));
    // The plug-in's own path is returned only when it is a non-empty string; for any other reply
    // the temporary path is.
    const Json path = reply.is_object() ? reply.value("path", Json()) : Json();
    co_return path.is_string() && !path.get<std::string>().empty() ? QString::fromStdString(path.get<std::string>())
                                                                   : temporary;
}

} // namespace app
