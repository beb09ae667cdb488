#pragma once

#include "app/store/store_settings_rules.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace app::store {

// The store's information and tax-invoice data ("/settings"), with the quick menu to the checkout options,
// receipt settings and staff. Only the owner edits; the back end checks the owner again.
class StoreSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kStoreNameRequired = QStringLiteral("กรุณาระบุชื่อร้านค้า");
    static inline const QString kNotRead =
        QStringLiteral("อ่านข้อมูลร้านไม่สำเร็จ จึงยังบันทึกไม่ได้ กรุณาตรวจสอบอินเทอร์เน็ตแล้วกด \"ลองอีกครั้ง\"");

    StoreSettingsScreen(QString brandId, int initialTab, QWidget *parent = nullptr);

    const QString &brandId() const { return _brandId; }
    bool isOwner() const { return _owner; }
    // The store's record has been read; until then the form is not the store's and nothing is saved.
    bool isSettingsRead() const { return _read; }
    // A save is out: ✓ is off until it has ended.
    bool isSaving() const { return _saving; }
    StoreSettingsForm form() const;
    bool _hasUnsavedChanges() const;

    QCoro::Task<> _fetchSettings();
    // True when the back end took the data.
    QCoro::Task<bool> _saveSettings();
    QCoro::Task<> requestLeave();
    // The local logo file (the folder is created); the brand id is confined to a plain file name.
    static QString _localLogoFile(const QString &brandId);

protected:
    // The back action (Escape, Alt+Left, the mouse's back button) goes through requestLeave.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    QCoro::Task<> _cacheLogoFromUrl(QString url);
    void _saveLocalLogoBytes(const QByteArray &bytes);
    QCoro::Task<> _pickLogo();
    void _leaveSettings();
    void applyForm(const StoreSettingsForm &form);
    void refreshBranch();
    void setEditable(bool editable);
    QWidget *buildStoreTab();

    QString _brandId;
    QString _token;
    bool _owner = false;
    bool _read = false;
    bool _saving = false;
    bool _leaving = false;
    std::optional<QString> _logoUrl;
    std::optional<QString> _savedLogoUrl;
    std::optional<QByteArray> _pickedLogo;
    StoreSettingsForm _saved;
    bool _headOffice = true;

    QStackedWidget *_stack;
    QPushButton *_saveButton;
    QLineEdit *_name;
    QLabel *_nameError;
    QLineEdit *_phone;
    QLineEdit *_promptPay;
    QLabel *_promptPayError = nullptr;
    QLineEdit *_companyName;
    QLineEdit *_taxId;
    QLineEdit *_branchNumber;
    QPlainTextEdit *_address;
    QPushButton *_headOfficeButton;
    QPushButton *_branchButton;
    QWidget *_branchBox;
    QLabel *_logo;
    QWidget *_logoPick;
};

} // namespace app::store
