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

// One picture chosen through the file selector plug-in (an open-file dialog on the desktop). A picture
// wider than `maxWidth` comes back shrunk to it and encoded as JPEG at `quality`; others as they are.
// None when nothing was chosen, the file cannot be read, or there is no file selector.
QCoro::Task<std::optional<PickedImage>> pickImage(int maxWidth = 1600, int quality = 95);

} // namespace app
