/*
 * Loads a picture over HTTP and paints it scaled into the widget, or shows a fallback widget
 * instead. The constructor either starts the request or fails at once; the reply then ends in
 * finish, which stores the pixmap or calls fail. Painting depends only on whether the pixmap is
 * set, so a late or failed load needs no further state there. One network manager serves all the
 * pictures.
 */
#include "app/kit/cors_safe_network_image.h"

#include "app/core/cors_proxy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

namespace app {

namespace {

QNetworkAccessManager &network()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager;
        // Redirects are followed, except from https down to http.
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

} // namespace

NetworkImage::NetworkImage(const QString &url, QWidget *fallback, QWidget *parent)
    : QWidget(parent), _fallback(fallback)
{
    setObjectName(QStringLiteral("NetworkImage"));
    if (fallback) {
        // The fallback becomes a child, so it is deleted with this widget, and it stays hidden
        // until fail shows it.
        fallback->setParent(this);
        fallback->hide();
    }
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Here failed() is emitted before a caller can connect to it, so after construction ask
        // hasFailed() as well.
        fail();
        return;
    }
    _reply = network().get(QNetworkRequest(address));
    connect(_reply, &QNetworkReply::finished, this, [this, reply = _reply.data()] { finish(reply); });
}

NetworkImage::~NetworkImage()
{
    if (_reply) {
        // abort() emits finished, so the connection goes first; otherwise finish would run on an
        // object being destroyed.
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
}

void NetworkImage::setFit(Fit fit)
{
    _fit = fit;
    update();
}

void NetworkImage::setCornerRadius(qreal radius)
{
    _radius = radius;
    update();
}

void NetworkImage::finish(QNetworkReply *reply)
{
    // Deleted later, because this runs inside the reply's own signal and its data is still read
    // below.
    reply->deleteLater();
    _reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QPixmap pixmap;
    // A reply without an HTTP status reads as 0 and counts as a failure, as does a 2xx body that
    // is not a picture.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300 ||
        !pixmap.loadFromData(reply->readAll())) {
        fail();
        return;
    }
    _pixmap = pixmap;
    update();
    emit loaded();
}

void NetworkImage::fail()
{
    _failed = true;
    if (_fallback) {
        _fallback->setGeometry(rect());
        _fallback->show();
    }
    emit failed();
}

void NetworkImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_fallback)
        _fallback->setGeometry(rect());
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    if (_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = _pixmap.size();
    const QSizeF box = this->size();
    // A 400 × 200 picture in a 100 × 100 box: Cover takes 0.5, draws 200 × 100 and starts at x =
    // -50; Contain takes 0.25, draws 100 × 50 and starts at y = 25.
    const qreal scale = _fit == Fit::Cover ? qMax(box.width() / size.width(), box.height() / size.height())
                                           : qMin(box.width() / size.width(), box.height() / size.height());
    const QSizeF drawn = size * scale;
    const QRectF target(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
    if (_radius <= 0) {
        painter.drawPixmap(target, _pixmap, QRectF(QPointF(0, 0), size));
        return;
    }
    // Filling a rounded shape with the picture keeps its corners smooth.
    QBrush picture(_pixmap);
    QTransform placement;
    // A texture brush starts at the widget's origin, so it is moved and scaled to land exactly on
    // target.
    placement.translate(target.left(), target.top());
    placement.scale(scale, scale);
    picture.setTransform(placement);
    painter.setPen(Qt::NoPen);
    painter.setBrush(picture);
    // With Cover this rounds the corners of the box, with Contain those of the smaller picture.
    painter.drawRoundedRect(QRectF(rect()).intersected(target), _radius, _radius);
}

NetworkImage *corsSafeNetworkImage(const QString &url, QWidget *fallback)
{
    return new NetworkImage(wrapWebCorsProxy(url), fallback);
}

} // namespace app
