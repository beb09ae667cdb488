/*
 * Draws a profile picture at a fixed size. setPicture() settles on the first usable source and
 * records it in _source; paintEvent() then draws the decoded pixmap or the person icon, while a
 * network picture is shown by a child widget laid over this one. That child is kept only while the
 * network is the source.
 */
#include "app/shell/avatar_view.h"

#include "app/kit/cors_safe_network_image.h"
#include "app/kit/icon_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/material_icons.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace app {

using theme::AppColors;

AvatarView::AvatarView(int side, bool circle, QWidget *parent)
    : QWidget(parent), _side(side), _circle(circle), _iconColour(AppColors::brandDeep), _background(AppColors::brandLight)
{
    setFixedSize(side, side);
}

void AvatarView::setPlaceholderColours(const QColor &icon, const QColor &background)
{
    _iconColour = icon;
    _background = background;
    update();
}

void AvatarView::setPicture(const QByteArray &bytes, const QString &localPath, const QString &url)
{
    QImage image;
    // Decoding is part of the test, so unreadable bytes fall through to the file, and an
    // unreadable file to the address.
    if (!bytes.isEmpty() && image.loadFromData(bytes)) {
        _source = QStringLiteral("bytes");
    } else if (!localPath.isEmpty() && QFileInfo::exists(localPath) && image.load(localPath)) {
        _source = QStringLiteral("file");
    } else if (!url.isEmpty()) {
        _source = QStringLiteral("network");
    } else {
        _source = QStringLiteral("placeholder");
    }
    _pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);

    if (_source == QLatin1String("network")) {
        // The same address keeps its child, so repeated calls do not build the image again.
        if (!_network || _url != url) {
            delete _network;
            // The fallback copies the colours in force now, so setPlaceholderColours() belongs
            // before the first network picture.
            auto *fallback = new IconLabel(theme::MaterialIcons::person, _side * 6 / 10, _iconColour);
            fallback->setTile(_background, _side, _circle ? _side / 2.0 : _side / 4.0);
            _network = corsSafeNetworkImage(url, fallback);
            _network->setParent(this);
            _network->setCornerRadius(_circle ? _side / 2.0 : _side / 4.0);
            _network->setGeometry(rect());
            _network->show();
        }
    } else if (_network) {
        delete _network;
    }
    _url = _source == QLatin1String("network") ? url : QString();
    update();
}

void AvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    const QRectF area(rect());
    if (_circle)
        shape.addEllipse(area);
    else
        shape.addRoundedRect(area, _side / 4.0, _side / 4.0);
    painter.setClipPath(shape);
    painter.fillPath(shape, _background);
    if (!_pixmap.isNull()) {
        // Cover: fill the shape, cutting what sticks out.
        const QSize scaled = _pixmap.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 72 by 36 picture in a 36-pixel view keeps its size and starts at x -18; the clip cuts
        // 18 pixels from each side.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawPixmap(target, _pixmap);
        return;
    }
    // The child covers this widget and has its own fallback icon.
    if (_source == QLatin1String("network"))
        return;
    painter.setFont(theme::AppFonts::icon(_side * 6 / 10));
    painter.setPen(_iconColour);
    painter.drawText(rect(), Qt::AlignCenter, theme::iconText(theme::MaterialIcons::person));
}

} // namespace app
