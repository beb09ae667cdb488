#pragma once

#include "app/kit/cors_safe_network_image.h"

#include <QPointer>
#include <QWidget>

namespace app {


// A phone frame around one storefront picture, drawn at any size: every measure is a share of the width
// and height it is given. The active form blurs and darkens the screen under an "ACTIVE" badge.
class IphoneMockup : public QWidget {
    Q_OBJECT
public:
    IphoneMockup(const QString &pictureUrl, bool active, QWidget *parent = nullptr);

    QString pictureUrl() const { return _url; }
    bool isActive() const { return _active; }
    NetworkImage *picture() const { return _picture; }
    // The screen area inside the bezel, in this widget's coordinates.
    QRectF screenRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Glass;

    QString _url;
    bool _active;
    QPointer<NetworkImage> _picture;
    QWidget *_glass; // camera island and the active badge, above the picture
};

} // namespace app
