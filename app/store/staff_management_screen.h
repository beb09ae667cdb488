#pragma once

#include "app/store/store_admin_page.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app::store {

// The people of the store and its pending invitations ("/staff"); invites by e-mail and removes.
class StaffManagementScreen : public StoreAdminPage {
    Q_OBJECT
public:
    explicit StaffManagementScreen(QWidget *parent = nullptr);

    const std::vector<Json> &members() const { return _members; }
    bool isLoading() const { return _loading; }

    QCoro::Task<> _load();
    QCoro::Task<> _inviteDialog();
    QCoro::Task<> _remove(Json member);
    // POSTs to "/staff"; the decoded reply when it counts as done, else throws with the failure text.
    static QCoro::Task<Json> _post(Json body);

private:
    void render();

    std::vector<Json> _members;
    bool _loading = true;
    bool _loadedOnce = false;
    QString _brandId;
    QVBoxLayout *_list;
};

// The invite dialog: search an account by e-mail, then invite the account that was found.
class StaffInviteDialog : public QWidget {
    Q_OBJECT
public:
    explicit StaffInviteDialog(QWidget *parent = nullptr);

    QCoro::Task<> search();
    QCoro::Task<> invite();
    // The account found by the last successful search (null before).
    const Json &found() const { return _found; }

private:
    void refresh();

    Json _found;
    QString _foundEmail;
    QString _role = QStringLiteral("staff");
    bool _busy = false;
    bool _invited = false; // the invitation is sent once; the form closes with it
    QLineEdit *_email;
    QPushButton *_searchButton;
    QWidget *_foundBox;
    QLabel *_foundName;
    QLabel *_foundMail;
    QComboBox *_roleBox;
    QPushButton *_inviteButton;
};

} // namespace app::store
