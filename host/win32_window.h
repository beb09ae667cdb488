#pragma once

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace host {

class WindowBufferWarmup;

// The reusable top-level window: created hidden and scaled to its screen, follows the user's light or
// dark choice, keeps one content widget filling it, and turns window events into virtual calls.
class Win32Window : public QObject {
    Q_OBJECT
public:
    Win32Window();
    ~Win32Window() override;

    // Origin and size are logical units at 96 DPI.
    bool Create(const QString &title, QPoint origin, QSize size);
    // Returns whether the window was visible before.
    bool Show();
    void Destroy();

    void SetContentWindow(QWidget *content);
    QRect ClientRect() const;
    void SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }

    QWidget *window() const { return _window; }
    QWidget *contentWindow() const { return _content; }

    // The screen scale Create used: the DPI of the screen nearest the origin over 96.
    static double ScaleForScreenAt(QPoint origin);
    // Where the window goes (Qt units): `wanted` while the screen's available area holds its size, else
    // that area's top left and size, at most the wanted size (a screen smaller than the window).
    static QRect FitToAvailable(const QRect &wanted, const QRect &available);

protected:
    // Returns true when the event was handled and must not reach the window.
    virtual bool HandleMessage(QWidget *window, QEvent *event);
    virtual bool OnCreate() { return true; }
    virtual void BeforeDestroy() {}

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _window;
    QPointer<QWidget> _content;
    std::unique_ptr<WindowBufferWarmup> _bufferWarmup;
    bool _quitWhenClosed = false;
};

// Follows the user's light or dark application choice in the title bar.
void ApplyTitleBarTheme(QWidget *window);

} // namespace host
