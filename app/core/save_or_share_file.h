#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace app {

// A program and its arguments, started without a shell.
struct ProgramCall {
    QString program;
    QStringList arguments;
};

// Hands a generated file to the user: writes it into the Downloads folder (the temporary folder when there
// is none) and opens the file manager on it without waiting for it; when any of that fails, writes it to the
// temporary folder and offers it through the share plug-in. Fails only when that fall-back fails too.
// Returns where the file is, to tell the user.
// `fileName` is a bare name: one with a path separator, a drive colon or ".." is refused (std::invalid_argument)
// before anything is written, so a caller's name can never place a file outside those folders.
QCoro::Task<QString> saveOrShareFile(QByteArray bytes, QString fileName, QString mimeType, QString shareText);

// Whether `fileName` names a file directly inside a folder.
bool isBareFileName(const QString &fileName);

// How the file manager is asked to show `path`: Explorer with the file selected on Windows, the folder
// through the desktop's opener elsewhere.
ProgramCall fileManagerCall(const QString &path);

// Starts a program without waiting for it (a file manager may stay open); false when it could not be
// started. Tests put in their own.
using ProgramRunner = std::function<QCoro::Task<bool>(ProgramCall call)>;
void setProgramRunner(ProgramRunner runner);

// The folders used; tests point them elsewhere. Empty strings go back to the system's.
void setSaveFolders(QString downloads, QString temporary);

} // namespace app
