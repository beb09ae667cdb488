/*
 * Builds the body by appending each part to one buffer, in the order of the calls. The boundary is
 * fixed at construction and used in the parts, the closing line and the header value, so
 * contentType() and body() must come from the same object.
 */
#include "app/kit/crop/multipart_form.h"

#include <QUuid>

namespace app {

// A new UUID for each form makes it very unlikely that the boundary turns up inside a file's
// bytes.
MultipartForm::MultipartForm()
    : _boundary("plattera-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1())
{
}

QByteArray MultipartForm::quoted(const QString &text)
{
    // A quote or a line break would end the header early.
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

void MultipartForm::addField(const QString &name, const QString &value)
{
    // The empty line ends the part's headers; the line break after the value belongs to the next
    // boundary, not to the value.
    _parts += "--" + _boundary + "\r\nContent-Disposition: form-data; name=" + quoted(name) + "\r\n\r\n" +
              value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(const QString &name, const QString &fileName, const QByteArray &bytes,
                            const QByteArray &contentType)
{
    _parts += "--" + _boundary + "\r\nContent-Disposition: form-data; name=" + quoted(name) +
              "; filename=" + quoted(fileName) + "\r\nContent-Type: " + contentType + "\r\n\r\n" + bytes + "\r\n";
}

QByteArray MultipartForm::contentType() const
{
    return "multipart/form-data; boundary=" + _boundary;
}

QByteArray MultipartForm::body() const
{
    // The closing line goes on a copy, so more parts can be added after a call.
    return _parts + "--" + _boundary + "--\r\n";
}

} // namespace app
