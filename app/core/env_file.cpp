/*
 * Reads KEY=VALUE lines from an environment file into one table for the process. loadFromAssets
 * tries two file names in order and parses the first that has content; loaded returns a reference
 * to the table itself, so a later load changes what its holders see.
 */
#include "app/core/env_file.h"

#include <QDir>
#include <QFile>

namespace app {

// Replaced whole by a load and cleared when neither file has content, so keys of an earlier load
// do not linger.
static QHash<QString, QString> g_loaded;

QHash<QString, QString> EnvFile::parse(const QByteArray &text)
{
    QHash<QString, QString> values;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines without a key (0). The first "=" splits, so
        // "A=b=c" gives the value "b=c".
        if (equals <= 0)
            continue;
        QString key = line.left(equals).trimmed();
        if (key.startsWith(QLatin1String("export ")))
            key = key.mid(7).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // The size check keeps a lone quote from counting as both ends. Quotes that do not match
        // stay part of the value.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A repeated key keeps its last value.
        values.insert(key, value);
    }
    return values;
}

QCoro::Task<QString> EnvFile::loadFromAssets(QString assetsDirectory)
{
    for (const QString name : {QStringLiteral(".env"), QStringLiteral("env.txt")}) {
        QFile file(QDir(assetsDirectory).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        // An empty file counts as missing.
        if (text.trimmed().isEmpty())
            continue;
        g_loaded = parse(text);
        co_return name;
    }
    g_loaded.clear();
    co_return QString();
}

const QHash<QString, QString> &EnvFile::loaded()
{
    return g_loaded;
}

} // namespace app
