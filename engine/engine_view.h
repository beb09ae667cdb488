#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace engine {

// The widget the engine draws into: it hosts the app's root widget and reports drawn frames.
// A frame is drawn only once the app has given its root, so a window shown on the first frame
// never shows an empty view.
class EngineView : public QWidget {
    Q_OBJECT
public:
    explicit EngineView(QWidget *parent = nullptr);

    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return _root; }

    // The callback runs once, right after the next drawn frame.
    void requestFrameCallback(std::function<void()> callback);
    // Draws a frame soon, visible or not.
    void forceRedraw();

    // The callback runs once the first frame is on screen (at once if it is already), or after
    // kPresentLimitMs if the window is never exposed: work that would delay the first paint waits
    // for it, but never for a window that stays hidden.
    void whenFirstFramePresented(QObject *context, std::function<void()> callback);
    bool firstFramePresented() const { return _presented; }
    static constexpr int kPresentLimitMs = 500;

    int framesDrawn() const { return _framesDrawn; }

signals:
    void rootWidgetChanged(QWidget *root);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawFrame();
    void runPresentedCallbacks();

    QPointer<QWidget> _root;
    std::vector<std::function<void()>> _frameCallbacks;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _presentedCallbacks;
    bool _presented = false;
    bool _framePending = false;
    bool _frameScheduled = false;
    int _framesDrawn = 0;
};

} // namespace engine
