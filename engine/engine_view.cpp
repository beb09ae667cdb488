#include "engine/engine_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace engine {

EngineView::EngineView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EngineView"));
    setFocusPolicy(Qt::StrongFocus);
}

void EngineView::setRootWidget(QWidget *root)
{
    if (_root == root)
        return;
    // A root the app has already moved into its new tree (the splash it hands over) is no longer ours.
    if (_root && _root->parentWidget() == this)
        _root->deleteLater();
    _root = root;
    if (_root) {
        _root->setParent(this);
        _root->setGeometry(rect());
        _root->show();
    }
    emit rootWidgetChanged(_root);
    if (_framePending)
        forceRedraw();
}

void EngineView::requestFrameCallback(std::function<void()> callback)
{
    _frameCallbacks.push_back(std::move(callback));
}

void EngineView::forceRedraw()
{
    _framePending = true;
    if (!_root || _frameScheduled)
        return;
    _frameScheduled = true;
    QTimer::singleShot(0, this, [this] { drawFrame(); });
}

void EngineView::drawFrame()
{
    _frameScheduled = false;
    if (!_root)
        return;
    _framePending = false;
    if (isVisible()) {
        repaint();
    } else {
        // A hidden window gets no paint events. Its first frame is made ready (styled and laid out) and
        // drawn once, by the paint that showing the window brings: drawing it off screen as well would
        // only delay that paint.
        ensurePolished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    ++_framesDrawn;
    auto callbacks = std::move(_frameCallbacks);
    _frameCallbacks.clear();
    for (auto &callback : callbacks)
        callback();
}

void EngineView::whenFirstFramePresented(QObject *context, std::function<void()> callback)
{
    if (_presented) {
        QTimer::singleShot(0, context, std::move(callback));
        return;
    }
    if (_presentedCallbacks.empty())
        QTimer::singleShot(kPresentLimitMs, this, [this] { runPresentedCallbacks(); });
    _presentedCallbacks.emplace_back(context, std::move(callback));
}

void EngineView::runPresentedCallbacks()
{
    _presented = true;
    auto callbacks = std::move(_presentedCallbacks);
    _presentedCallbacks.clear();
    for (auto &[context, callback] : callbacks) {
        if (context)
            callback();
    }
}

bool EngineView::event(QEvent *event)
{
    // The view paints before its children and the window is flushed after both: the next turn of
    // the loop comes after the frame reached the screen.
    if (event->type() == QEvent::Paint && !_presented)
        QTimer::singleShot(0, this, [this] { runPresentedCallbacks(); });
    return QWidget::event(event);
}

void EngineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_root)
        _root->setGeometry(rect());
}

} // namespace engine
