/*
 * Shows a file dialog for each call on its channel and answers with what the user picked. The
 * handler lets four method names through, and runDialog() sets up the dialog, waits for it without
 * blocking the event loop and turns the choice into JSON. A cancelled dialog answers null for all
 * four methods.
 */
#include "plugins/file_selector/file_selector_plugin.h"

#include "plugins/channel_names.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace {

// "Pictures (*.png *.jpg)" filters from [{label, extensions: [...]}].
QStringList nameFilters(const Json &groups)
{
    QStringList filters;
    if (!groups.is_array())
        return filters;
    for (const Json &group : groups) {
        if (!group.is_object())
            continue;
        QStringList patterns;
        for (const Json &extension : group.value("extensions", Json::array()))
            if (extension.is_string())
                patterns << QStringLiteral("*.") + QString::fromStdString(extension.get<std::string>());
        // A group without usable extensions still gets a filter, one that matches everything: the
        // label "All" gives "All (*)".
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(group.value("label", std::string("Files"))),
                                                  patterns.join(' '));
    }
    return filters;
}

// The call is taken by value because the coroutine outlives the handler's reference while the
// dialog is open.
QCoro::Task<Json> runDialog(QWidget *parent, engine::MethodCall call)
{
    // Deleted only once its choice has been read: with WA_DeleteOnClose the dialog could be gone by the
    // time the awaiting coroutine resumes, and every pick would read as cancelled.
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("FileSelectorDialog"));
    const Json &args = call.arguments.is_object() ? call.arguments : Json::object();
    dialog->setDirectory(QString::fromStdString(args.value("initialDirectory", std::string())));
    const QStringList filters = nameFilters(args.value("acceptedTypeGroups", Json::array()));
    // With no groups given, the dialog keeps its default filter, which shows all files.
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    const QString method = call.method;
    if (method == QLatin1String("openFile")) {
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else if (method == QLatin1String("openFiles")) {
        dialog->setFileMode(QFileDialog::ExistingFiles);
    } else if (method == QLatin1String("getDirectoryPath")) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Only "getSavePath" reaches this branch, since the handler has already refused unknown
        // names.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->selectFile(QString::fromStdString(args.value("suggestedName", std::string())));
    }
    // open() returns at once, and the coroutine sleeps until the dialog reports its result.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog belongs to its parent window and can be destroyed with it; the QPointer is then
    // null and the answer is the same as for a cancel.
    if (!dialog)
        co_return Json();
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (files.isEmpty())
        co_return Json();
    // "openFiles" answers a list even for a single file, while the other methods answer one plain
    // string.
    if (method == QLatin1String("openFiles")) {
        Json list = Json::array();
        for (const QString &file : files)
            list.push_back(file.toStdString());
        co_return list;
    }
    co_return files.front().toStdString();
}

} // namespace

void FileSelectorPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kFileSelector);
    // The view may be gone by the time a call comes in; the dialog then opens without a parent.
    QPointer<QWidget> view = registrar->view();
    registrar->messenger().setMethodHandler(channel, [channel, view](const engine::MethodCall &call) -> QCoro::Task<Json> {
        // Keep this list in step with the branches of runDialog(): a name added only here would
        // open a save dialog.
        static const QStringList methods{"openFile", "openFiles", "getSavePath", "getDirectoryPath"};
        if (!methods.contains(call.method))
            engine::throwNotImplemented(channel, call.method);
        co_return co_await runDialog(view ? view->window() : nullptr, std::move(call));
    });
}
