#pragma once

#include "app/core/order_alert_view.h"
#include "app/kit/overlay_card_entry.h"

#include <QColor>
#include <QPointer>
#include <QStringList>

namespace app {

// The order alert's banner: a white card at the top centre, below the showing page's header card, with the
// kind's icon on a tinted square, a bold one-line title and at most two lines of text. It fades in while
// sliding down; a tap removes it.
class OrderAlertBanner : public OverlayCardEntry {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kTopGap = 64;
    static constexpr int kSideGap = 12;
    static constexpr int kSlide = 18;
    static constexpr int kEnterMs = 260;
    static constexpr int kMaxBodyLines = 2;

    OrderAlertBanner(const QColor &colour, char16_t icon, const QString &title, const QString &body,
                     QWidget *parent = nullptr);

    QColor colour() const { return _colour; }
    char16_t icon() const { return _icon; }
    QString title() const { return _title; }
    QString body() const { return _body; }
    // The title line as drawn (after placeIn): the title without its pictographs, elided to the width.
    QString titleLine() const { return _titleLine; }

    // A title without emoji and other pictographs: the banner's icon already says what kind of alert it
    // is, and the bundled fonts have no glyph for them (they would show as an empty box).
    static QString drawableTitle(const QString &title);

    void placeIn(const QRect &area) override;

protected:
    void paintEntry(QPainter &painter, const QRectF &card) override;

private:
    QColor _colour;
    char16_t _icon;
    QString _title;
    QString _body;
    QString _titleLine;
    QStringList _bodyLines;
};

// Shows the order alert's banners on the application's root overlay (else the root navigator's).
class OrderAlertBannerView : public OrderAlertView {
public:
    // Banner colours by kind.
    static inline const QColor newOrderColour{0x10, 0xB9, 0x81};
    static inline const QColor orderPaidColour{0x25, 0x63, 0xEB};
    static inline const QColor otherColour{0x63, 0x66, 0xF1};

    static QColor colourFor(OrderAlertKind kind);
    static char16_t iconFor(OrderAlertKind kind);

    void showBanner(OrderAlertKind kind, const QString &title, const QString &body) override;
    void removeBanner() override;

    // The banner on screen, or none.
    OrderAlertBanner *currentBanner() const { return _banner; }

private:
    QPointer<OrderAlertBanner> _banner;
};

} // namespace app
