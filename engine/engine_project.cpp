/*
 * Keeps the data folder as given; anchoring a relative path to the executable's folder needs a
 * live QCoreApplication.
 */
#include "engine/engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

EngineProject::EngineProject(const QString &dataFolder) : _dataFolder(dataFolder) {}

QString EngineProject::resolve(const QString &relativePath)
{
    if (QDir::isAbsolutePath(relativePath))
        return relativePath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
}

} // namespace engine
