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

    int framesDrawn() const { return _framesDrawn; }

signals:
    void rootWidgetChanged(QWidget *root);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawFrame();

    QPointer<QWidget> _root;
    std::vector<std::function<void()>> _frameCallbacks;
    bool _framePending = false;
    bool _frameScheduled = false;
    int _framesDrawn = 0;
};

} // namespace engine
