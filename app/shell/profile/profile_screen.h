#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedWidget;
class QVBoxLayout;

namespace app {

class AccountPage;
class AvatarView;

// The route "/profile": the signed-in user's card (picture, name, e-mail, role) and the terminal's
// personal settings; the way to the account settings, privacy and help screens; the picture change, a
// pending invitation, leaving another owner's store, and logout. The profile is read from the cache
// first, then from the back end.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;
    static inline const QString kNotificationsKey = QStringLiteral("notifications_enabled");

    explicit ProfileScreen(QWidget *parent = nullptr);

    // The profile map shown (shared with the account settings and privacy screens); null before any.
    const std::shared_ptr<Json> &profile() const { return _profile; }
    bool isLoading() const { return _loading; }
    bool isUploading() const { return _uploading; }
    bool notificationsEnabled() const { return _notifications; }
    // The picture shown before any address: the one cropped on this terminal or cached for the account.
    const QByteArray &avatarBytes() const { return _avatarBytes; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _pickAvatar();
    // The picture change once the user has cropped it: store, show, upload, save.
    QCoro::Task<> _changeAvatar(QByteArray cropped);
    QCoro::Task<> _showInvitationDialog();
    QCoro::Task<> _invitation(QString action);
    QCoro::Task<> _leaveStore();
    QCoro::Task<> _forceLogin(QString message);
    QCoro::Task<> _logout();
    void _toggleNotification(bool value);

    // Whether the profile offers leaving its store: it has an own store and works in another one.
    static bool showsLeaveStore(const Json &profile);
    static QString roleBadgeText(const Json &profile);

private:
    void refresh();
    QWidget *buildCard();
    QWidget *buildTiles();
    void _message(const QString &text, bool error = false);
    void openAccountSettings();
    void openPrivacy();

    std::shared_ptr<Json> _profile;
    bool _loading = true;
    bool _uploading = false;
    bool _invitationShown = false;
    bool _notifications = true;
    QByteArray _avatarBytes;
    QString _name;
    QString _phone;
    QString _brandId;

    QStackedWidget *_stack;
    AccountPage *_page;
    QPointer<QWidget> _body;
    QPointer<AvatarView> _avatar;
};

} // namespace app
