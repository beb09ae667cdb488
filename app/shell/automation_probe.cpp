#include "app/shell/automation_probe.h"

#include "app/data/app_notification_service.h"
#include "app/kit/app_overlay.h"
#include "app/kit/navigator.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/toast_card.h"
#include "app/pos/product_grid.h"
#include "app/session/session_loss.h"
#include "app/session/system_status_service.h"
#include "app/core/json_text.h"
#include "engine/json.h"

#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QWidget>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace app {

namespace {

// True when the server name stands for a path that holds something other than a socket. Names are paths
// on Unix only (absolute, else in the temporary folder), as QLocalServer makes them.
bool nameHoldsSomethingElse(const QString &name)
{
#if defined(Q_OS_UNIX)
    const QString path =
        name.startsWith(QLatin1Char('/')) ? name : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISSOCK(status.st_mode);
#else
    Q_UNUSED(name);
    return false;
#endif
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// On-screen rectangles in device pixels, as the display's own pictures count them.
Json screenRect(const QWidget *widget, const QRect &local)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint topLeft = widget->mapToGlobal(local.topLeft());
    return Json{{"x", qRound(topLeft.x() * ratio)},
                {"y", qRound(topLeft.y() * ratio)},
                {"w", qRound(local.width() * ratio)},
                {"h", qRound(local.height() * ratio)}};
}

QString textOf(const QWidget *widget)
{
    const QVariant text = widget->property("text");
    // A control that draws its own label (a card, an icon tile) is known by its accessible name.
    return text.typeId() == QMetaType::QString && !text.toString().isEmpty() ? text.toString() : widget->accessibleName();
}

// True when a press at the widget's centre would reach it (nothing drawn over it there).
bool reachable(const QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    const QWidget *hit = QApplication::widgetAt(centre);
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

Json describe(const QWidget *widget)
{
    return Json{{"name", utf8(widget->objectName())},
                {"class", widget->metaObject()->className()},
                {"text", utf8(textOf(widget))},
                {"enabled", widget->isEnabled()},
                {"focused", widget->hasFocus()},
                {"reachable", reachable(widget)},
                {"rect", screenRect(widget, widget->rect())}};
}

QList<QWidget *> shownWidgets()
{
    QList<QWidget *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        shown << top;
        for (QWidget *child : top->findChildren<QWidget *>())
            if (child->isVisible())
                shown << child;
    }
    return shown;
}

Json find(const Json &request)
{
    const QString name = QString::fromStdString(request.value("name", std::string()));
    const QString text = QString::fromStdString(request.value("text", std::string()));
    Json found = Json::array();
    for (QWidget *widget : shownWidgets()) {
        if (!name.isEmpty() && widget->objectName() != name)
            continue;
        if (!text.isEmpty() && textOf(widget).trimmed() != text)
            continue;
        if (name.isEmpty() && text.isEmpty())
            continue;
        found.push_back(describe(widget));
    }
    return Json{{"widgets", found}};
}

// The product cards in view: drawn by their grid, they are no widgets of their own.
Json cells()
{
    Json found = Json::array();
    for (QWidget *widget : shownWidgets()) {
        auto *grid = qobject_cast<pos::ProductGridView *>(widget);
        if (!grid)
            continue;
        QWidget *viewport = grid->viewport();
        for (int row = 0; row < grid->model().count(); ++row) {
            const QRect cell = grid->cellRect(row).toAlignedRect();
            if (!viewport->rect().contains(cell))
                continue;
            const QWidget *hit = QApplication::widgetAt(viewport->mapToGlobal(cell.center()));
            found.push_back(Json{{"name", utf8(jsonText(grid->model().product(row), "name"))},
                                 {"reachable", hit == viewport},
                                 {"rect", screenRect(viewport, cell)}});
        }
    }
    return Json{{"cells", found}};
}

// A dialog is known by its form's name; a form wrapped in an unnamed holder by the first named widget in it.
QString formName(QWidget *content)
{
    QList<QWidget *> level{content};
    while (!level.isEmpty()) {
        QList<QWidget *> next;
        for (QWidget *widget : level) {
            if (!widget->objectName().isEmpty())
                return widget->objectName();
            next << widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        }
        level = next;
    }
    return {};
}

Json state(QWidget *root)
{
    Json result = Json::object();
    if (Navigator *navigator = Navigator::root()) {
        result["route"] = utf8(navigator->currentRoute().name);
        if (QWidget *page = navigator->currentPage())
            result["page"] = Json{{"name", utf8(page->objectName())}, {"class", page->metaObject()->className()}};
        Json stack = Json::array();
        for (const RouteSettings &route : navigator->routes())
            stack.push_back(utf8(route.name));
        result["stack"] = std::move(stack);
    }
    const AppNotificationService::AlertCounts alerts = AppNotificationService::alertCounts();
    result["alerts"] = Json{{"banners", alerts.banners}, {"sounds", alerts.sounds}, {"voices", alerts.voices}};
    // The back end has ended the session and the prompt has not been answered yet.
    result["sessionLost"] = SessionLoss::instance().isReported();
    // What the back end last said of maintenance and updates, taken in whether or not a screen shows it yet.
    const SystemStatus &status = SystemStatusService::instance().status();
    result["status"] = Json{{"maintenance", status.maintenance}, {"updateRequired", status.updateRequired}};
    Json modals = Json::array();
    if (AppOverlay *overlay = AppOverlay::root())
        for (OverlayEntry *entry : overlay->entries()) {
            if (!entry || !entry->isVisible())
                continue;
            Json described{{"name", utf8(entry->objectName())}, {"class", entry->metaObject()->className()}};
            if (auto *modal = qobject_cast<ResponsiveModal *>(entry)) {
                described["closing"] = modal->isClosing();
                if (QWidget *content = modal->content())
                    described["content"] = utf8(formName(content));
                described["rect"] = screenRect(modal, modal->frameGeometry());
            }
            if (auto *toast = qobject_cast<ToastCard *>(entry))
                described["message"] = utf8(toast->message());
            modals.push_back(std::move(described));
        }
    result["modals"] = std::move(modals);
    // A popup (a menu) is a window of its own, above every entry.
    if (QWidget *popup = QApplication::activePopupWidget())
        result["popup"] = utf8(popup->objectName());
    Json windows = Json::array();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            windows.push_back(Json{{"name", utf8(top->objectName())},
                                   {"class", top->metaObject()->className()},
                                   {"main", root && top == root->window()},
                                   {"winId", quint64(top->winId())},
                                   {"rect", screenRect(top, top->rect())}});
    result["windows"] = std::move(windows);
    if (QWidget *focus = QApplication::focusWidget())
        result["focus"] = utf8(focus->objectName());
    return result;
}

// The main window as its widgets draw it now, beside where it is on screen.
Json grab(QWidget *root)
{
    if (!root)
        return Json{{"error", "no window"}};
    QWidget *window = root->window();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    window->grab().toImage().save(&buffer, "PNG");
    return Json{{"rect", screenRect(window, window->rect())}, {"png", png.toBase64().toStdString()}};
}

} // namespace

void AutomationProbe::installFromEnvironment(QWidget *root)
{
    const QString name = qEnvironmentVariable(socketVariable);
    if (name.isEmpty())
        return;
    auto *probe = new AutomationProbe(root, root);
    if (!probe->listen(name))
        qWarning().noquote() << "[AutomationProbe] cannot listen on" << name;
}

AutomationProbe::AutomationProbe(QWidget *root, QObject *parent)
    : QObject(parent), _root(root), _server(new QLocalServer(this))
{
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server->nextPendingConnection())
            take(socket);
    });
}

bool AutomationProbe::listen(const QString &name)
{
    // Only a socket (an earlier probe's) is replaced: a name that points at a file must never cost that file.
    if (nameHoldsSomethingElse(name)) {
        qWarning().noquote() << "[AutomationProbe]" << name << "exists and is no socket: it is left as it is";
        return false;
    }
    QLocalServer::removeServer(name);
    return _server->listen(name);
}

void AutomationProbe::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine())
            socket->write(answer(socket->readLine().trimmed()) + '\n');
    });
}

QByteArray AutomationProbe::answer(const QByteArray &line) const
{
    const Json request = Json::parse(line.toStdString(), nullptr, false);
    if (!request.is_object())
        return R"({"error":"a JSON object per line"})";
    Json reply;
    try {
        const std::string command = request.value("cmd", std::string());
        if (command == "find")
            reply = find(request);
        else if (command == "cells")
            reply = cells();
        else if (command == "state")
            reply = state(_root);
        else if (command == "grab")
            reply = grab(_root);
        else
            reply = Json{{"error", "unknown command " + command}};
    } catch (const Json::exception &error) {
        reply = Json{{"error", error.what()}};
    }
    return QByteArray::fromStdString(reply.dump());
}

} // namespace app
