#pragma once

#include <QAbstractButton>
#include <QColor>

namespace app {

// A square, rounded, pressable tile holding one Material Icons glyph (header tiles, back and action buttons).
class IconTileButton : public QAbstractButton {
    Q_OBJECT
public:
    IconTileButton(char16_t glyph, const QColor &glyphColour, const QColor &tileColour, int side,
                   QWidget *parent = nullptr);

    void setGlyph(char16_t glyph);
    char16_t glyph() const { return _glyph; }
    void setGlyphSize(int pixels);
    void setRadius(qreal radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool _keyboardFocus = false;
    char16_t _glyph;
    QColor _glyphColour;
    QColor _tileColour;
    int _side;
    int _glyphSize;
    qreal _radius;
};

} // namespace app
