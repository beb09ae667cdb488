#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace app {

struct PickedImage {
    QString path;
    QString fileName;
    QByteArray bytes;
};

inline const QString kUnreadablePicture = QStringLiteral("เปิดไฟล์รูปภาพนี้ไม่ได้ กรุณาเลือกไฟล์ JPG หรือ PNG อื่น");

// One picture chosen through the file selector plug-in (an open-file dialog on the desktop). A picture
// wider than `maxWidth` comes back shrunk to it and encoded as JPEG at `quality`; others as they are.
// None when nothing was chosen, the file cannot be read (said in a toast), or there is no file selector.
QCoro::Task<std::optional<PickedImage>> pickImage(int maxWidth = 1600, int quality = 95);

} // namespace app
