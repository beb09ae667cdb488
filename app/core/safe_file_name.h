#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// A name from outside (a store or product id) as one file or folder name that stays inside its parent:
// a plain name (letters, digits, "_", "-", inner dots; not starting with a dot; at most 100 characters)
// is kept, anything else becomes `prefix` followed by a digest of it.
QString safeFileName(const QString &name, const QString &prefix);

// The extension of an address's last path segment, dot included, when it is 1 to 5 letters or digits;
// else ".jpg".
QString pictureExtension(const QString &address);

// A name beside path that no file has yet, for a copy kept aside:
// "<name>-<tag>-<UTC yyyyMMdd-HHmmss>[-n].<the file's own extension>".
QString freeSiblingPath(const QString &path, const QString &tag, const QDateTime &now);

} // namespace app
