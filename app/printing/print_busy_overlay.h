#pragma once

#include "app/kit/app_overlay.h"

namespace app {

class KelvaroLoading;

// The busy overlay of a print: a dark translucent barrier over the whole window that swallows every tap
// and key, with the compact loader in a small card at its centre.
class PrintBusyOverlay : public OverlayEntry {
    Q_OBJECT
public:
    static constexpr int kBoxWidth = 132;
    static constexpr int kBoxHeight = 118;
    static constexpr double kBarrierOpacity = 0.32;

    explicit PrintBusyOverlay(const QString &message, QWidget *parent = nullptr);

    void placeIn(const QRect &area) override;
    KelvaroLoading *loader() const { return _loader; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QRect boxRect() const;

    KelvaroLoading *_loader;
};

} // namespace app
