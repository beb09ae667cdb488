#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace app {

// The round indicator of a pull: an arc that grows with the pull, then turns while the list reloads.
class PullIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 40;

    explicit PullIndicator(QWidget *parent = nullptr);
    void setProgress(double progress);
    void setSpinning(bool spinning);
    bool isSpinning() const { return _spinning; }
    double progress() const { return _progress; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_turn;
    double _progress = 0;
    double _angle = 0;
    bool _spinning = false;
};

// Pull to reload for a list: dragged down past its top by kThreshold pixels (the content follows the
// finger at half speed) and let go, it shows the turning indicator, runs the screen's own load and
// hides the indicator when that load has ended. While one reload runs, another pull starts nothing (one
// indicator, one reload); `setBusy` also keeps a pull from starting a load beside the screen's own.
// The pull is `TouchScrolling`'s overshoot at the top, so it works with a finger and with the mouse.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kThreshold = 60;
    static constexpr int kRestingTop = 14;
    using Load = std::function<QCoro::Task<>()>;

    PullToRefresh(QAbstractScrollArea *area, Load load);

    void setBusy(std::function<bool()> busy) { _busy = std::move(busy); }
    bool isRefreshing() const { return _refreshing; }
    // Whether a pull now would start nothing: a reload, or the screen's own load, runs.
    bool isBusy() const { return _refreshing || (_busy && _busy()); }
    PullIndicator *indicator() const { return _indicator; }
    // How far the content is pulled down past its top, in pixels.
    double pull() const { return _pull; }
    // What a pull past the threshold does: reload unless a reload (or the screen's busy load) runs.
    void refresh();

signals:
    void refreshStarted();
    void refreshFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> run();
    void place();

    QPointer<QAbstractScrollArea> _area;
    Load _load;
    std::function<bool()> _busy;
    PullIndicator *_indicator;
    double _pull = 0;
    bool _dragging = false;
    bool _refreshing = false;
};

} // namespace app
