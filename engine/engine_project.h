#pragma once

#include <QString>

#include <string>
#include <vector>

namespace engine {

// What the host hands the engine: where the app module and its data lie, and the arguments for its entry.
// Paths are relative to the folder of the host executable.
class EngineProject {
public:
    explicit EngineProject(const QString &dataFolder);

    QString assetsPath() const { return _dataFolder + QStringLiteral("/app_assets"); }
    QString icuDataPath() const { return _dataFolder + QStringLiteral("/icudtl.dat"); }
    QString applicationModulePath() const { return _dataFolder + QStringLiteral("/app.so"); }

    const std::vector<std::string> &entrypointArguments() const { return _arguments; }
    void setEntrypointArguments(std::vector<std::string> arguments) { _arguments = std::move(arguments); }

    // Resolves a project path against the executable's folder.
    static QString resolve(const QString &relativePath);

private:
    QString _dataFolder;
    std::vector<std::string> _arguments;
};

} // namespace engine
