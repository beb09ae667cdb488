#pragma once

#include "app/components/overlay_card_entry.h"

#include <QColor>
#include <QStringList>

namespace app {

// The order alert's banner: a white card at the top centre with the kind's icon on a tinted square, a
// bold one-line title and at most two lines of text. It fades in while sliding down; a tap removes it.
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

} // namespace app
