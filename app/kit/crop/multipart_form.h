#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// A multipart/form-data body: text fields and file parts (the picture uploads).
class MultipartForm {
public:
    MultipartForm();

    void addField(const QString &name, const QString &value);
    // Without a content type the part is "application/octet-stream".
    void addFile(const QString &name, const QString &fileName, const QByteArray &bytes,
                 const QByteArray &contentType = QByteArrayLiteral("application/octet-stream"));

    QByteArray contentType() const;
    QByteArray body() const;

private:
    static QByteArray quoted(const QString &text);
    QByteArray _boundary;
    QByteArray _parts;
};

} // namespace app
