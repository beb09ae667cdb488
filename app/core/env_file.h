#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

namespace app {

// The environment file of the module's assets: ".env", else "env.txt". Its keys are loaded and kept,
// but nothing reads them: configuration comes from build settings and the preferences store.
class EnvFile {
public:
    // Returns the file that was loaded, or "" when neither exists with content.
    static QCoro::Task<QString> loadFromAssets(QString assetsDirectory);

    // KEY=VALUE lines; blank lines and "#" comments are skipped, quotes around a value removed.
    static QHash<QString, QString> parse(const QByteArray &text);

    static const QHash<QString, QString> &loaded();
};

} // namespace app
