#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace app {

class NetworkImage;

// A profile picture: the held bytes, else the local file, else the network address, else a person
// icon. Drawn as a circle or as a rounded square; a picture that cannot be read shows the icon.
class AvatarView : public QWidget {
    Q_OBJECT
public:
    AvatarView(int side, bool circle, QWidget *parent = nullptr);

    void setPlaceholderColours(const QColor &icon, const QColor &background);
    void setPicture(const QByteArray &bytes, const QString &localPath, const QString &url);
    // What is shown: "bytes", "file", "network" or "placeholder".
    QString source() const { return _source; }

    QSize sizeHint() const override { return QSize(_side, _side); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _side;
    bool _circle;
    QColor _iconColour;
    QColor _background;
    QPixmap _pixmap;
    QString _source = QStringLiteral("placeholder");
    QString _url;
    QPointer<NetworkImage> _network;
};

} // namespace app
