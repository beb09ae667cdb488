#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace app::pos {

// Pictures of the product grid, loaded only when a card asks for one: a local file first (decoded a few at a
// time between events), else the address over the network, at most 4 downloads at once, 15 s each. Decoded
// pictures are kept scaled to the card and within a memory budget, so a long catalogue costs what is on screen.
class ProductPictureLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kParallelDownloads = 4;
    static constexpr int kDownloadTimeoutMs = 15000;
    static constexpr int kBudgetBytes = 48 * 1024 * 1024;

    enum class State { Loading, Ready, Failed };

    explicit ProductPictureLoader(QObject *parent = nullptr);

    // The picture of a card: from `localPath` when it is set, else from `url`. `side` bounds the decoded size.
    State picture(const QString &localPath, const QString &url, const QSize &side, QImage *out);

    int downloadsRunning() const { return int(_running.size()); }

signals:
    // A picture asked for has arrived or failed: the cards redraw.
    void changed();

private:
    struct Job {
        QString key;
        QString localPath;
        QString url;
        QSize side;
    };

    void pump();
    void decodeSome();
    void startDownload(const Job &job);
    void finishDownload(QNetworkReply *reply, const Job &job);
    void store(const QString &key, QImage image);

    QCache<QString, QImage> _images;
    QSet<QString> _failed;
    QSet<QString> _queued;
    std::deque<Job> _localQueue;
    std::deque<Job> _networkQueue;
    QHash<QNetworkReply *, Job> _running;
    QNetworkAccessManager *_network = nullptr;
    bool _decodeScheduled = false;
};

} // namespace app::pos
