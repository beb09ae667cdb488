/*
 * Paints a phone frame and stacks two children inside it: the storefront picture and, above it, a
 * transparent pane with the camera island and the optional badge. The screen rectangle computed
 * from the widget's size is the one source for the black area, the picture and the pane, so the
 * three stay aligned. Resizing places the children, while painting draws buttons, shadow and body
 * behind them. The whole widget ignores the mouse, so clicks reach whatever holds it.
 */
#include "app/themes/iphone_mockup.h"

#include "app/kit/cors_safe_network_image.h"
#include "app/kit/icon_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/themes/theme_icons.h"

#include <QGraphicsBlurEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;

// Drawn over the picture: the camera island, and in the active form the dark veil and the badge.
class IphoneMockup::Glass : public QWidget {
public:
    Glass(bool active, QWidget *parent) : QWidget(parent), _active(active)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Measures are shares of the phone's width, not of this narrower pane, so the parent has
        // to be the mockup itself. At a phone width of 200 the pane is 178 wide.
        const double w = parentWidget()->width();
        if (_active) {
            QPainterPath clip;
            clip.addRoundedRect(rect(), 0.15 * w, 0.15 * w);
            painter.fillPath(clip, AppColors::black(77));
            const QString text = QStringLiteral("ACTIVE");
            // The text never goes below 9, so the badge stays readable on small phones.
            QFont font = AppFonts::ui(std::max(9, int(w * 0.08)), QFont::Bold);
            painter.setFont(font);
            const int textWidth = painter.fontMetrics().horizontalAdvance(text);
            // pixelSize() is −1 for a font set in points, so the sizes here rely on the UI font
            // being set in pixels.
            const int iconSize = font.pixelSize() + 2;
            // The 22 is 8 before the icon, 4 between icon and text, and 10 after the text. At
            // width 200 the font is 16, the icon 18 and the pill 30 high.
            const QRectF pill(0, 0, textWidth + iconSize + 22, font.pixelSize() + 14);
            const QRectF placed = QRectF(rect().center() - pill.center(), pill.size());
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(placed, placed.height() / 2, placed.height() / 2);
            painter.setFont(AppFonts::icon(iconSize));
            painter.setPen(AppColors::info);
            painter.drawText(QRectF(placed.left() + 8, placed.top(), iconSize, placed.height()), Qt::AlignCenter,
                             QString(QChar(ThemeIcons::checkCircle)));
            painter.setFont(font);
            painter.setPen(AppColors::textPrimary);
            // The box is 4 wider than the measured text, which guards against clipping by
            // rounding.
            painter.drawText(QRectF(placed.left() + 12 + iconSize, placed.top(), textWidth + 4, placed.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        // Camera island: 0.3 W by 0.08 W, 0.05 W below the top of the screen, with its lens at the right.
        const QRectF island((width() - 0.3 * w) / 2, 0.05 * w, 0.3 * w, 0.08 * w);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(island, island.height() / 2, island.height() / 2);
        const double lens = 0.6 * 0.08 * w;
        painter.setBrush(AppColors::phoneLens);
        // The lens is centred on the middle of the island's right round end. At width 200 the
        // island is 60 by 16 and the lens 9.6 across, its centre 8 in from the right edge.
        painter.drawEllipse(QRectF(island.right() - island.height() / 2 - lens / 2, island.center().y() - lens / 2,
                                   lens, lens));
    }

private:
    bool _active;
};

namespace {
// Shown in place of a picture. A plain widget paints no background by itself, hence the palette
// colour with autoFillBackground.
QWidget *screenFallback()
{
    auto *box = new QWidget;
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, AppColors::phoneScreenEmpty);
    box->setPalette(palette);
    auto *column = new QVBoxLayout(box);
    column->addWidget(new IconLabel(ThemeIcons::imageNotSupported, 28, AppColors::textMuted), 0, Qt::AlignCenter);
    return box;
}
} // namespace

IphoneMockup::IphoneMockup(const QString &pictureUrl, bool active, QWidget *parent)
    : QWidget(parent), _url(pictureUrl), _active(active)
{
    setObjectName(QStringLiteral("IphoneMockup"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _picture = corsSafeNetworkImage(pictureUrl, screenFallback());
    _picture->setParent(this);
    if (active) {
        auto *blur = new QGraphicsBlurEffect(_picture);
        blur->setBlurRadius(4);
        // The picture takes ownership of the blur. The pane is a sibling and not a child, so the
        // badge stays sharp.
        _picture->setGraphicsEffect(blur);
    }
    // Created after the picture was given this parent, because later siblings are stacked on top.
    _glass = new Glass(active, this);
}

QRectF IphoneMockup::screenRect() const
{
    const double w = width();
    // The side margin is the button strip, 0.02, plus the bezel, 0.035; top and bottom have the
    // bezel only. A 200 by 400 phone gives a screen at (11, 7) of 178 by 386.
    const double inset = 0.02 * w + 0.035 * w;
    return QRectF(inset, 0.035 * w, w - 2 * inset, height() - 0.07 * w);
}

void IphoneMockup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rounded outwards to whole pixels, so the children cover the fractional black area
    // completely.
    const QRect screen = screenRect().toAlignedRect();
    if (_picture) {
        _picture->setGeometry(screen);
        // The same share as the black screen and the veil use; a change to one of them has to
        // reach all three, or their corners no longer coincide.
        _picture->setCornerRadius(0.15 * width());
    }
    _glass->setGeometry(screen);
}

void IphoneMockup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    // Side buttons, rounded on their outer side: three on the left, one on the right.
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::phoneButton);
    // Buttons are drawn before the body and reach 1 px under it, so no gap shows. At width 200 a
    // left button spans 0 to 5 and the body starts at 4; a right one spans 195 to 200 and the body
    // ends at 196.
    const auto sideButton = [&](double top, double length, bool isRight) {
        const double x = isRight ? w - 0.02 * w - 1 : 1;
        painter.drawRoundedRect(QRectF(x - (isRight ? 0 : 1), top * h, 0.02 * w + 1, length * h), 0.01 * w, 0.01 * w);
    };
    sideButton(0.22, 0.05, false);
    sideButton(0.30, 0.09, false);
    sideButton(0.41, 0.09, false);
    sideButton(0.32, 0.12, true);
    // Body with its soft shadow and thin border; the screen is the picture's own black area.
    const QRectF body(0.02 * w, 0, w - 0.04 * w, h);
    // From the widest and faintest layer to the narrowest and strongest (10, 20, 30), so the
    // overlaps add up to a shadow that darkens towards the body.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(AppColors::black(10 * (4 - i)));
        painter.drawRoundedRect(body.adjusted(-i, 1, i, i + 1), 0.18 * w + i, 0.18 * w + i);
    }
    painter.setBrush(AppColors::phoneBody);
    painter.setPen(QPen(AppColors::phoneEdge, 1));
    painter.drawRoundedRect(body, 0.18 * w, 0.18 * w);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Stays visible wherever the picture does not cover it.
    painter.drawRoundedRect(screenRect(), 0.15 * w, 0.15 * w);
}

} // namespace app
