/*
 * Shows a looping loader in one of two forms, chosen once in the constructor. An endless animation
 * sends its position to the scene and, in the full-screen form, to the dots; those children
 * repaint themselves. The full-screen form places its children with a layout and switches between
 * two sets of sizes by height, while the compact form computes a card and sets the scene's
 * geometry by hand. Hiding the widget pauses the loop and showing it resumes from the same
 * position.
 */
#include "app/kit/kelvaro_loading.h"

#include "app/kit/kelvaro_loading_scene.h"
#include "app/kit/line_label.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;

namespace {
constexpr double kTau = 6.283185307179586;
constexpr int kCompactMax = 148;
constexpr int kCompactMin = 88;

} // namespace

// Both ends of each window count as closed. With a 2800 ms cycle the blinks last about 168 ms
// (0.06) and 140 ms (0.05).
bool KelvaroLoading::eyesClosed(double progress)
{
    return (progress >= 0.32 && progress <= 0.38) || (progress >= 0.79 && progress <= 0.84);
}

// A cosine wave scaled to 0.35..1. Dot 1 is faintest at progress 0.18, where its phase is 0, and
// full at 0.68, where it is 0.5. A negative phase early in the loop needs no wrapping because the
// cosine is periodic.
double KelvaroLoading::dotOpacity(int index, double progress)
{
    const double phase = progress - 0.18 * index;
    return 0.35 + 0.65 * (0.5 - 0.5 * std::cos(kTau * phase));
}

QString KelvaroLoading::displayedMessage(const QString &message)
{
    return message.isEmpty() ? kDefaultMessage : message;
}

KelvaroLoading::KelvaroLoading(bool fullScreen, const QString &message, QWidget *parent)
    : QWidget(parent), _fullScreen(fullScreen), _message(message)
{
    setObjectName(QStringLiteral("KelvaroLoading"));
    _scene = new KelvaroLoadingScene(this);
    if (_fullScreen)
        buildFullScreen();

    // Only the scene and the dots follow the loop; the rest is laid out once.
    _loop = new QVariantAnimation(this);
    _loop->setDuration(kCycleMs);
    _loop->setStartValue(0.0);
    _loop->setEndValue(1.0);
    // A count of -1 repeats until stopped. The values at 0 and 1 draw the same picture, so the
    // restart shows no jump.
    _loop->setLoopCount(-1);
    connect(_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        _scene->setProgress(t);
        // The compact form never creates the dots, so the pointer stays null there.
        if (_dots)
            _dots->setProgress(t);
    });
    _loop->start();
}

double KelvaroLoading::progress() const
{
    return _scene->progress();
}

// Needs _scene to exist already, as it goes into the layout with the rest. The layout makes this
// widget the parent of the labels and dots created here without one.
void KelvaroLoading::buildFullScreen()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXxl);
    layout->setSpacing(0);

    _title = new LineLabel(kTitle);
    _title->setObjectName(QStringLiteral("KelvaroLoadingTitle"));
    _title->setAlignment(Qt::AlignCenter);
    setTextColour(_title, AppColors::textOnBrand);

    _tagline = new LineLabel(kTagline);
    _tagline->setObjectName(QStringLiteral("KelvaroLoadingTagline"));
    _tagline->setAlignment(Qt::AlignCenter);

    _dots = new KelvaroLoadingDots;

    _messageLabel = new LineLabel(displayedMessage(_message));
    _messageLabel->setObjectName(QStringLiteral("KelvaroLoadingMessage"));
    _messageLabel->setAlignment(Qt::AlignCenter);
    _messageLabel->setWordWrap(true);
    setTextColour(_messageLabel, AppColors::withAlpha(AppColors::textOnBrand, 0.88));

    // The free height is shared 3 to 4 between this stretch and the one below the dots, which puts
    // the group a little above the middle and pushes the message to the bottom.
    layout->addStretch(3);
    layout->addWidget(_scene, 0, Qt::AlignHCenter);
    layout->addSpacing(AppMetrics::spaceL);
    layout->addWidget(_title);
    layout->addSpacing(AppMetrics::spaceM);
    layout->addWidget(_tagline, 0, Qt::AlignHCenter);
    layout->addSpacing(AppMetrics::spaceXl);
    layout->addWidget(_dots, 0, Qt::AlignHCenter);
    layout->addStretch(4);
    layout->addWidget(_messageLabel);
    // Comes last because it sets fonts and sizes on every child created above.
    applySizes();
}

void KelvaroLoading::applySizes()
{
    // In the compact form the labels and dots are null, so nothing below may run.
    if (!_fullScreen)
        return;
    const QSize scene = _small ? QSize(176, 136) : QSize(260, 200);
    _scene->setFixedSize(scene);
    _title->setFont(AppFonts::uiFor(kTitle, _small ? 26 : 36, QFont::DemiBold));
    const QFont tagline = AppFonts::uiFor(kTagline, _small ? 12 : 14, QFont::Medium);
    _tagline->setFont(tagline);
    // A full pill: the radius is half the label's height (a larger radius is ignored by the style).
    const int padding = _small ? 4 : 5;
    // The radius has to follow the font. With a font height of 20 and a padding of 5 it is (20 +
    // 10) / 2 = 15.
    const int radius = (QFontMetrics(tagline).height() + 2 * padding) / 2;
    _tagline->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px 16px;")
                                .arg(AppColors::textOnBrand.name(),
                                     AppColors::withAlpha(AppColors::textOnBrand, 0.18).name(QColor::HexArgb))
                                .arg(radius)
                                .arg(padding));
    _dots->setDotSize(_small ? 8 : 11);
    _messageLabel->setFont(AppFonts::uiFor(_messageLabel->text(), _small ? 13 : 15));
}

QSize KelvaroLoading::sizeHint() const
{
    return _fullScreen ? QSize(480, 600) : QSize(kCompactMax, kCompactMax);
}

QRectF KelvaroLoading::compactCard() const
{
    // Leaves 4 px around the card, within the two limits. A 120 × 200 widget gets a side of 112;
    // from 156 px up it stays 148; below 96 px it stays 88, so in a 60 px widget the card starts
    // at -14 and its edges are cut off.
    const int side = std::clamp(std::min(width(), height()) - 8, kCompactMin, kCompactMax);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void KelvaroLoading::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_fullScreen) {
        const bool small = height() < kSmallHeight;
        // Fonts and the style sheet are set again only when the height crosses the limit, not on
        // every resize step. A height of exactly 560 still uses the larger sizes.
        if (small != _small) {
            _small = small;
            applySizes();
        }
    } else {
        const QRectF card = compactCard();
        // The insets scale with the card: a side of 140 gives 7 px left and right, 8.4 above and
        // 5.6 below. paintEvent() uses the same compactCard(), so scene and card stay aligned.
        _scene->setGeometry(card.adjusted(card.width() * 0.05, card.height() * 0.06, -card.width() * 0.05,
                                          -card.height() * 0.04)
                                .toRect());
    }
}

void KelvaroLoading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_fullScreen) {
        const QRectF card = compactCard();
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::brandLight);
        p.drawRoundedRect(card, AppMetrics::radiusLarge, AppMetrics::radiusLarge);
        p.setPen(QPen(AppColors::brandSoft, 1.5));
        p.setBrush(Qt::NoBrush);
        // Half the 1.5 pen width, so the border's outer edge falls on the card's edge instead of
        // outside it.
        p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), AppMetrics::radiusLarge, AppMetrics::radiusLarge);
        return;
    }
    // Brand green, a touch deeper towards the bottom, with two soft light discs for depth.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, AppColors::brand.lighter(106));
    fill.setColorAt(1, AppColors::brandDark);
    p.fillRect(rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppColors::surface, 0.07));
    // Taken from the longer side, so the discs stay large in any shape: 480 × 600 gives radii of
    // 252 and about 202.
    const double r = std::max(width(), height()) * 0.42;
    p.drawEllipse(QPointF(width() * 0.08, height() * 0.1), r, r);
    p.drawEllipse(QPointF(width() * 0.95, height() * 0.92), r * 0.8, r * 0.8);
    // Centred on the scene wherever the layout has put it. The gradient reaches zero alpha at the
    // same radius as the ellipse drawn below, so the halo has no visible rim.
    QRadialGradient halo(_scene->geometry().center(), _scene->width() * 0.75);
    halo.setColorAt(0, AppColors::withAlpha(AppColors::surface, 0.22));
    halo.setColorAt(1, AppColors::withAlpha(AppColors::surface, 0.0));
    p.setBrush(halo);
    p.drawEllipse(QPointF(_scene->geometry().center()), _scene->width() * 0.75, _scene->width() * 0.75);
}

void KelvaroLoading::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a paused loop is resumed; one that is already running when the widget is first shown is
    // left alone.
    if (_loop->state() == QAbstractAnimation::Paused)
        _loop->resume();
}

void KelvaroLoading::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A loader on a page below the top one draws nothing; it waits where it is.
    if (_loop->state() == QAbstractAnimation::Running)
        _loop->pause();
}

} // namespace app
