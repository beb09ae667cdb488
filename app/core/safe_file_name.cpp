#include "app/core/safe_file_name.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace app {

QString safeFileName(const QString &name, const QString &prefix)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    if (plain.match(name).hasMatch())
        return name;
    return prefix +
           QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString pictureExtension(const QString &address)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,5}$"));
    const QString path = QUrl(address).path();
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return plain.match(extension).hasMatch() ? extension : QStringLiteral(".jpg");
}

} // namespace app
