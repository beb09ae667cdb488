/*
 * Turns outside text into names fit for local files. Ids and addresses are tested against a
 * pattern and replaced as a whole when they fail it, while a path for a kept copy is probed on
 * disk until an unused one turns up. Nothing here creates a file.
 */
#include "app/core/safe_file_name.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace app {

QString safeFileName(const QString &name, const QString &prefix)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    if (plain.match(name).hasMatch())
        return name;
    // The digest depends on the name alone, so the same id maps to the same 32 hex digits on every
    // call.
    return prefix +
           QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString pictureExtension(const QString &address)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,5}$"));
    const QString path = QUrl(address).path();
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 starts no extension: ".png" ends as ".jpg", while "a.tar.gz" gives ".gz".
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return plain.match(extension).hasMatch() ? extension : QStringLiteral(".jpg");
}

QString freeSiblingPath(const QString &path, const QString &tag, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QLatin1Char('-') + tag + QLatin1Char('-') +
                         now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = info.dir().filePath(stem + extension);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = info.dir().filePath(stem + QStringLiteral("-%1").arg(n) + extension);
    return candidate;
}

} // namespace app
