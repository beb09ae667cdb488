/*
 * Shows an order alert as a card near the top of the overlay, tracking one banner at a time. The
 * view picks colour and icon by kind, removes the earlier banner, then inserts the new one.
 * Placing has to come before painting: placeIn breaks the texts into _titleLine and _bodyLines and
 * sizes the card from them, and paintEntry draws those stored lines with the same fonts.
 */
#include "app/kit/order_alert_banner.h"

#include "app/kit/app_overlay.h"
#include "app/kit/header_card.h"
#include "app/kit/navigator.h"
#include "app/kit/soft_shadow.h"
#include "app/kit/toast_card.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/material_icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace app {

using theme::AppColors;
using theme::AppFonts;

namespace {
constexpr int kTile = 44;
constexpr int kPad = 14;
constexpr int kGap = 12;
constexpr qreal kRadius = 16;
constexpr qreal kTileRadius = 12;

QFont titleFont()
{
    return AppFonts::ui(15, QFont::Bold);
}

QFont bodyFont()
{
    return AppFonts::ui(14);
}

SoftShadow bannerShadow(const QColor &colour)
{
    return SoftShadow{AppColors::withAlpha(colour, 0.35), 18, 6};
}
} // namespace

// kSlide is the room placeCard leaves above the card; paintEntry shifts by the same amount, so the
// card isn't clipped while it comes in.
OrderAlertBanner::OrderAlertBanner(const QColor &colour, char16_t icon, const QString &title, const QString &body,
                                   QWidget *parent)
    : OverlayCardEntry(kEnterMs, bannerShadow(colour), kSlide, parent), _colour(colour), _icon(icon), _title(title),
      _body(body)
{
    setObjectName(QStringLiteral("OrderAlertBanner"));
}

void OrderAlertBanner::placeIn(const QRect &area)
{
    // The lower bound, 44 + 28 + 60 = 132, still leaves 48 pixels for text. In an area 400 wide
    // the card is 376 and the text gets 292; from 584 up the card stays at 560.
    const int cardWidth = qMax(kTile + 2 * kPad + 60, qMin(kMaxWidth, area.width() - 2 * kSideGap));
    const qreal textWidth = cardWidth - 2 * kPad - kTile - kGap;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF bodyMetrics(bodyFont());
    _titleLine = titleMetrics.elidedText(drawableTitle(_title), Qt::ElideRight, textWidth);
    _bodyLines = _body.trimmed().isEmpty()
                     ? QStringList()
                     : ToastCard::layoutLines(_body.trimmed(), bodyFont(), textWidth, kMaxBodyLines);
    const qreal textHeight = titleMetrics.lineSpacing() + bodyMetrics.lineSpacing() * _bodyLines.size();
    const int cardHeight = qMax(kTile, int(std::ceil(textHeight))) + 2 * kPad;
    placeCard(area, kTopGap, QSize(cardWidth, cardHeight));
    // Never over the header of the page showing (its tabs and buttons stay in reach): the banner, its
    // shadow and its slide all start below it.
    int headerBottom = area.top();
    // Pages under the top one stay alive but hidden, so their headers don't count. The bottom edge
    // is mapped into the host, the coordinates geometry() uses.
    if (QWidget *host = parentWidget())
        for (HeaderCard *header : host->findChildren<HeaderCard *>())
            if (header->isVisible() && header->window() == host->window())
                headerBottom = qMax(headerBottom, header->mapTo(host, QPoint(0, header->height())).y());
    if (geometry().top() < headerBottom)
        move(x(), headerBottom);
}

QString OrderAlertBanner::drawableTitle(const QString &title)
{
    QString kept;
    kept.reserve(title.size());
    // Goes by code points, since an emoji such as U+1F514 takes two UTF-16 units. Between U+2190
    // and U+2BFF the category decides: the arrow U+2192 is a maths symbol and stays. simplified()
    // then closes the gaps left behind.
    for (const char32_t cp : title.toUcs4()) {
        const bool pictograph = (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2190 && cp <= 0x2BFF && QChar::category(cp) == QChar::Symbol_Other);
        const bool joiner = cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || cp == 0x20E3;
        if (!pictograph && !joiner)
            kept += QString::fromUcs4(&cp, 1);
    }
    return kept.simplified();
}

void OrderAlertBanner::paintEntry(QPainter &painter, const QRectF &card)
{
    painter.setOpacity(progress());
    painter.translate(0, -kSlide * (1 - progress()));
    paintCard(painter, card, kRadius);

    const QRectF tile(card.left() + kPad, card.center().y() - kTile / 2.0, kTile, kTile);
    // paintCard leaves the pen off, so the tile gets no outline.
    painter.setBrush(AppColors::withAlpha(_colour, 0.15));
    painter.drawRoundedRect(tile, kTileRadius, kTileRadius);
    painter.setFont(AppFonts::icon(24));
    painter.setPen(_colour);
    painter.drawText(tile, Qt::AlignCenter, QString(QChar(_icon)));

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF bodyMetrics(bodyFont());
    const qreal left = tile.right() + kGap;
    // The same sum as textHeight in placeIn; without body lines the title alone is centred beside
    // the tile.
    const qreal height = titleMetrics.lineSpacing() + bodyMetrics.lineSpacing() * _bodyLines.size();
    qreal top = card.center().y() - height / 2;
    painter.setFont(titleFont());
    painter.setPen(AppColors::textPrimary);
    painter.drawText(QPointF(left, top + titleMetrics.ascent()), _titleLine);
    top += titleMetrics.lineSpacing();
    painter.setFont(bodyFont());
    painter.setPen(AppColors::textSecondary);
    for (const QString &line : _bodyLines) {
        painter.drawText(QPointF(left, top + bodyMetrics.ascent()), line);
        top += bodyMetrics.lineSpacing();
    }
}

QColor OrderAlertBannerView::colourFor(OrderAlertKind kind)
{
    switch (kind) {
    case OrderAlertKind::NewOrder:
        return newOrderColour;
    case OrderAlertKind::OrderPaid:
        return orderPaidColour;
    case OrderAlertKind::Other:
        break;
    }
    return otherColour;
}

char16_t OrderAlertBannerView::iconFor(OrderAlertKind kind)
{
    switch (kind) {
    case OrderAlertKind::NewOrder:
        return theme::MaterialIcons::restaurantMenu;
    case OrderAlertKind::OrderPaid:
        return theme::MaterialIcons::checkCircle;
    case OrderAlertKind::Other:
        break;
    }
    return theme::MaterialIcons::notificationsActive;
}

void OrderAlertBannerView::showBanner(OrderAlertKind kind, const QString &title, const QString &body)
{
    // Comes before the overlay lookup, so the earlier banner goes even when there is nowhere to
    // show the new one.
    removeBanner();
    AppOverlay *overlay = AppOverlay::root();
    if (!overlay && Navigator::root())
        overlay = AppOverlay::of(Navigator::root());
    if (!overlay)
        return;
    auto *banner = new OrderAlertBanner(colourFor(kind), iconFor(kind), title, body);
    // Acts only while this banner is the tracked one, so a tap that reaches a replaced banner
    // can't remove its successor.
    QObject::connect(banner, &AnimatedOverlayEntry::tapped, banner, [this, banner] {
        if (_banner == banner)
            removeBanner();
    });
    overlay->insert(banner);
    _banner = banner;
}

void OrderAlertBannerView::removeBanner()
{
    if (_banner)
        _banner->remove();
    _banner = nullptr;
}

} // namespace app
