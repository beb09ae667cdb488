/*
 * Serves card pictures from a memory cache and fills it in the background, on the event loop of
 * the loader's thread. picture() answers at once and queues what is missing; pump() moves jobs on
 * to decodeSome() or startDownload(), and both end in store() and the changed() signal, after
 * which the caller asks again. A key stays in _queued from the request until store(), which files
 * it under _images or _failed.
 */
#include "app/pos/product_picture_loader.h"

#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace app::pos {

namespace {
// Bounds the work of one event loop turn, so input and painting get their chance between batches.
constexpr int kDecodesPerTurn = 3;

// Shrinks only pictures more than twice the card's width or height. For a 100x100 side, 180x150
// stays as it is and 400x200 becomes 200x100, covering the card.
QImage scaledToCover(QImage image, const QSize &side)
{
    if (image.isNull() || side.isEmpty())
        return image;
    if (image.width() > side.width() * 2 || image.height() > side.height() * 2)
        image = image.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decode(QImageReader &reader, const QSize &side)
{
    // The size is read before the pixels, so a decoder that can scale never has to build the full
    // picture. When the size is unknown, scaledToCover does the shrinking after the read.
    const QSize full = reader.size();
    if (full.isValid() && !side.isEmpty() && (full.width() > side.width() * 2 || full.height() > side.height() * 2))
        reader.setScaledSize(full.scaled(side, Qt::KeepAspectRatioByExpanding));
    return scaledToCover(reader.read(), side);
}
} // namespace

ProductPictureLoader::ProductPictureLoader(QObject *parent) : QObject(parent)
{
    _images.setMaxCost(kBudgetBytes);
}

// `out` is written only for Ready. A failed key is remembered for the loader's lifetime and not
// tried again. The key leaves out `side`, so a cached picture keeps the size of the request that
// loaded it.
ProductPictureLoader::State ProductPictureLoader::picture(const QString &localPath, const QString &url,
                                                           const QSize &side, QImage *out)
{
    const QString key = localPath.isEmpty() ? url : localPath;
    if (key.isEmpty() || _failed.contains(key))
        return State::Failed;
    if (QImage *image = _images.object(key)) {
        *out = *image;
        return State::Ready;
    }
    // Repeated requests during loading add no second job. A picture dropped from the cache is no
    // longer in _queued and is loaded afresh.
    if (!_queued.contains(key)) {
        _queued.insert(key);
        const Job job{key, localPath, url, side};
        if (localPath.isEmpty())
            _networkQueue.push_back(job);
        else
            _localQueue.push_back(job);
        pump();
    }
    return State::Loading;
}

// Must run whenever a job is added or a download slot comes free, since nothing else starts
// waiting work.
void ProductPictureLoader::pump()
{
    while (int(_running.size()) < kParallelDownloads && !_networkQueue.empty()) {
        const Job job = _networkQueue.front();
        _networkQueue.pop_front();
        startDownload(job);
    }
    // The flag keeps a single timer pending, and the zero delay lets picture() return before
    // decoding starts.
    if (!_localQueue.empty() && !_decodeScheduled) {
        _decodeScheduled = true;
        QTimer::singleShot(0, this, &ProductPictureLoader::decodeSome);
    }
}

void ProductPictureLoader::decodeSome()
{
    _decodeScheduled = false;
    bool any = false;
    for (int i = 0; i < kDecodesPerTurn && !_localQueue.empty(); ++i) {
        const Job job = _localQueue.front();
        _localQueue.pop_front();
        QImageReader reader(job.localPath);
        QImage image = decode(reader, job.side);
        if (image.isNull() && !job.url.isEmpty()) {
            // The local copy is gone or broken: the address still may serve.
            _networkQueue.push_back(Job{job.key, QString(), job.url, job.side});
            continue;
        }
        store(job.key, std::move(image));
        any = true;
    }
    if (any)
        emit changed();
    pump();
}

void ProductPictureLoader::startDownload(const Job &job)
{
    if (!_network)
        _network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(job.url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kDownloadTimeoutMs);
    QNetworkReply *reply = _network->get(request);
    // The size of _running is the count of used slots, which pump() compares with its limit.
    _running.insert(reply, job);
    // The transfer time-out only measures silence: the whole download has its limit too.
    QTimer::singleShot(kDownloadTimeoutMs, reply, [reply] { reply->abort(); });
    // An abort also emits finished, so timed-out downloads come through here too. The slot is
    // freed before pump() looks for the next job, and the reply is deleted later because its own
    // signal is still being delivered.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const Job finished = _running.take(reply);
        finishDownload(reply, finished);
        reply->deleteLater();
        pump();
    });
}

void ProductPictureLoader::finishDownload(QNetworkReply *reply, const Job &job)
{
    QImage image;
    if (reply->error() == QNetworkReply::NoError) {
        QImageReader reader(reply);
        image = decode(reader, job.side);
    }
    // After a network error the image is still null, which store() records as a failure.
    store(job.key, std::move(image));
    emit changed();
}

void ProductPictureLoader::store(const QString &key, QImage image)
{
    _queued.remove(key);
    if (image.isNull()) {
        _failed.insert(key);
        return;
    }
    // Cost is in bytes, capped at the budget because QCache discards an object that costs more
    // than its maximum.
    const int cost = int(qMin<qsizetype>(image.sizeInBytes(), kBudgetBytes));
    _images.insert(key, new QImage(std::move(image)), cost);
}

} // namespace app::pos
