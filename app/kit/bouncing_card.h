#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace app {

class PressScaleEffect;

// A card that answers a press: it shrinks to 0.94 over 100 ms and glows in glowColor while pressed.
// Releasing over it springs back and runs onTap at once; sliding off cancels without running it.
// The whole area reacts, transparent parts included.
class BouncingCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPressMs = 100;
    static constexpr double kPressedScale = 0.94;
    static constexpr double kGlowOpacity = 0.20;

    BouncingCard(QWidget *child, std::function<void()> onTap, const QColor &glowColor, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    bool isPressed() const { return _pressed; }
    double scale() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateTo(double end);
    void cancel();

    QPointer<QWidget> _child;
    std::function<void()> _onTap;
    QColor _glow;
    bool _pressed = false;
    double _t = 0; // 0 at rest, 1 fully pressed
    QPointer<QVariantAnimation> _animation;
    QPointer<PressScaleEffect> _effect;
};

} // namespace app
