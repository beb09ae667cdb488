#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

// A small spinning ring: the busy primary button, and route pages while they read the stored store.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int side, const QColor &colour, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(_side, _side); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _side;
    QColor _colour;
    QVariantAnimation *_spin;
};

} // namespace app
