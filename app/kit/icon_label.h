#pragma once

#include <QColor>
#include <QWidget>

namespace app {

// One Material Icons glyph, optionally on a rounded tile.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(char16_t glyph, int glyphSize, const QColor &colour, QWidget *parent = nullptr);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return _glyph; }
    void setColour(const QColor &colour);
    QColor colour() const { return _colour; }
    // A tile of `side` × `side` behind the glyph; a radius of side / 2 makes a circle.
    void setTile(const QColor &background, int side, qreal radius);
    void setRotation(qreal degrees);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t _glyph;
    int _glyphSize;
    QColor _colour;
    QColor _tile = Qt::transparent;
    int _tileSide = 0;
    qreal _tileRadius = 0;
    qreal _rotation = 0;
};

} // namespace app
