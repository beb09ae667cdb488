#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

// A 16 px icon that shakes for the first 300 ms of every 1.5 s while it is shown: the sales tile's sign
// that offline sales wait to be uploaded.
class WigglingSyncIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 1500;

    WigglingSyncIcon(char16_t icon, const QColor &colour, QWidget *parent = nullptr);
    double angle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    char16_t _icon;
    QColor _colour;
    QVariantAnimation *_controller;
};

} // namespace app
