#pragma once

#include "app/catalogue/product_form_rules.h"
#include "app/kit/crop/image_cropper_helper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app::catalogue {

class ToppingGroups;

// The menu item form: details and picture, the store's topping groups, the item's option groups. It
// builds the record and hands it to the screen's save; it closes when that save reports true.
class ProductFormModal : public QWidget {
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<bool>(Json record)>;

    ProductFormModal(QString brandId, Json categories, Json initialProductData, SaveCallback onSave,
                     std::function<void()> onDelete, QWidget *parent = nullptr);
    ~ProductFormModal() override;

    const ProductFormState &state() const { return _state; }
    ProductFormState &editState() { return _state; }
    ToppingGroups *toppingGroups() const { return _toppings; }
    const Json &categories() const { return _categories; }
    bool isUploading() const { return _uploading; }
    bool isSaving() const { return _saving; }
    // The names of the store's other items: saving one of them again asks first.
    void setOtherNames(QStringList names) { _otherNames = std::move(names); }
    // Why each field was refused at the last save, by field (ProductFormState::problems).
    const std::map<QString, QString> &fieldErrors() const { return _fieldErrors; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

    bool _hasUnsavedChanges() const;
    QCoro::Task<> _saveAndClose();
    QCoro::Task<> _requestClose();
    QCoro::Task<> _confirmDelete();
    QCoro::Task<> _fetchToppingGroups();
    QCoro::Task<> _pickAndUploadImage();
    // Uploads a cropped picture as the item's picture (the pick's second half).
    QCoro::Task<> _uploadPicture(ProcessedImage image);
    QCoro::Task<> _showAddCategoryDialog();
    // Adds a category by name (the dialog's second half).
    QCoro::Task<> _addCategory(QString name);
    // Saves one topping group (by its key), shows a failure and moves the selection to the stored id.
    QCoro::Task<bool> _saveInlineToppingGroup(int key);
    QCoro::Task<> _deleteInlineToppingGroup(int key);

    // Sections, opened and built again from the state.
    void setOptionsOpen(bool open);
    void setToppingsOpen(bool open);
    void addOptionGroup();
    void addToppingGroup();
    void redraw();

signals:
    void uploadEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _closeModal();
    QLabel *_fieldError(const char *field, const QString &objectName) const;
    void _focusFirstError();
    QWidget *_buildBaseDetailsTab();
    void _refreshImagePreview();
    void _refreshFooter();
    QWidget *_buildOptionsTab();
    QWidget *_buildRecipeSection();
    QWidget *_buildRecipeSaveHint();
    void _openRecipe();
    QWidget *_buildOptionGroupCard(int index);
    QWidget *_buildToppingGroupsTab();
    QWidget *_buildToppingGroupCard(int key);
    QWidget *_buildToppingChoiceEditor(int key);
    QCoro::Task<> _confirmDeleteCustomOptionGroup(int index);
    QCoro::Task<> _confirmDeleteCustomOptionChoice(int groupIndex, int choiceIndex);
    QCoro::Task<> _confirmDeleteToppingGroup(int key);
    QCoro::Task<> _confirmDeleteToppingChoice(int key, int choiceIndex);
    QCoro::Task<> _pickToppingPicture(int key);
    void _closeToppingEditing(int key);
    void _scrollToBottom();

    // The choice editor of one topping group, kept by the group's key.
    struct ChoiceEditor {
        QString name;
        QString price = QStringLiteral("0");
        std::optional<QString> picture;
        bool uploading = false;
        std::optional<int> editing;
        std::optional<QString> error; // why the price was refused
    };

    QString _brandId;
    Json _categories;
    SaveCallback _onSave;
    std::function<void()> _onDelete;
    ProductFormState _state;
    QByteArray _pickedBytes;
    QStringList _otherNames;
    std::map<QString, QString> _fieldErrors;
    bool _uploading = false;
    bool _saving = false;
    bool _closing = false;
    bool _asking = false; // a question of the save is open
    bool _addingCategory = false;
    bool _optionsOpen = false;
    bool _toppingsOpen = false;
    bool _toppingsLoading = false;
    QSet<int> _optionEditing;
    QSet<int> _toppingEditing;
    std::map<int, ChoiceEditor> _choiceEditors;
    ToppingGroups *_toppings;
    QPointer<QObject> _watchedModal;

    QScrollArea *_scroll;
    QVBoxLayout *_sections;
    QWidget *_details = nullptr;
    QWidget *_toppingSection = nullptr;
    QWidget *_optionSection = nullptr;
    QWidget *_recipeSection = nullptr;
    QWidget *_imageBox = nullptr;
    QLineEdit *_name = nullptr;
    QComboBox *_category = nullptr;
    QPushButton *_addCategoryButton = nullptr;
    QPushButton *_saveButton;
};

} // namespace app::catalogue
