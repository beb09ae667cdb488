#pragma once

#include "app/kit/overlay_card_entry.h"

#include <QColor>
#include <QFont>
#include <QStringList>

namespace app {

// The toast itself: a white card at the top centre with the kind's icon in a tinted circle and at most two
// lines of message. It comes in with a short fade, grow and slide; a tap takes it away.
class ToastCard : public OverlayCardEntry {
    Q_OBJECT
public:
    static constexpr int kEnterMs = 220;
    static constexpr int kSideGap = 36; // the card is at most the window's width minus this
    static constexpr int kTopGap = 16;
    static constexpr int kMaxLines = 2;

    ToastCard(const QString &message, const QColor &colour, char16_t icon, QWidget *parent = nullptr);

    QString message() const { return _message; }
    QColor colour() const { return _colour; }
    char16_t icon() const { return _icon; }
    // The lines as drawn at the current width.
    QStringList lines() const { return _lines; }

    void placeIn(const QRect &area) override;

    // Breaks `text` into at most `maxLines` lines of `width`; a cut last line ends with an ellipsis.
    static QStringList layoutLines(const QString &text, const QFont &font, qreal width, int maxLines);
    static QFont messageFont();

protected:
    void paintEntry(QPainter &painter, const QRectF &card) override;

private:
    QString _message;
    QColor _colour;
    char16_t _icon;
    QStringList _lines;
};

} // namespace app
