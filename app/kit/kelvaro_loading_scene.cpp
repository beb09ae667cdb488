/*
 * Draws the loader's picture and its three dots from a single stored loop position. Each
 * setProgress() call stores the position and requests a repaint, and paintEvent() derives every
 * movement from it, so the same position gives the same picture. The helper functions work in
 * fixed design coordinates; the scene's paintEvent() scales and centres these, then moves or turns
 * the painter around the parts that bob and sway. Blink times and dot opacity come from static
 * functions of KelvaroLoading, which also drives both widgets.
 */
#include "app/kit/kelvaro_loading_scene.h"

#include "app/kit/kelvaro_loading.h"
#include "app/kit/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

using theme::AppColors;

namespace {

constexpr double kFullTurn = 6.283185307179586;

// Outline and ink of the art.
QColor ink()
{
    return AppColors::darkTile;
}

// Shrinks and fades as the character rises: the width goes from 118 at lift 0 to about 101 at lift
// 1, and the alpha from 0.16 to 0.11.
void drawGroundShadow(QPainter &p, double lift)
{
    const double width = 118 * (1.0 - 0.14 * lift);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppColors::shadow, 0.16 - 0.05 * lift));
    p.drawEllipse(QPointF(112, 156), width / 2, 7 * (1.0 - 0.1 * lift));
}

void drawReceipt(QPainter &p, double progress)
{
    // The paper creeps out of the slot and back, as if printing.
    const double out = 3 * std::sin(kFullTurn * progress);
    QPainterPath paper;
    // Only the top edge moves, between 13 and 19; the bottom corners stay at 44, where the slot is
    // drawn over them.
    const double top = 16 - out;
    paper.moveTo(72, 44);
    paper.lineTo(72, top + 4);
    // Six teeth of 8 units run from 72 to 120, which meets the right edge drawn next.
    for (int i = 0; i < 6; ++i) {
        paper.lineTo(72 + i * 8 + 4, top);
        paper.lineTo(72 + i * 8 + 8, top + 4);
    }
    paper.lineTo(120, 44);
    paper.closeSubpath();
    p.setPen(QPen(ink(), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(AppColors::surface);
    p.drawPath(paper);
    p.setPen(QPen(AppColors::textMuted, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(80, top + 13), QPointF(108, top + 13));
    p.drawLine(QPointF(80, top + 21), QPointF(100, top + 21));
}

void drawCharacter(QPainter &p, double progress)
{
    // The receipt goes first so that the body, whose top is at 38, covers the paper's lower end.
    drawReceipt(p, progress);

    // Body with a soft highlight on its left side.
    const QRectF body(50, 38, 94, 102);
    p.setPen(QPen(ink(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(AppColors::surface);
    p.drawRoundedRect(body, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppColors::brandSoft, 0.55));
    p.drawRoundedRect(QRectF(56, 112, 82, 22), 10, 10);

    // The slot the receipt comes from.
    p.setBrush(ink());
    p.drawRoundedRect(QRectF(68, 41, 58, 5), 2.5, 2.5);

    // Screen face.
    const QRectF screen(62, 54, 70, 48);
    p.setBrush(ink());
    p.drawRoundedRect(screen, 13, 13);
    p.setBrush(AppColors::withAlpha(AppColors::surface, 0.08));
    p.drawRoundedRect(QRectF(66, 58, 30, 10), 5, 5);

    const QColor glow = AppColors::brand;
    if (KelvaroLoading::eyesClosed(progress)) {
        p.setPen(QPen(glow, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 200° through 140° is the lower part of the ellipse, a curve that sags in the
        // middle; the mouth uses the same angles.
        p.drawArc(QRectF(78, 72, 12, 8), 200 * 16, 140 * 16);
        p.drawArc(QRectF(104, 72, 12, 8), 200 * 16, 140 * 16);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(84, 76), 5, 6.5);
        p.drawEllipse(QPointF(110, 76), 5, 6.5);
        p.setBrush(AppColors::surface);
        p.drawEllipse(QPointF(85.8, 73.8), 1.7, 1.7);
        p.drawEllipse(QPointF(111.8, 73.8), 1.7, 1.7);
    }
    // Smile and cheeks.
    p.setPen(QPen(glow, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(89, 80, 16, 11), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppColors::pink, 0.55));
    p.drawEllipse(QPointF(74, 88), 4.5, 2.6);
    p.drawEllipse(QPointF(120, 88), 4.5, 2.6);

    // Keys.
    const QColor keys[3] = {AppColors::brand, AppColors::brandSoft, AppColors::sunshine};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(keys[i]);
        p.drawRoundedRect(QRectF(66 + i * 22, 113, 18, 9), 4, 4);
    }
    p.setBrush(AppColors::withAlpha(ink(), 0.18));
    p.drawRoundedRect(QRectF(66, 126, 62, 6), 3, 3);

    // Feet.
    p.setBrush(ink());
    p.drawRoundedRect(QRectF(68, 137, 18, 9), 4.5, 4.5);
    p.drawRoundedRect(QRectF(108, 137, 18, 9), 4.5, 4.5);
}

// Takes no progress: the phone itself never changes, and its sway comes from the painter's
// transform set by the caller.
void drawPhone(QPainter &p)
{
    const QRectF frame(152, 66, 38, 66);
    p.setPen(QPen(ink(), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink());
    p.drawRoundedRect(frame, 9, 9);
    QLinearGradient screenFill(frame.topLeft(), frame.bottomRight());
    screenFill.setColorAt(0, AppColors::brand.lighter(112));
    screenFill.setColorAt(1, AppColors::brandDark);
    p.setPen(Qt::NoPen);
    p.setBrush(screenFill);
    p.drawRoundedRect(frame.adjusted(4, 8, -4, -6), 5, 5);
    p.setBrush(AppColors::withAlpha(AppColors::surface, 0.9));
    p.drawRoundedRect(QRectF(frame.center().x() - 5, frame.top() + 3, 10, 2.4), 1.2, 1.2);
    // A paid tick on the screen.
    p.setBrush(AppColors::surface);
    p.drawEllipse(QPointF(frame.center().x(), frame.center().y() + 1), 9.5, 9.5);
    QPainterPath tick;
    tick.moveTo(frame.center().x() - 4.5, frame.center().y() + 1.5);
    tick.lineTo(frame.center().x() - 1, frame.center().y() + 4.8);
    tick.lineTo(frame.center().x() + 5, frame.center().y() - 2.5);
    p.setPen(QPen(AppColors::brandDark, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawRays(QPainter &p, double progress)
{
    // Two pulses a cycle.
    const double pulse = 0.5 - 0.5 * std::cos(2 * kFullTurn * progress);
    const QPointF origin(171, 58);
    QColor ray = AppColors::sunshine;
    ray.setAlphaF(float(0.45 + 0.55 * pulse));
    p.setPen(QPen(ray, 4, Qt::SolidLine, Qt::RoundCap));
    const double inner = 9;
    // The near end stays 9 units from the origin while the far end moves between 16 and 23.
    const double outer = inner + 7 + 7 * pulse;
    for (double degrees : {-130.0, -90.0, -50.0}) {
        // Converts degrees to radians. As y grows downwards, -90 points straight up and the other
        // two lean 40° to either side.
        const double a = degrees * kFullTurn / 360;
        p.drawLine(origin + QPointF(std::cos(a) * inner, std::sin(a) * inner),
                   origin + QPointF(std::cos(a) * outer, std::sin(a) * outer));
    }
}

} // namespace

KelvaroLoadingScene::KelvaroLoadingScene(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KelvaroLoadingScene"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void KelvaroLoadingScene::setProgress(double progress)
{
    _progress = progress;
    update();
}

void KelvaroLoadingScene::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The smaller ratio keeps the proportions and fits the whole picture. At 260 × 200 the ratios
    // are about 1.182 and 1.176, so height decides and under 1 px is left on each side; 176 × 136
    // is exactly 0.8 both ways.
    const double scale = std::min(width() / double(kDesignSize.width()), height() / double(kDesignSize.height()));
    p.translate((width() - kDesignSize.width() * scale) / 2, (height() - kDesignSize.height() * scale) / 2);
    p.scale(scale, scale);

    // Sine and cosine over one full turn end where they began, so the loop closes without a jump.
    const double wave = std::sin(kFullTurn * _progress);
    const double lift = 0.5 - 0.5 * std::cos(kFullTurn * _progress); // 0 on the ground, 1 at the top
    drawGroundShadow(p, lift);

    p.save();
    // The pivot is the bottom centre of the feet (x 68 to 126, y down to 146), so the character
    // tilts on its feet while rising by up to 6 units. The second translate brings the art back to
    // its own coordinates.
    p.translate(97, 146 - 6 * lift);
    p.rotate(3 * wave);
    p.translate(-97, -146);
    drawCharacter(p, _progress);
    p.restore();

    // The phone sways around its base on its own beat.
    p.save();
    // The middle of the phone's lower edge: 152 + 38 / 2 = 171 and 66 + 66 = 132.
    p.translate(171, 132);
    // The offset of 1.9 radians is about 0.3 of a cycle, so the phone does not swing in step with
    // the character.
    p.rotate(7 * std::sin(kFullTurn * _progress + 1.9));
    p.translate(-171, -132);
    drawPhone(p);
    p.restore();

    // Drawn after restore(), so the rays stay upright while the phone sways below them.
    drawRays(p, _progress);
}

KelvaroLoadingDots::KelvaroLoadingDots(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KelvaroLoadingDots"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KelvaroLoadingDots::setProgress(double progress)
{
    _progress = progress;
    update();
}

void KelvaroLoadingDots::setDotSize(int pixels)
{
    _dot = pixels;
    // sizeHint() depends on the dot size and the size policy is Fixed, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QSize KelvaroLoadingDots::sizeHint() const
{
    // Three dots with a dot's width between them make five widths; a size of 11 gives 55 × 15.
    return QSize(_dot * 5, _dot + 4);
}

void KelvaroLoadingDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Measured from centre to centre. With a size of 11 in a width of 55 the centres are at 5.5,
    // 27.5 and 49.5, so the outer dots just reach the edges.
    const double gap = _dot * 2.0;
    const double left = (width() - gap * 2) / 2.0;
    for (int i = 0; i < 3; ++i) {
        QColor dot = AppColors::surface;
        dot.setAlphaF(float(KelvaroLoading::dotOpacity(i, _progress)));
        p.setBrush(dot);
        p.drawEllipse(QPointF(left + gap * i, height() / 2.0), _dot / 2.0, _dot / 2.0);
    }
}

} // namespace app
