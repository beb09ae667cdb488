#pragma once

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkReply;

namespace app {

// A picture loaded over HTTP. Until it arrives nothing is drawn; when loading or decoding fails the
// fallback widget takes its place, so a broken picture is never shown.
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Cover, Contain };

    NetworkImage(const QString &url, QWidget *fallback, QWidget *parent = nullptr);
    ~NetworkImage() override;

    void setFit(Fit fit);
    void setCornerRadius(qreal radius);

    bool isLoaded() const { return !_pixmap.isNull(); }
    bool hasFailed() const { return _failed; }
    QWidget *fallback() const { return _fallback; }

signals:
    void loaded();
    void failed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish(QNetworkReply *reply);
    void fail();

    QPixmap _pixmap;
    QPointer<QWidget> _fallback;
    QPointer<QNetworkReply> _reply;
    Fit _fit = Fit::Cover;
    qreal _radius = 0;
    bool _failed = false;
};

// The shared way screens show a network picture: the address cleaned by wrapWebCorsProxy, the fallback on failure.
NetworkImage *corsSafeNetworkImage(const QString &url, QWidget *fallback);

} // namespace app
