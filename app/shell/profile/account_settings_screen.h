#pragma once

#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class AccountPage;
class AvatarView;

// Display name and telephone, the account's e-mail, store id, role and status, a pending invitation and
// leaving another owner's store. It edits the profile map the profile screen holds, in place.
class AccountSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static inline const QString kNameRequired = QStringLiteral("กรุณาระบุชื่อ-นามสกุล");

    explicit AccountSettingsScreen(std::shared_ptr<Json> profile, QWidget *parent = nullptr);

    bool isSaving() const { return _saving; }
    QLineEdit *nameField() const { return _name; }
    QLineEdit *phoneField() const { return _phone; }
    const QByteArray &avatarBytes() const { return _avatarBytes; }

    QCoro::Task<> _loadLocalAvatar();
    QCoro::Task<> _saveChanges();
    QCoro::Task<> _handleInvitation(QString action);
    QCoro::Task<> _leaveStore();
    QCoro::Task<> _forceLogin(QString message);
    void _copyToClipboard(const QString &text);

    // The role row: "เจ้าของร้าน (Owner)" for the owner or no role, else the role in upper case.
    static QString roleText(const Json &profile);
    static QString roleBadge(const Json &profile);
    static bool showsStoreCard(const Json &profile);

signals:
    // A save went through: the page closes and the profile screen reloads.
    void saved();
    // The invitation went away from the shared map.
    void profileChanged();

private:
    void refresh();
    QWidget *buildHeader();
    QWidget *buildPersonal();
    QWidget *buildStore();
    QWidget *buildInvitation();
    QWidget *buildLeaveStore();
    void toast(const QString &text, bool error);

    std::shared_ptr<Json> _profile;
    AccountPage *_page;
    QLineEdit *_name = nullptr;
    QLabel *_nameError = nullptr;
    QLineEdit *_phone = nullptr;
    QPushButton *_save = nullptr;
    QLabel *_headerName = nullptr;
    AvatarView *_avatar = nullptr;
    QPointer<QWidget> _invitation;
    QByteArray _avatarBytes;
    bool _saving = false;
};

} // namespace app
