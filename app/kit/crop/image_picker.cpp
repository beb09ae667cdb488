/*
 * Asks the file selector for a path, reads that file and decodes it. The decoded image serves both
 * as the check that the file is a picture and as the source for shrinking. Path and file name stay
 * those of the picked file even when the bytes are replaced by JPEG.
 */
#include "app/kit/crop/image_picker.h"

#include "app/kit/app_toast.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace app {

QCoro::Task<std::optional<PickedImage>> pickImage(int maxWidth, int quality)
{
    Json arguments = Json::object();
    arguments["acceptedTypeGroups"] =
        Json::array({Json{{"label", "รูปภาพ"}, {"extensions", Json::array({"jpg", "jpeg", "png", "webp", "bmp"})}}});
    Json chosen;
    // An exception from the plug-in call counts as no choice: it is logged and ends the pick
    // without a toast.
    try {
        const engine::MethodChannel selector(QString::fromLatin1(plugins::channels::kFileSelector));
        chosen = co_await selector.invokeMethod(QStringLiteral("openFile"), std::move(arguments));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ImagePicker] no picture chosen:" << error.what();
        co_return std::nullopt;
    }
    // The type is tested first because get<std::string>() throws on a JSON value that is not a
    // string, such as null.
    if (!chosen.is_string() || chosen.get<std::string>().empty())
        co_return std::nullopt;
    PickedImage picked;
    picked.path = QString::fromStdString(chosen.get<std::string>());
    picked.fileName = QFileInfo(picked.path).fileName();
    QFile file(picked.path);
    QImage image;
    if (file.open(QIODevice::ReadOnly))
        picked.bytes = file.readAll();
    // A picked file that is not a picture would otherwise end the pick without a word.
    if (picked.bytes.isEmpty() || !image.loadFromData(picked.bytes)) {
        // A file that could not be opened leaves `bytes` empty and so ends here as well, with the
        // same toast.
        qDebug().noquote() << "[ImagePicker] not a readable picture:" << picked.path;
        AppToast::error(nullptr, kUnreadablePicture);
        co_return std::nullopt;
    }
    // Only the width counts. With the default 1600, a 3200 × 2000 picture becomes 1600 × 1000,
    // while 1200 × 3000 stays as read.
    if (image.width() > maxWidth) {
        QByteArray smaller;
        QBuffer buffer(&smaller);
        buffer.open(QIODevice::WriteOnly);
        // Encoding goes to a separate array, so a failed save leaves the original bytes in place.
        if (image.scaledToWidth(maxWidth, Qt::SmoothTransformation).save(&buffer, "JPEG", quality))
            picked.bytes = smaller;
    }
    co_return picked;
}

} // namespace app
