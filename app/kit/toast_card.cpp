/*
 * Sizes, places and paints a toast. placeIn() measures the message, breaks it into lines and fixes
 * the card's size; paintEntry() then draws those stored lines without breaking them again, so text
 * appears only after placeIn() has run. Both take the font from messageFont(), which keeps the
 * measured and the drawn text the same.
 */
#include "app/kit/toast_card.h"

#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace app {

using theme::AppColors;
using theme::AppFonts;

namespace {
constexpr int kCircle = 34;
constexpr int kPadX = 14;
constexpr int kPadY = 12;
constexpr int kGap = 12;
constexpr qreal kRadius = 18;
// Used twice, for the base entry and for the offset in paintEntry(); both need the same distance.
constexpr int kSlide = 10;

SoftShadow toastShadow()
{
    return SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.16), 18, 6};
}
} // namespace

ToastCard::ToastCard(const QString &message, const QColor &colour, char16_t icon, QWidget *parent)
    : OverlayCardEntry(kEnterMs, toastShadow(), kSlide, parent), _message(message), _colour(colour), _icon(icon)
{
    setObjectName(QStringLiteral("AppToast"));
    setAccessibleName(message); // drawn, not a label: a screen reader still reads it
}

QFont ToastCard::messageFont()
{
    return AppFonts::ui(15, QFont::Medium);
}

// Expects maxLines of at least 1: with 0 the test for the last line never matches and the number
// of lines is unlimited.
QStringList ToastCard::layoutLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    const QFontMetricsF metrics(font);
    QString prepared = text;
    // QTextLayout breaks at the Unicode line separator, not at a newline character.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 this holds once one line is stored, so the second line takes the whole
        // rest. simplified() turns its remaining line breaks into spaces, as the elided text is
        // drawn on one line.
        if (lines.size() == maxLines - 1) {
            // The last allowed line takes all that is left, cut to fit.
            const QString rest = prepared.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << prepared.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void ToastCard::placeIn(const QRect &area)
{
    const QFont font = messageFont();
    const QFontMetricsF metrics(font);
    // Everything across the card that is not text: 14 * 2 + 34 + 12 = 74. An area 400 wide allows
    // a card of 364, which leaves 290 for the text.
    const int chrome = kPadX * 2 + kCircle + kGap;
    // At least 40 pixels stay for text, even in an area too narrow for the side gap.
    const int maxCard = qMax(chrome + 40, area.width() - kSideGap);
    // The 2 spare pixels cover the fraction lost when the card width is cut to an int; without
    // them a message that just fits could wrap.
    const qreal natural = metrics.horizontalAdvance(_message) + 2;
    const int cardWidth = int(qMin<qreal>(maxCard, chrome + natural));
    _lines = layoutLines(_message, font, cardWidth - chrome, kMaxLines);
    const int textHeight = int(std::ceil(metrics.lineSpacing() * _lines.size()));
    // The circle sets the least height, 34 + 24 = 58; taller text makes the card grow.
    const int cardHeight = qMax(kCircle, textHeight) + 2 * kPadY;
    placeCard(area, kTopGap, QSize(cardWidth, cardHeight));
}

void ToastCard::paintEntry(QPainter &painter, const QRectF &card)
{
    // Fade in, grow from 92 % and slide down from 10 above.
    const qreal t = progress();
    painter.setOpacity(t);
    // Scaling works around the origin, so the card's centre is moved there first and back
    // afterwards. Halfway, at t = 0.5, the card is drawn 5 pixels high of its place at 96 % size.
    painter.translate(card.center() + QPointF(0, -kSlide * (1 - t)));
    painter.scale(0.92 + 0.08 * t, 0.92 + 0.08 * t);
    painter.translate(-card.center());

    paintCard(painter, card, kRadius);

    const QRectF circle(card.left() + kPadX, card.center().y() - kCircle / 2.0, kCircle, kCircle);
    painter.setBrush(AppColors::withAlpha(_colour, 0.14));
    painter.drawEllipse(circle);
    painter.setFont(AppFonts::icon(20));
    painter.setPen(_colour);
    painter.drawText(circle, Qt::AlignCenter, QString(QChar(_icon)));

    const QFont font = messageFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(AppColors::textPrimary);
    const qreal textLeft = circle.right() + kGap;
    // Centres the block of lines on the card, level with the circle. drawText() takes a baseline,
    // hence the ascent added for each line below.
    const qreal textTop = card.center().y() - metrics.lineSpacing() * _lines.size() / 2.0;
    for (int i = 0; i < _lines.size(); ++i)
        painter.drawText(QPointF(textLeft, textTop + metrics.lineSpacing() * i + metrics.ascent()), _lines.at(i));
}

} // namespace app
