#include "engine/engine_view.h"

#include <QCoreApplication>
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
    if (_root)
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

void EngineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_root)
        _root->setGeometry(rect());
}

} // namespace engine
