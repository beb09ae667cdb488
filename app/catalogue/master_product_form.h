#pragma once

#include "app/catalogue/master_rules.h"
#include "engine/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app::catalogue {

// The master product form. It stays open until the back end has accepted the save: onSave yields none
// when accepted, else why not, and a refused save keeps what was typed and shows the reason.
class AddMasterProductModal : public QWidget {
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<std::optional<QString>>(Json)>;
    using DeleteCallback = std::function<QCoro::Task<bool>()>;

    AddMasterProductModal(QString brandId, std::shared_ptr<std::vector<Json>> categories,
                          std::optional<Json> initialProductData, SaveCallback onSave, DeleteCallback onDelete,
                          QWidget *parent = nullptr);

    // The names of the store's other products: saving one of them asks first.
    void setOtherNames(QStringList names) { _otherNames = std::move(names); }
    MasterFormInput input() const;
    bool _hasUnsavedChanges() const;
    bool isSaving() const { return _saving; }
    bool isUploading() const { return _uploading; }
    QString errorText() const;

    QCoro::Task<> _saveProduct();
    QCoro::Task<> _requestClose();
    QCoro::Task<> _confirmDelete();
    QCoro::Task<> _pickAndUploadImage();
    QCoro::Task<> _addMasterCategory();
    // The picture the upload answered (also what a finished upload sets).
    void setPictureUrl(const QString &url);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildCategories();
    void refreshPicture();
    void setSaving(bool saving);
    void showError(const QString &message);
    QCoro::Task<> uploadPicture(QByteArray bytes, QString fileName);

    QString _brandId;
    std::shared_ptr<std::vector<Json>> _categories;
    std::optional<Json> _initial;
    QStringList _otherNames;
    SaveCallback _onSave;
    DeleteCallback _onDelete;
    MasterFormInput _start;
    std::optional<QString> _categoryId;
    std::optional<QString> _pictureUrl;
    QByteArray _pickedBytes;
    bool _uploading = false;
    bool _saving = false;
    bool _asking = false; // the name question is open

    QLineEdit *_name;
    QLineEdit *_barcode;
    QLineEdit *_sku;
    QLineEdit *_price;
    QLineEdit *_cost;
    QLineEdit *_stock;
    QLineEdit *_description;
    QLabel *_nameError;
    QLabel *_priceError;
    QLabel *_costError;
    QLabel *_stockError;
    QLabel *_formError;
    QComboBox *_category;
    QPushButton *_pictureBox;
    QPushButton *_save;
};

// The small dialog that creates a master category; closes with the created category.
class AddMasterCategoryDialog : public QWidget {
    Q_OBJECT
public:
    explicit AddMasterCategoryDialog(QString brandId, QWidget *parent = nullptr);
    QCoro::Task<> _saveCategory();

private:
    QString _brandId;
    bool _saving = false;
    QLineEdit *_name;
    QLineEdit *_order;
    QPushButton *_save;
};

} // namespace app::catalogue
