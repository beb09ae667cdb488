#include "host/win32_window.h"

#include "host/platform.h"
#include "host/window_buffer_warmup.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <cmath>

#if defined(Q_OS_WIN)
#include "host/win32/title_bar_theme.h"
#elif __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define PLATTERA_HAVE_XCB 1
#endif

namespace host {

Win32Window::Win32Window() = default;

Win32Window::~Win32Window()
{
    Destroy();
}

double Win32Window::ScaleForScreenAt(QPoint origin)
{
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    // Qt works in device-independent pixels already; the physical DPI is the logical one times the ratio.
    return screen->logicalDotsPerInch() * screen->devicePixelRatio() / 96.0;
}

QRect Win32Window::FitToAvailable(const QRect &wanted, const QRect &available)
{
    if (available.isEmpty() || (available.width() >= wanted.width() && available.height() >= wanted.height()))
        return wanted;
    return QRect(available.topLeft(), wanted.size().boundedTo(available.size()));
}

bool Win32Window::Create(const QString &title, QPoint origin, QSize size)
{
    Destroy();

    const double scale = ScaleForScreenAt(origin);
    QScreen *screen = QGuiApplication::screenAt(origin);
    const double ratio = screen ? screen->devicePixelRatio() : qApp->devicePixelRatio();
    // Physical pixels truncated toward zero, then back to Qt's device-independent units.
    const QRect physical(int(origin.x() * scale), int(origin.y() * scale), int(size.width() * scale),
                         int(size.height() * scale));

    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setWindowTitle(title);
    window->setObjectName(title);
    // The origin places the window's frame, as on Windows; the size is that of its content.
    const QRect wanted(int(std::trunc(physical.x() / ratio)), int(std::trunc(physical.y() / ratio)),
                       int(std::trunc(physical.width() / ratio)), int(std::trunc(physical.height() / ratio)));
    QScreen *home = screen ? screen : QGuiApplication::primaryScreen();
    const QRect placed = FitToAvailable(wanted, home ? home->availableGeometry() : QRect());
    window->move(placed.topLeft());
    window->resize(placed.size());
    window->installEventFilter(this);
    _window = window;

    ApplyTitleBarTheme(window);
    // The pixel buffer is readied on a worker while OnCreate starts the engine and the first frame is built.
    _bufferWarmup = std::make_unique<WindowBufferWarmup>(window);
    return OnCreate();
}

bool Win32Window::Show()
{
    if (!_window)
        return false;
    const bool wasVisible = _window->isVisible();
    // Once shown the window paints into its buffer: the worker must be done with it.
    _bufferWarmup.reset();
    _window->showNormal();
    return wasVisible;
}

void Win32Window::Destroy()
{
    BeforeDestroy();
    _bufferWarmup.reset();
    if (_window) {
        QWidget *window = _window;
        _window = nullptr;
        window->removeEventFilter(this);
        delete window;
    }
}

void Win32Window::SetContentWindow(QWidget *content)
{
    _content = content;
    if (!_window || !content)
        return;
    content->setParent(_window);
    content->setGeometry(ClientRect());
    content->show();
    content->setFocus();
}

QRect Win32Window::ClientRect() const
{
    return _window ? _window->rect() : QRect();
}

bool Win32Window::eventFilter(QObject *watched, QEvent *event)
{
    if (_window && watched == _window)
        return HandleMessage(_window, event);
    return QObject::eventFilter(watched, event);
}

bool Win32Window::HandleMessage(QWidget *window, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close: {
        // The user closed the window: it is destroyed, and the loop ends when asked to.
        event->accept();
        const bool quit = _quitWhenClosed;
        QMetaObject::invokeMethod(
            this,
            [this, quit] {
                Destroy();
                if (quit)
                    QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        return true;
    }
    case QEvent::Resize:
        if (_content)
            _content->setGeometry(window->rect());
        return false;
    case QEvent::WindowActivate:
        // The field that had the keyboard gets it back (Qt restores the window's focus widget right after
        // this event, and so does a click that activates the window); the view takes it only when nothing
        // in the window holds it.
        if (_content && !window->focusWidget())
            _content->setFocus();
        return false;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        ApplyTitleBarTheme(window);
        return false;
    default:
        return false;
    }
}

void ApplyTitleBarTheme(QWidget *window)
{
    if (!window)
        return;
#if defined(Q_OS_WIN)
    host::win32::ApplyTitleBarTheme(reinterpret_cast<void *>(window->winId()));
#else
    bool dark = PrefersDarkApplications();
    if (!dark)
        dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    window->setProperty("plattera_dark_title_bar", dark);
#if defined(PLATTERA_HAVE_XCB)
    // Window managers of GTK desktops draw a dark frame for windows that carry this property.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    static constexpr char kName[] = "_GTK_THEME_VARIANT";
    const auto cookie = xcb_intern_atom(connection, 0, sizeof(kName) - 1, kName);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), reply->atom,
                        XCB_ATOM_STRING, 8, uint32_t(value.size()), value.constData());
    xcb_flush(connection);
    free(reply);
#endif
#endif
}

} // namespace host
