#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace app::catalogue {

// A catalogue call that failed, with the Thai text a toast shows after its own prefix.
class CatalogueError : public std::runtime_error {
public:
    explicit CatalogueError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Where uploaded pictures are published: PLATTERA_IMAGE_BASE_URL, else the back end's "/uploads/" path;
// always ends with "/".
QString imageServerBase();
// The older picture store of bare file names: PLATTERA_IMAGE_STORAGE_URL, else the back end's storage
// bucket; always ends with "/".
QString legacyImageBase();

// What an upload reply names: `fileName`, else `image_name`. An absolute address is kept as it is, any
// other name goes behind imageServerBase(). Throws CatalogueError for a status other than 200, a body that
// is not a JSON object, or a reply that names no file.
QString uploadedPictureUrl(int status, const QByteArray &body);

// POST "/upload" as multipart (the text field `folder` = the brand id first, then the JPEG as `file`),
// with the session's bearer token and a time limit. Yields the stored picture's address; throws
// CatalogueError with the Thai reason.
QCoro::Task<QString> uploadProductPicture(QByteArray jpeg, QString fileName, QString brandId);

} // namespace app::catalogue
