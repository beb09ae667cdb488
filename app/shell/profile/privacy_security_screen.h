#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace app {

// The password change (the current password checked with the back end first), how data is protected,
// the personal-data policy, and the request to delete the account.
class PrivacySecurityScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static const QString &policyText();

    explicit PrivacySecurityScreen(Json profile, QWidget *parent = nullptr);

    QLineEdit *currentField() const { return _current; }
    QLineEdit *newField() const { return _new; }
    QLineEdit *confirmField() const { return _confirm; }
    bool isSaving() const { return _saving; }

    QCoro::Task<> _updatePassword();
    QCoro::Task<> _requestAccountDeletion();
    QCoro::Task<> _showPdpaPolicyDialog();

private:
    QWidget *buildHeader();
    QWidget *buildPasswordCard();
    QWidget *buildProtectionCard();
    QWidget *buildDeletionCard();
    QLineEdit *passwordField(const QString &objectName, const QString &hint);
    void refresh();

    Json _profile;
    QLineEdit *_current = nullptr;
    QLineEdit *_new = nullptr;
    QLineEdit *_confirm = nullptr;
    QPushButton *_update = nullptr;
    bool _saving = false;
};

} // namespace app
