/*
 * Builds two modal forms: one creates or edits a master product, and a smaller one creates a
 * category. The constructor turns the given record into starting values, and input() gathers the
 * fields back into one value that feeds the checks, the unsaved-changes test and the record to
 * save. Saving and deleting go through callbacks from the opener, while picture upload and
 * category creation call MasterApi directly. The steps that wait are coroutines that hold a
 * QPointer to the form, because it may be destroyed before they resume. The flags _saving,
 * _uploading and _asking keep these steps from overlapping, and a small Json passed to
 * ResponsiveModal::pop tells the opener how the form ended.
 */
#include "app/catalogue/master_product_form.h"

#include "app/catalogue/master_api.h"
#include "app/catalogue/master_icons.h"
#include "app/catalogue/master_widgets.h"
#include "app/catalogue/product_names.h"
#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/kit/name_length.h"
#include "app/kit/app_toast.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/field_error.h"
#include "app/kit/crop/image_cropper_helper.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/icon_label.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/shell/shell_icons.h"
#include "app/store/store_admin_page.h"
#include "app/kit/scan_field.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {

// The edit is returned without a parent; the layout it is put into later gives it one.
QLineEdit *field(const QString &name, const QString &text, const QString &hint)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(40);
    return edit;
}

// A labelled input in a column: label, input, the message under it.
QWidget *labelled(const QString &label, QWidget *input, QLabel *error = nullptr)
{
    // The box has no parent yet either. A null error leaves the message row out.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLabel(label, 13, QFont::Medium, AppColors::textSecondary));
    column->addWidget(input);
    if (error)
        column->addWidget(error);
    return box;
}

} // namespace

// categories must not be null: it is read here and again in rebuildCategories, and
// _addMasterCategory appends to it, so the opener sees the new entry too. Whether
// initialProductData is set decides between editing and creating for the whole life of the form.
AddMasterProductModal::AddMasterProductModal(QString brandId, std::shared_ptr<std::vector<Json>> categories,
                                             std::optional<Json> initialProductData, SaveCallback onSave,
                                             DeleteCallback onDelete, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _categories(std::move(categories)),
      _initial(std::move(initialProductData)), _onSave(std::move(onSave)), _onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("AddMasterProductModal"));
    // Reads the member _initial, since the parameter it came from has already been moved away.
    _start = masterFormStart(*_categories, _initial);
    // The category and the picture address live in these two members rather than in a widget, so
    // input() takes them from here.
    _categoryId = _start.categoryId;
    _pictureUrl = _start.imageUrl;
    const bool editing = bool(_initial);

    pos::PosDialogBody *body = nullptr;
    auto *layout = pos::posDialogFrame(this, QMargins(22, 20, 22, 18), 12, &body);
    auto *head = new QHBoxLayout;
    head->addWidget(pos::posDialogHeader(MasterIcons::inventory2,
                                         editing ? QStringLiteral("แก้ไขข้อมูลสินค้า") : QStringLiteral("สร้างสินค้าใหม่"),
                                         QString(), AppColors::darkTile),
                    1);
    QPushButton *close = catalogueCloseButton(QStringLiteral("MasterFormClose"));
    connect(close, &QPushButton::clicked, this, [this] { _requestClose(); });
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto *inputs = new QWidget;
    auto *grid = new QGridLayout(inputs);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);

    _pictureBox = new QPushButton;
    _pictureBox->setObjectName(QStringLiteral("MasterPictureBox"));
    _pictureBox->setFixedSize(112, 112);
    _pictureBox->setCursor(Qt::PointingHandCursor);
    _pictureBox->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px dashed %2;border-radius:16px;padding:0;"
                                              "min-height:112px;max-height:112px;}")
                                   .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
    // The box starts with an empty layout that refreshPicture fills and empties through layout();
    // without it that call would yield null.
    new QVBoxLayout(_pictureBox);
    _pictureBox->layout()->setContentsMargins(0, 0, 0, 0);
    connect(_pictureBox, &QPushButton::clicked, this, [this] { _pickAndUploadImage(); });
    // The picture takes column 0 of the first two rows, with the name and category beside it in
    // columns 1 and 2. The later rows span all three columns.
    grid->addWidget(_pictureBox, 0, 0, 2, 1, Qt::AlignTop);

    _name = field(QStringLiteral("MasterName"), _start.name, QStringLiteral("เช่น น้ำดื่ม 600 มล."));
    capNameLength(_name);
    _nameError = fieldErrorLabel(QStringLiteral("MasterNameError"));
    grid->addWidget(labelled(QStringLiteral("ชื่อสินค้า *"), _name, _nameError), 0, 1, 1, 2);

    auto *categoryRow = new QHBoxLayout;
    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("MasterCategory"));
    _category->setMinimumHeight(40);
    // activated fires only for a choice made by the user, so the clear() and setCurrentIndex() in
    // rebuildCategories do not overwrite _categoryId.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        _categoryId = _category->itemData(index).toString();
    });
    categoryRow->addWidget(_category, 1);
    QPushButton *addCategory = glyphButton(theme::MaterialIcons::add, Qt::white, AppColors::darkTile, 40);
    addCategory->setObjectName(QStringLiteral("MasterAddCategory"));
    connect(addCategory, &QPushButton::clicked, this, [this] { _addMasterCategory(); });
    categoryRow->addWidget(addCategory);
    auto *categoryBox = new QWidget;
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryBox->setLayout(categoryRow);
    grid->addWidget(labelled(QStringLiteral("หมวดหมู่"), categoryBox), 1, 1, 1, 2);

    _barcode = field(QStringLiteral("MasterBarcode"), _start.barcode, QStringLiteral("สแกนหรือพิมพ์"));
    _sku = field(QStringLiteral("MasterSku"), _start.sku, QStringLiteral("เช่น DRINK-001"));
    typeScansInto(_barcode);
    typeScansInto(_sku);
    auto *codes = new QHBoxLayout;
    codes->addWidget(labelled(QStringLiteral("บาร์โค้ด"), _barcode), 1);
    codes->addWidget(labelled(QStringLiteral("SKU"), _sku), 1);
    grid->addLayout(codes, 2, 0, 1, 3);

    _price = field(QStringLiteral("MasterPrice"), _start.price, QStringLiteral("0"));
    _priceError = fieldErrorLabel(QStringLiteral("MasterPriceError"));
    _cost = field(QStringLiteral("MasterCost"), _start.cost, QStringLiteral("0"));
    _stock = field(QStringLiteral("MasterStock"), _start.stock, QStringLiteral("0"));
    // The stock can be typed only for a new product. When editing, the field is read-only, yet its
    // text still goes into input().
    _stock->setReadOnly(editing);
    if (editing)
        _stock->setStyleSheet(QStringLiteral("background:%1;color:%2;")
                                  .arg(AppColors::surfaceMuted.name(), AppColors::textSecondary.name()));
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(labelled(QStringLiteral("ราคาขาย *"), _price, _priceError), 1, Qt::AlignTop);
    _costError = fieldErrorLabel(QStringLiteral("MasterCostError"));
    numbers->addWidget(labelled(QStringLiteral("ต้นทุน"), _cost, _costError), 1, Qt::AlignTop);
    _stockError = fieldErrorLabel(QStringLiteral("MasterStockError"));
    numbers->addWidget(
        labelled(editing ? QStringLiteral("สต็อก (ห้ามแก้)") : QStringLiteral("สต็อกเริ่มต้น"), _stock, _stockError), 1,
        Qt::AlignTop);
    grid->addLayout(numbers, 3, 0, 1, 3);

    _description = field(QStringLiteral("MasterDescription"), _start.description,
                         QStringLiteral("รายละเอียดเพิ่มเติม (ถ้ามี)"));
    grid->addWidget(labelled(QStringLiteral("รายละเอียดสินค้า"), _description), 4, 0, 1, 3);
    // Columns 1 and 2 share the spare width, so column 0 does not grow with the form.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(inputs);

    if (editing) {
        auto *recipe = new QPushButton(QStringLiteral("สูตรวัตถุดิบ   ตั้งสูตร  ›"));
        recipe->setObjectName(QStringLiteral("MasterRecipeEntry"));
        recipe->setMinimumHeight(42);
        recipe->setCursor(Qt::PointingHandCursor);
        recipe->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:12px;"
                                             "font-weight:600;text-align:left;padding-left:14px;}")
                                  .arg(AppColors::brandSoft.name(), AppColors::brandDark.name(), AppColors::border.name()));
        // Closing drops what was typed, so the recipe opens only when nothing is unsaved and no
        // save or upload is running. The open_recipe key is what MasterProductScreen looks for
        // once the form has closed.
        connect(recipe, &QPushButton::clicked, this, [this] {
            if (!_saving && !_uploading && !_hasUnsavedChanges())
                ResponsiveModal::pop(this, Json{{"open_recipe", true}});
            else
                showError(QStringLiteral("บันทึกการแก้ไขก่อนตั้งสูตรวัตถุดิบ"));
        });
        layout->addWidget(recipe);
    }

    _formError = fieldErrorLabel(QStringLiteral("MasterFormError"));
    layout->addWidget(_formError);

    auto *footer = new QHBoxLayout;
    // A new product has nothing to delete, and without a callback there is no way to do it, so the
    // button exists only when both conditions hold.
    if (editing && _onDelete) {
        QPushButton *remove = catalogueButton(QStringLiteral("ลบ"), pos::PosButtonKind::Outline);
        remove->setObjectName(QStringLiteral("MasterDelete"));
        takesNoKeyboard(remove);
        remove->setStyleSheet(remove->styleSheet() + QStringLiteral("QPushButton{color:%1;}").arg(AppColors::error.name()));
        connect(remove, &QPushButton::clicked, this, [this] { _confirmDelete(); });
        footer->addWidget(remove);
    }
    QPushButton *cancel = catalogueButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("MasterCancel"));
    // Closes without the question that _requestClose asks about unsaved changes. It is ignored
    // while _saving is set, which covers a running delete as well.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            ResponsiveModal::pop(this);
    });
    footer->addWidget(cancel, 1);
    _save = catalogueButton(editing ? QStringLiteral("บันทึกและอัปเดต") : QStringLiteral("บันทึกสินค้า"),
                           pos::PosButtonKind::Dark);
    _save->setObjectName(QStringLiteral("MasterSave"));
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, [this] { _saveProduct(); });
    footer->addWidget(_save, 2);
    layout->addLayout(footer);
    // This handler starts the same coroutine as the save button, so both meet the same guards and
    // checks.
    body->setOnEnter([this] { _saveProduct(); });

    // These two calls need _category and _pictureBox, and the members set from _start, so they
    // come after all of that.
    rebuildCategories();
    refreshPicture();
    // A zero timer sets the focus once control is back in the event loop, after the constructor
    // has finished. The QPointer covers a form that is gone by then.
    QTimer::singleShot(0, _name, [name = QPointer<QLineEdit>(_name)] {
        if (name)
            name->setFocus();
    });
}

// The texts are handed over as typed, without trimming. picturePicked turns true as soon as
// uploadPicture has stored its bytes, which is before the new address arrives in imageUrl.
MasterFormInput AddMasterProductModal::input() const
{
    MasterFormInput input;
    input.name = _name->text();
    input.barcode = _barcode->text();
    input.sku = _sku->text();
    input.price = _price->text();
    input.cost = _cost->text();
    input.stock = _stock->text();
    input.description = _description->text();
    input.categoryId = _categoryId;
    input.imageUrl = _pictureUrl;
    input.picturePicked = !_pickedBytes.isEmpty();
    return input;
}

bool AddMasterProductModal::_hasUnsavedChanges() const
{
    // Compares with the record the form was opened with; for a new product that record is none.
    return masterHasUnsavedChanges(input(), _initial);
}

QString AddMasterProductModal::errorText() const
{
    // isVisible() is also false while a parent is hidden, so the result stays empty until the form
    // itself is on screen.
    return _formError->isVisible() ? _formError->text() : QString();
}

void AddMasterProductModal::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event keeps it from travelling on to the parent widgets, so Escape takes the
    // same route as the close button, with its question about unsaved changes.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        _requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Refills the box from the shared list and selects _categoryId again, because clear() loses the
// selection. Run it after either the list or _categoryId changes in code.
void AddMasterProductModal::rebuildCategories()
{
    _category->clear();
    // The id is stored as text beside each name, so it can be compared with the QString in
    // _categoryId.
    for (const Json &category : *_categories)
        _category->addItem(jsonText(category, "name"), jsonText(category, "id"));
    // With the ids "1", "2" and "5", a _categoryId of "5" gives index 2. An id that is not in the
    // list gives -1: the box shows no choice, but _categoryId keeps its value.
    const int index = _categoryId ? _category->findData(*_categoryId) : -1;
    _category->setCurrentIndex(index);
}

// Rebuilds the content of the picture box from nothing. Bytes picked in this form come first, then
// the address, then the placeholder; a running upload adds a veil on top. Call it after changing
// any of these.
void AddMasterProductModal::refreshPicture()
{
    QLayout *box = _pictureBox->layout();
    // The veil is a direct child of the box but is not in its layout, so the loop below would miss
    // it. Deleting null is fine when there is none.
    delete _pictureBox->findChild<QLabel *>(QStringLiteral("MasterUploadVeil"), Qt::FindDirectChildrenOnly);
    // takeAt() hands over only the layout item; the widget still belongs to the box and has to be
    // deleted separately.
    while (QLayoutItem *item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int side = _pictureBox->width();
    QWidget *shown = nullptr;
    QPixmap picked;
    // Bytes that do not decode as a picture fall through to the address or the placeholder.
    if (!_pickedBytes.isEmpty() && picked.loadFromData(_pickedBytes)) {
        auto *label = new QLabel;
        // The box is 112 wide with a 1 px border on each side, which leaves 110. The picture is
        // scaled to cover that square, not to fit inside it: 440 x 220 becomes 220 x 110.
        label->setPixmap(picked.scaled(side - 2, side - 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        label->setAlignment(Qt::AlignCenter);
        shown = label;
    } else if (!_pictureUrl || _pictureUrl->trimmed().isEmpty()) {
        // An address made only of blanks counts as no picture, just like a missing one.
        auto *placeholder = new QWidget;
        auto *column = new QVBoxLayout(placeholder);
        column->addStretch(1);
        column->addWidget(new IconLabel(MasterIcons::addPhoto, 30, AppColors::textMuted), 0, Qt::AlignHCenter);
        column->addWidget(textLabel(QStringLiteral("เลือกรูป 1:1"), 12, QFont::Normal, AppColors::textSecondary), 0,
                          Qt::AlignHCenter);
        column->addStretch(1);
        shown = placeholder;
    } else {
        auto *fallback = new IconLabel(MasterIcons::brokenImage, 30, AppColors::textMuted);
        NetworkImage *image = corsSafeNetworkImage(*_pictureUrl, fallback);
        image->setCornerRadius(16);
        shown = image;
    }
    // Clicks pass through to the button underneath, which opens the picker.
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(shown);
    // The veil is placed by geometry over the whole box, and it is created after the picture so
    // that it lies above it.
    if (_uploading) {
        QLabel *veil = textLabel(QStringLiteral("กำลังอัปโหลด..."), 12, QFont::Medium, Qt::white);
        veil->setAlignment(Qt::AlignCenter);
        // HexArgb writes the alpha into the colour name; the plain form would drop it and hide the
        // picture.
        veil->setStyleSheet(veil->styleSheet() + QStringLiteral("background:%1;border-radius:16px;").arg(AppColors::black(77).name(QColor::HexArgb)));
        veil->setParent(_pictureBox);
        veil->setGeometry(_pictureBox->rect());
        veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Must match the name searched for at the top of refreshPicture, or old veils would pile
        // up.
        veil->setObjectName(QStringLiteral("MasterUploadVeil"));
        // A child added to a parent that is already visible stays hidden until it is shown.
        veil->show();
    }
}

// The save button is enabled only when neither a save nor an upload runs. uploadPicture calls this
// with the current _saving just to work that out again after changing _uploading.
void AddMasterProductModal::setSaving(bool saving)
{
    _saving = saving;
    _save->setEnabled(!saving && !_uploading);
    _save->setText(saving ? QStringLiteral("กำลังบันทึก...")
                          : (_initial ? QStringLiteral("บันทึกและอัปเดต") : QStringLiteral("บันทึกสินค้า")));
}

void AddMasterProductModal::showError(const QString &message)
{
    // An empty message clears the label and hides it, which is how _saveProduct removes the reason
    // of an earlier refusal.
    _formError->setText(message);
    _formError->setVisible(!message.isEmpty());
}

void AddMasterProductModal::setPictureUrl(const QString &url)
{
    _pictureUrl = url;
    refreshPicture();
}

// Checks the fields, may ask about the name, then hands the record to _onSave and closes on
// success. Members are touched after a wait only once self has been tested.
QCoro::Task<> AddMasterProductModal::_saveProduct()
{
    // A press while the name question is open asks nothing twice.
    if (_saving || _uploading || _asking)
        co_return;
    // Taken once, before the waits, so the record built further down holds exactly the values that
    // were checked here.
    const MasterFormInput current = input();
    // All four checks run before the early return, so one press marks every wrong field and not
    // just the first.
    const std::optional<QString> nameError = masterNameError(current);
    const std::optional<QString> priceError = masterPriceError(current);
    const std::optional<QString> costError = masterCostError(current);
    const std::optional<QString> stockError = masterStockError(current, bool(_initial));
    showFieldError(_nameError, nameError);
    showFieldError(_priceError, priceError);
    showFieldError(_costError, costError);
    showFieldError(_stockError, stockError);
    if (nameError || priceError || costError || stockError)
        co_return;
    showError(QString());
    QPointer<AddMasterProductModal> self(this);
    // The save button stays enabled during the question, because _saving is set only after the
    // answer; this flag is what stops a second run.
    _asking = true;
    const bool keep = co_await nameMayBeSaved(this, current.name, _otherNames, ProductKind::MasterProduct);
    if (!self)
        co_return;
    _asking = false;
    if (!keep) {
        _name->setFocus();
        co_return;
    }
    setSaving(true);
    // The callback yields none when the record was accepted, otherwise the reason, so an empty
    // result is the good case.
    const std::optional<QString> refused = co_await _onSave(masterProductRecord(current, bool(_initial)));
    if (!self)
        co_return;
    if (!refused) {
        // Left saving: a press while the form closes sends nothing more.
        ResponsiveModal::pop(this, Json{{"saved", true}});
        co_return;
    }
    // Only a refusal gets here; it turns the button back on so the user can correct the values and
    // try again.
    setSaving(false);
    // What was typed stays; the reason shows above the buttons.
    showError(QStringLiteral("บันทึกสินค้าหลักล้มเหลว: ") + withoutException(*refused));
}

// Used by the close button and Escape. It does nothing while a save, delete or upload runs, closes
// at once when nothing has changed, and otherwise asks first.
QCoro::Task<> AddMasterProductModal::_requestClose()
{
    if (_uploading || _saving)
        co_return;
    if (!_hasUnsavedChanges()) {
        ResponsiveModal::pop(this);
        co_return;
    }
    QPointer<AddMasterProductModal> self(this);
    const bool discard = co_await store::confirmDialog(
        this, ShellIcons::warningAmber, QStringLiteral("ละทิ้งการแก้ไข?"), QString(),
        QStringLiteral("ข้อมูลที่คุณกรอกไว้จะไม่ถูกบันทึก"), QStringLiteral("แก้ไขต่อ"), QStringLiteral("ละทิ้ง"), true);
    // self is tested first, since the form may have gone while the question was open.
    if (self && discard)
        ResponsiveModal::pop(this);
}

// Asks, then runs _onDelete. A refused delete leaves the form open with its values and a message.
QCoro::Task<> AddMasterProductModal::_confirmDelete()
{
    if (!_onDelete || _saving)
        co_return;
    QPointer<AddMasterProductModal> self(this);
    const bool yes = co_await store::confirmDialog(
        this, ShellIcons::deleteForever, QStringLiteral("ยืนยันการลบสินค้า?"), QString(),
        QStringLiteral("การลบสินค้านี้จะไม่สามารถกู้คืนข้อมูลได้"), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยันการลบ"), true);
    if (!self || !yes)
        co_return;
    // Deleting borrows the saving state, which blocks save, cancel and close for as long as the
    // back end takes.
    setSaving(true);
    const bool deleted = co_await _onDelete();
    if (!self)
        co_return;
    setSaving(false);
    if (deleted)
        ResponsiveModal::pop(this, Json{{"deleted", true}});
    else
        showError(QStringLiteral("ลบสินค้าไม่สำเร็จ ข้อมูลยังอยู่ในคลังสินค้า"));
}

// Picking and cropping can each end with none, for instance when the user cancels; the picture
// shown before then stays as it was.
QCoro::Task<> AddMasterProductModal::_pickAndUploadImage()
{
    if (_uploading)
        co_return;
    QPointer<AddMasterProductModal> self(this);
    const std::optional<PickedImage> picked = co_await pickImage();
    if (!self || !picked)
        co_return;
    // The ratio 1.0 asks for a square, which matches the square picture box.
    const std::optional<ProcessedImage> processed = co_await ImageCropperHelper::cropAndProcessImage(
        this, picked->path, QStringLiteral("ครอปรูปสินค้าหลัก (1:1)"), 1.0);
    if (!self || !processed)
        co_return;
    co_await uploadPicture(processed->bytes, processed->fileName);
}

// The arguments are taken by value because a coroutine keeps its parameters in its own frame, so
// they outlast the wait whatever the caller does.
QCoro::Task<> AddMasterProductModal::uploadPicture(QByteArray bytes, QString fileName)
{
    QPointer<AddMasterProductModal> self(this);
    // Stored before the upload starts, so the preview shows the new picture under the veil while
    // it is being sent.
    _pickedBytes = bytes;
    _uploading = true;
    // _saving does not change here; the call disables the save button because _uploading has just
    // been set. A save sent now would carry the old address.
    setSaving(_saving);
    refreshPicture();
    try {
        const QString url = co_await MasterApi::uploadPicture(bytes, fileName, _brandId);
        if (self) {
            _pictureUrl = url;
            AppToast::success(this, QStringLiteral("อัปโหลดรูปภาพสำเร็จ!"));
        }
    } catch (const std::exception &error) {
        // Logged before self is tested, so a failed upload leaves a trace even when the form has
        // been closed.
        qDebug().noquote() << "Upload error:" << error.what();
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาดในการอัปโหลด: ") + inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike, so the veil goes and the save button is
    // worked out again in both cases.
    _uploading = false;
    setSaving(_saving);
    refreshPicture();
}

QCoro::Task<> AddMasterProductModal::_addMasterCategory()
{
    QPointer<AddMasterProductModal> self(this);
    const QString brandId = _brandId;
    // The builder captures a copy of the id and not the form, so it does not depend on the form's
    // lifetime.
    ModalBuilder builder = [brandId]() -> QWidget * { return new AddMasterCategoryDialog(brandId); };
    const Json created = co_await showResponsiveModal(std::move(builder), this, 420);
    // Anything but an object means no category was created, or the reply had none; the list and
    // the choice then stay as they are.
    if (!self || !created.is_object())
        co_return;
    // The list is shared with the opener, so the new category is known there without a new fetch.
    _categories->push_back(created);
    // Set before the rebuild, which selects by this id. With "1" and "2" in the list and "7"
    // created, the box ends up on index 2.
    _categoryId = jsonText(created, "id");
    rebuildCategories();
}

// Close and cancel pass no result when they pop; only _saveCategory hands a category back to
// _addMasterCategory.
AddMasterCategoryDialog::AddMasterCategoryDialog(QString brandId, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId))
{
    setObjectName(QStringLiteral("AddMasterCategoryDialog"));
    pos::PosDialogBody *body = nullptr;
    auto *layout = pos::posDialogFrame(this, QMargins(22, 20, 22, 18), 10, &body);
    auto *head = new QHBoxLayout;
    head->addWidget(textLabel(QStringLiteral("สร้างหมวดหมู่ใหม่"), 18, QFont::Bold, AppColors::textPrimary), 1);
    QPushButton *close = catalogueCloseButton(QStringLiteral("MasterCategoryClose"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    head->addWidget(close);
    layout->addLayout(head);
    _name = field(QStringLiteral("MasterCategoryName"), QString(), QStringLiteral("เช่น เครื่องดื่ม, ของใช้"));
    layout->addWidget(labelled(QStringLiteral("ชื่อหมวดหมู่"), _name));
    _order = field(QStringLiteral("MasterCategoryOrder"), QStringLiteral("0"), QStringLiteral("0"));
    layout->addWidget(labelled(QStringLiteral("ลำดับการแสดงผล"), _order));
    auto *row = new QHBoxLayout;
    QPushButton *cancel = catalogueButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    _save = catalogueButton(QStringLiteral("บันทึก"), pos::PosButtonKind::Dark);
    _save->setObjectName(QStringLiteral("MasterCategorySave"));
    _save->setDefault(true);
    connect(_save, &QPushButton::clicked, this, [this] { _saveCategory(); });
    row->addWidget(cancel, 1);
    row->addWidget(_save, 1);
    layout->addLayout(row);
    body->setOnEnter([this] { _saveCategory(); });
    QTimer::singleShot(0, _name, [name = QPointer<QLineEdit>(_name)] {
        if (name)
            name->setFocus();
    });
}

// Sends the category and closes with the reply. A name that is empty or only blanks ends the call
// without a request or a message.
QCoro::Task<> AddMasterCategoryDialog::_saveCategory()
{
    if (_saving || _name->text().trimmed().isEmpty())
        co_return;
    QPointer<AddMasterCategoryDialog> self(this);
    // Set before the wait, so a second press or Enter cannot create the category twice.
    _saving = true;
    _save->setEnabled(false);
    _save->setText(QStringLiteral("กำลังบันทึก..."));
    try {
        const std::optional<Json> created =
            co_await MasterApi::createCategory(masterCategoryBody(_brandId, _name->text(), _order->text()));
        if (self) {
            // A reply without a category closes the dialog with a null Json. _saving stays set on
            // this path, so a press while the dialog closes sends nothing more.
            ResponsiveModal::pop(this, created.value_or(Json()));
            co_return;
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาด: ") + inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Only a failure gets this far: the dialog stays open with the typed values and can be sent
    // again.
    _saving = false;
    _save->setEnabled(true);
    _save->setText(QStringLiteral("บันทึก"));
}

} // namespace app::catalogue
