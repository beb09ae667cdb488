#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

namespace app {

// What the drawer shows of the signed-in user, and its sign-out, without a widget. It lives as long as
// the open drawer; an action still running when the drawer closes finishes its storage work and changes
// nothing on screen, but for a sign-out, which still ends on the login page.
class SidebarState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRemoteLogoutTimeout{5};

    SidebarState(QString brandId, QObject *parent = nullptr);

    // Subscribes to the system status and starts loading the profile (cache first, then the server).
    void open();
    void close() { _closed = true; }
    bool isShown() const { return !_closed; }

    QCoro::Task<> _loadProfile();
    // Signs out: the session goes, the back end is told in the background, auto-sync stops, and the login
    // page replaces every route, also when the drawer was closed meanwhile. A second call during it does
    // nothing.
    QCoro::Task<> _logout();

    QString displayName = QStringLiteral("โปรไฟล์ของฉัน");
    QString email;
    QString role = QStringLiteral("unknown");
    QByteArray avatarBytes;
    QString avatarUrl;
    QString localAvatarPath;
    bool hasInvitation = false;
    bool marketplaceEnabled = false;
    bool loggingOut = false;

signals:
    void changed();
    // The drawer should close: its logout is done and the login page is next.
    void closeRequested();

private:
    void _onSystemStatusChanged();
    void applyCached(const Json &cached);
    QString _brandId;
    bool _closed = false;
};

} // namespace app
