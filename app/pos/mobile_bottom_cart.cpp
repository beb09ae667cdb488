/*
 * Paints the cart bar by hand on top of QAbstractButton, which supplies the pressed state, clicks
 * and keyboard handling. `setValues` stores the count and the finished amount text and asks for a
 * repaint; `paintEvent` draws from these, with the left side at fixed offsets and the right side
 * measured back from the amount.
 */
#include "app/pos/mobile_bottom_cart.h"

#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_style.h"

#include <QFontMetricsF>
#include <QPainter>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

MobileBottomCart::MobileBottomCart(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("MobileBottomCart"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(76);
    // The caption is painted and not set as button text, so assistive tools need it given here.
    setAccessibleName(QStringLiteral("ดูตะกร้า"));
}

void MobileBottomCart::setValues(int itemCount, double totalAmount, const std::function<QString(double)> &formatCurrency)
{
    _count = itemCount;
    // Formatted once here, so the formatter need not be kept. Calling an empty std::function would
    // throw, hence the plain number.
    _amount = formatCurrency ? formatCurrency(totalAmount) : QString::number(totalAmount);
    update();
}

void MobileBottomCart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = rect();
    // The white strip with its thin top border and an upward shadow.
    painter.fillRect(strip, AppColors::surface);
    painter.setPen(QPen(AppColors::border, 1));
    painter.drawLine(strip.topLeft(), strip.topRight());
    const QRectF bar = strip.adjusted(10, 10, -10, -10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? AppColors::darkTilePressed : PosColors::ink);
    painter.drawRoundedRect(bar, 18, 18);

    const QRectF badge(bar.left() + 12, bar.center().y() - 15, 30, 30);
    painter.setBrush(PosColors::orange);
    painter.drawEllipse(badge);
    painter.setFont(AppFonts::ui(13, QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QString::number(_count));
    painter.setFont(AppFonts::ui(15, QFont::DemiBold));
    painter.drawText(QRectF(badge.right() + 10, bar.top(), 160, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("ดูตะกร้า"));

    const QFont amountFont = AppFonts::ui(18, QFont::Bold);
    // Must use the font the amount is drawn with. In a 360-wide widget an 80-wide amount gets the
    // box from 252 to 334, and its label's box ends at 244, so the label moves left as the amount
    // grows.
    const qreal amountWidth = QFontMetricsF(amountFont).horizontalAdvance(_amount) + 2;
    const QRectF amountRect(bar.right() - 16 - amountWidth, bar.top(), amountWidth, bar.height());
    painter.setFont(amountFont);
    painter.drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, _amount);
    painter.setFont(AppFonts::ui(13, QFont::Medium));
    painter.setPen(AppColors::withAlpha(Qt::white, 0.7));
    painter.drawText(QRectF(amountRect.left() - 60, bar.top(), 52, bar.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("รวม"));
}

} // namespace app::pos
