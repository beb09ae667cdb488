/*
 * Draws the shared topping section of the product form and carries out its actions. The section
 * shows one card per group, and a card in edit mode also holds a small editor that works on one
 * choice at a time. Handlers first write the change into `_toppings`, `_state`, `_toppingEditing`
 * or `_choiceEditors` and then call redraw(), so the widgets always follow from that state. Groups
 * are addressed by their integer key, because a save may change the id that
 * `_state.toppingSelection` holds. The coroutines watch the form through a QPointer and leave it
 * alone if it was destroyed during a wait.
 */
#include "app/catalogue/menu_icons.h"
#include "app/catalogue/product_form.h"
#include "app/catalogue/product_form_parts.h"
#include "app/catalogue/product_upload.h"
#include "app/catalogue/topping_group_rules.h"
#include "app/catalogue/topping_groups.h"
#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/kit/field_error.h"
#include "app/kit/app_toast.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/list_rows.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/store/store_admin_page.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {


// The egg icon is made in either case: without an address it is itself the thumbnail, otherwise it
// goes to the network image as its fallback. It takes half the side, so a 34 pixel thumbnail gets
// a 17 pixel icon.
QWidget *choiceThumb(const Json &picture, int side)
{
    const std::optional<QString> url = toppings::resolveImageUrl(picture, imageServerBase());
    auto *fallback = new IconLabel(MenuIcons::egg, side / 2, AppColors::textMuted);
    if (!url) {
        fallback->setFixedSize(side, side);
        return fallback;
    }
    NetworkImage *image = corsSafeNetworkImage(*url, fallback);
    image->setCornerRadius(8);
    image->setFixedSize(side, side);
    return image;
}

} // namespace

void ProductFormModal::setToppingsOpen(bool open)
{
    _toppingsOpen = open;
    redraw();
}

// A failed fetch shows a toast and then runs on to the same end as a successful one, so the
// loading line is taken away in both cases.
QCoro::Task<> ProductFormModal::_fetchToppingGroups()
{
    QPointer<ProductFormModal> self(this);
    _toppingsLoading = true;
    redraw();
    try {
        co_await _toppings->fetch();
    } catch (const std::exception &error) {
        if (self)
            AppToast::warning(this, QStringLiteral("โหลดท็อปปิ้งกลางไม่สำเร็จ: ") + inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    _toppingsLoading = false;
    redraw();
}

// add() hands back the key at once, so the new entry can be found and its id selected for this
// product before the group has been saved. Edit mode and the open section are set before the
// redraw, which then shows the new card ready for typing; the scroll comes last because it needs
// that card in place.
void ProductFormModal::addToppingGroup()
{
    const int key = _toppings->add(QDateTime::currentMSecsSinceEpoch());
    _state.selectTopping(jsonText(jsonMember(_toppings->find(key)->group, "id")));
    _toppingEditing.insert(key);
    _toppingsOpen = true;
    redraw();
    _scrollToBottom();
}

QWidget *ProductFormModal::_buildToppingGroupsTab()
{
    QVBoxLayout *column = nullptr;
    QWidget *frame = sectionFrame(QStringLiteral("ToppingSection"), &column);
    const int groups = int(_toppings->entries().size());
    column->addWidget(sectionHeader(QStringLiteral("ToppingHeader"), MenuIcons::egg, QStringLiteral("ท็อปปิ้งกลาง"),
                                    toppings::headerBadge(int(_state.toppingSelection.size()), groups), _toppingsOpen,
                                    [this] { setToppingsOpen(!_toppingsOpen); }, [this] { addToppingGroup(); }));
    // A closed section is its header alone. The header still counts the selected groups against
    // the known ones, and its add button opens the section through addToppingGroup().
    if (!_toppingsOpen)
        return frame;
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 4);
    body->setSpacing(8);
    // While a fetch runs, the loading line replaces both the empty hint and the cards, so a list
    // that has not arrived yet is not reported as empty.
    if (_toppingsLoading) {
        body->addWidget(textLabel(QStringLiteral("กำลังโหลด..."), 12, QFont::Normal, AppColors::textSecondary));
    } else if (groups == 0) {
        QLabel *empty = textLabel(QStringLiteral("ยังไม่มีท็อปปิ้งกลาง กด “เพิ่ม” เพื่อสร้าง เช่น ไข่ดาว +10"), 12, QFont::Normal,
                                  AppColors::textSecondary);
        empty->setWordWrap(true);
        body->addWidget(empty);
    }
    if (!_toppingsLoading)
        for (const ToppingGroups::Entry &entry : _toppings->entries())
            body->addWidget(_buildToppingGroupCard(entry.key));
    column->addLayout(body);
    return frame;
}

// Builds one group's card from its entry, which must exist: the caller takes the key from the
// current entries. Handlers capture the key and look the entry up again when they run, because the
// group may be gone or hold another id by then.
QWidget *ProductFormModal::_buildToppingGroupCard(int key)
{
    ToppingGroups::Entry *entry = _toppings->find(key);
    Json &group = entry->group;
    // The code below indexes and walks `choices` as a list, so a group without one gets a list
    // with a single blank choice of price 0. `group` is a reference, so this changes the stored
    // entry and not just the drawing; the entry is not marked dirty for it.
    if (!jsonMember(group, "choices").is_array())
        group["choices"] = Json::array({Json{{"name", ""}, {"price", 0}}});
    const QString id = jsonText(jsonMember(group, "id"));
    const bool selected = _state.toppingSelection.contains(id);
    // The user's own switch is only one input here: inEditMode() also looks at the group, so a
    // card may be in edit mode without its key being in `_toppingEditing`.
    const bool editing = toppings::inEditMode(group, _toppingEditing.contains(key));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("ToppingGroupCard"));
    card->setProperty("groupKey", key);
    card->setStyleSheet(QStringLiteral("#ToppingGroupCard{background:%1;border:%2px solid %3;border-radius:14px;}")
                            .arg(selected ? AppColors::successPale.name() : AppColors::surface.name())
                            .arg(selected ? 2 : 1)
                            .arg(selected ? AppColors::green.name() : AppColors::border.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    // The id is read at the time of the click, not captured, since a save can replace it while the
    // card is on the screen.
    const auto toggleSelection = [this, key] {
        ToppingGroups::Entry *found = _toppings->find(key);
        if (!found)
            return;
        const QString groupId = jsonText(jsonMember(found->group, "id"));
        if (_state.toppingSelection.contains(groupId))
            _state.unselectTopping(groupId);
        else
            _state.selectTopping(groupId);
        redraw();
    };
    QAbstractButton *select = formIconButton(selected ? MenuIcons::checkCircle : MenuIcons::egg,
                                             QStringLiteral("ToppingSelect%1").arg(key),
                                             selected ? AppColors::greenDeep : AppColors::textSecondary, 34);
    // The selection cannot be toggled while the group is being edited; the button then only shows
    // the state.
    select->setEnabled(!editing);
    connect(select, &QAbstractButton::clicked, this, toggleSelection);
    top->addWidget(select);
    if (editing) {
        auto *name = new QLineEdit(jsonText(jsonMember(group, "name")));
        name->setObjectName(QStringLiteral("ToppingGroupName%1").arg(key));
        name->setPlaceholderText(QStringLiteral("ชื่อกลุ่ม เช่น ท็อปปิ้ง, ไข่ดาว, เพิ่มเนื้อ"));
        name->setMinimumHeight(36);
        // textEdited fires for the user's typing, not for text set by code. The name goes straight
        // into the entry and marks it dirty, with no redraw, so typing goes on undisturbed in the
        // same field.
        connect(name, &QLineEdit::textEdited, this, [this, key](const QString &text) {
            if (ToppingGroups::Entry *found = _toppings->find(key)) {
                found->group["name"] = text.toStdString();
                _toppings->markDirty(key);
            }
        });
        top->addWidget(name, 1);
    } else {
        auto *name = new ElidedLabel(jsonText(jsonMember(group, "name")));
        name->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;color:%1;").arg(kSlate.name()));
        top->addWidget(name, 1);
        top->addWidget(formBadge(QStringLiteral("%1 รายการ").arg(group["choices"].size()), AppColors::info));
        // Only a JSON `true` earns the badge; a missing member or the text "true" does not.
        if (jsonMember(group, "required") == Json(true))
            top->addWidget(formBadge(QStringLiteral("ต้องเลือก"), AppColors::error));
    }
    QAbstractButton *mode = formIconButton(editing ? MenuIcons::check : MenuIcons::edit,
                                           QStringLiteral("ToppingGroupMode%1").arg(key), kSlate);
    // The button does what its icon promised when drawn: a check closes the editing and saves, a
    // pencil opens it. Only opening scrolls, as the card grows by its editor and rows.
    connect(mode, &QAbstractButton::clicked, this, [this, key, editing] {
        if (editing) {
            _closeToppingEditing(key);
        } else {
            _toppingEditing.insert(key);
            redraw();
            _scrollToBottom();
        }
    });
    top->addWidget(mode);
    column->addLayout(top);

    // The read-only card ends here with one chip per named choice; choices with a blank name get
    // no chip.
    if (!editing) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (const Json &choice : group["choices"])
            if (!jsonText(jsonMember(choice, "name")).trimmed().isEmpty())
                chips->addWidget(formBadge(toppings::chipText(choice), AppColors::brandDeep));
        chips->addStretch(1);
        column->addLayout(chips);
        return card;
    }

    column->addWidget(textLabel(QStringLiteral("รายการย่อยในกลุ่ม (%1 รายการ)").arg(group["choices"].size()), 12,
                                QFont::DemiBold, AppColors::textSecondary));
    // The editor sits above the rows and is shared by them: the pencil of a row loads its choice
    // into it, and with nothing loaded it adds a new choice.
    column->addWidget(_buildToppingChoiceEditor(key));
    ChoiceEditor &editor = _choiceEditors[key];
    int position = 0;
    for (const Json &choice : group["choices"]) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("ToppingChoiceRow"));
        // `editing` is optional, and an empty optional equals no position, so no row is
        // highlighted while a new choice is being typed.
        const bool current = editor.editing == position;
        row->setStyleSheet(QStringLiteral("#ToppingChoiceRow{background:%1;border-radius:10px;}")
                               .arg(current ? AppColors::amberSoft.name() : AppColors::surfaceMuted.name()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(6, 4, 6, 4);
        const Json picture = toppings::choicePicture(choice);
        line->addWidget(choiceThumb(picture, 34));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(jsonText(jsonMember(choice, "name")), 13, QFont::DemiBold, kSlate));
        if (toppings::resolveImageUrl(picture, imageServerBase()))
            texts->addWidget(textLabel(QStringLiteral("มีรูปภาพประกอบ"), 10, QFont::Normal, AppColors::textSecondary));
        line->addLayout(texts, 1);
        line->addWidget(formBadge(toppings::choicePriceBadge(choice), AppColors::brandDeep));
        QAbstractButton *edit = formIconButton(MenuIcons::edit, QStringLiteral("ToppingChoiceEdit%1_%2").arg(key).arg(position),
                                               kSlate, 30);
        edit->setToolTip(QStringLiteral("แก้ไขรายการนี้"));
        // Copies the choice into the editor and leaves the group as it is until the confirm button
        // is pressed. The lambda holds its own copy of the choice, taken when the row was drawn.
        // Name, price and picture are overwritten, so text typed there before is lost.
        connect(edit, &QAbstractButton::clicked, this, [this, key, position, choice] {
            ChoiceEditor &target = _choiceEditors[key];
            target.editing = position;
            target.name = jsonText(jsonMember(choice, "name"));
            const Json &price = jsonMember(choice, "price");
            // A choice without a price opens with "0" in the field rather than with an empty text.
            target.price = price.is_null() ? QStringLiteral("0") : jsonText(price);
            const Json picture = toppings::choicePicture(choice);
            target.picture = picture.is_null() ? std::nullopt : std::optional<QString>(jsonText(picture));
            redraw();
        });
        line->addWidget(edit);
        QAbstractButton *remove = formIconButton(MenuIcons::deleteIcon,
                                                 QStringLiteral("ToppingChoiceDelete%1_%2").arg(key).arg(position),
                                                 AppColors::error, 30);
        remove->setToolTip(QStringLiteral("ลบรายการนี้"));
        connect(remove, &QAbstractButton::clicked, this, [this, key, position] { _confirmDeleteToppingChoice(key, position); });
        line->addWidget(remove);
        column->addWidget(row);
        ++position;
    }
    auto *actions = new QHBoxLayout;
    QPushButton *save = formSmallButton(QStringLiteral("บันทึกท็อปปิ้ง"), QStringLiteral("ToppingGroupSave%1").arg(key),
                                        pos::PosButtonKind::Green);
    // The same path as the check button at the top of the card: close the editing, then save the
    // group.
    connect(save, &QPushButton::clicked, this, [this, key] { _closeToppingEditing(key); });
    actions->addWidget(save, 1);
    QAbstractButton *removeGroup = formIconButton(MenuIcons::deleteIcon, QStringLiteral("ToppingGroupDelete%1").arg(key),
                                                  AppColors::error, 34);
    removeGroup->setToolTip(QStringLiteral("ลบกลุ่มท็อปปิ้งนี้"));
    connect(removeGroup, &QAbstractButton::clicked, this, [this, key] { _confirmDeleteToppingGroup(key); });
    actions->addWidget(removeGroup);
    column->addLayout(actions);
    return card;
}

// Builds the input row from `_choiceEditors[key]`, which the lookup creates empty at first use.
// Typed text, picture, error and upload state live there and not in the widgets, so they outlast a
// redraw. With `editing` set, the row replaces the choice at that index; without it, the row adds
// one.
QWidget *ProductFormModal::_buildToppingChoiceEditor(int key)
{
    ChoiceEditor &editor = _choiceEditors[key];
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("ToppingChoiceEditor"));
    box->setStyleSheet(QStringLiteral("#ToppingChoiceEditor{background:%1;border:1px solid %2;border-radius:12px;}")
                           .arg(editor.editing ? AppColors::amberPale.name() : AppColors::surface.name(),
                                editor.editing ? AppColors::amber.name() : AppColors::border.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    if (editor.editing) {
        auto *editingRow = new QHBoxLayout;
        // Positions count from 0 in the code and from 1 on the screen: index 2 reads as item 3.
        editingRow->addWidget(textLabel(QStringLiteral("กำลังแก้ไขรายการที่ %1").arg(*editor.editing + 1), 12, QFont::DemiBold,
                                        AppColors::warning));
        editingRow->addStretch(1);
        QPushButton *cancel = formSmallButton(QStringLiteral("ยกเลิกการแก้ไข"), QStringLiteral("ToppingChoiceCancel%1").arg(key));
        // A fresh editor drops the typed name, price, picture and error together with the index;
        // the group still holds the choice as it was.
        connect(cancel, &QPushButton::clicked, this, [this, key] {
            _choiceEditors[key] = ChoiceEditor{};
            redraw();
        });
        editingRow->addWidget(cancel);
        column->addLayout(editingRow);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    QPushButton *picture = formSmallButton(editor.uploading ? QStringLiteral("…") : QString(),
                                           QStringLiteral("ToppingChoicePicture%1").arg(key));
    picture->setFixedSize(40, 36);
    picture->setToolTip(editor.picture ? QStringLiteral("เปลี่ยนรูปภาพ") : QStringLiteral("เพิ่มรูปภาพ"));
    picture->setEnabled(!editor.uploading);
    // During an upload the button is disabled and shows just "…"; otherwise it gets a layout with
    // the current picture or the add-photo icon inside.
    if (!editor.uploading) {
        auto *inside = new QHBoxLayout(picture);
        inside->setContentsMargins(2, 2, 2, 2);
        QWidget *view = editor.picture ? choiceThumb(Json(editor.picture->toStdString()), 30)
                                       : new IconLabel(MenuIcons::addPhoto, 18, AppColors::textSecondary);
        // The view covers the button, so it must let mouse events through or clicks on the picture
        // would not reach the button.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(view, 0, Qt::AlignCenter);
    }
    connect(picture, &QPushButton::clicked, this, [this, key] { _pickToppingPicture(key); });
    row->addWidget(picture);
    if (editor.picture && !editor.uploading) {
        QAbstractButton *clear = formIconButton(MenuIcons::close, QStringLiteral("ToppingChoicePictureClear%1").arg(key),
                                                AppColors::textSecondary, 26);
        // It takes the picture away at once: no stray Space or Enter may reach it.
        takesNoKeyboard(clear);
        connect(clear, &QAbstractButton::clicked, this, [this, key] {
            _choiceEditors[key].picture.reset();
            redraw();
        });
        row->addWidget(clear);
    }
    auto *name = new QLineEdit(editor.name);
    name->setObjectName(QStringLiteral("ToppingChoiceName%1").arg(key));
    name->setPlaceholderText(QStringLiteral("ชื่อตัวเลือก เช่น ไข่ดาว, ไข่เจียว, หมูกรอบ"));
    name->setMinimumHeight(36);
    // Stored on each edit without a redraw, so the text is there when the confirm button or the
    // next redraw reads it.
    connect(name, &QLineEdit::textEdited, this, [this, key](const QString &text) { _choiceEditors[key].name = text; });
    row->addWidget(name, 3);
    auto *price = new QLineEdit(editor.price);
    price->setObjectName(QStringLiteral("ToppingChoicePrice%1").arg(key));
    price->setPlaceholderText(QStringLiteral("0"));
    price->setMinimumHeight(36);
    price->setMaximumWidth(110);
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(price, &QLineEdit::textEdited, this, [this, key](const QString &text) { _choiceEditors[key].price = text; });
    row->addWidget(textLabel(QStringLiteral("+฿"), 12, QFont::DemiBold, AppColors::textSecondary));
    row->addWidget(price, 1);
    auto *confirm = new IconTileButton(editor.editing ? MenuIcons::check : MenuIcons::add, Qt::white, kSlate, 36);
    confirm->setObjectName(QStringLiteral("ToppingChoiceConfirm%1").arg(key));
    confirm->setRadius(9);
    // Puts the typed choice into the group's list in memory and marks the group dirty; sending it
    // to the server is left to _closeToppingEditing(). A blank name does nothing at all, while a
    // refused price is kept in the field and explained below it.
    connect(confirm, &QAbstractButton::clicked, this, [this, key] {
        ChoiceEditor &current = _choiceEditors[key];
        ToppingGroups::Entry *found = _toppings->find(key);
        if (!found || current.name.trimmed().isEmpty())
            return;
        // Assigned on every attempt, so an accepted price also clears the message of an earlier
        // refusal.
        current.error = _state.toppingChoiceProblem(current.price);
        if (current.error) {
            redraw();
            return;
        }
        const Json record = toppings::choiceRecord(current.name, current.price, current.picture);
        Json &choices = found->group["choices"];
        // The index is checked against the list as it is now. With three choices, index 2 replaces
        // the last one; if only two were left, the record would be appended instead of written
        // past the end.
        const bool replacing = current.editing && size_t(*current.editing) < choices.size();
        if (replacing)
            choices[size_t(*current.editing)] = record;
        else
            choices.push_back(record);
        _toppings->markDirty(key);
        // The record is already stored, so the editor can be emptied; this also leaves the
        // replacing mode, and the next confirm adds a choice.
        current = ChoiceEditor{};
        redraw();
        // An appended choice is the last row and may lie out of view; a replaced one stays where
        // the user saw it.
        if (!replacing)
            _scrollToBottom();
    });
    row->addWidget(confirm);
    column->addLayout(row);
    QLabel *error = fieldErrorLabel(QStringLiteral("ToppingChoicePriceError%1").arg(key));
    showFieldError(error, editor.error);
    column->addWidget(error);
    return box;
}

// Leaves edit mode and starts the save without waiting for it: the card is redrawn first, and the
// reply is handled later inside _saveInlineToppingGroup().
void ProductFormModal::_closeToppingEditing(int key)
{
    ToppingGroups::Entry *entry = _toppings->find(key);
    if (!entry)
        return;
    // A group left with a blank name is given a default one before it is drawn and saved.
    if (jsonText(jsonMember(entry->group, "name")).trimmed().isEmpty())
        entry->group["name"] = "กลุ่มท็อปปิ้ง";
    _toppingEditing.remove(key);
    redraw();
    _saveInlineToppingGroup(key);
}

// Yields true once the group is saved, false when the save failed or the form was destroyed
// meanwhile. A failure is told by a toast and leaves the selection as it was.
QCoro::Task<bool> ProductFormModal::_saveInlineToppingGroup(int key)
{
    QPointer<ProductFormModal> self(this);
    const ToppingGroups::SaveOutcome outcome = co_await _toppings->save(key);
    if (!self)
        co_return false;
    if (!outcome.ok) {
        AppToast::error(this, QStringLiteral("บันทึกท็อปปิ้งไม่สำเร็จ: ") + outcome.error);
        co_return false;
    }
    // The save may give the group a new id. If the old one was selected for this product, the
    // selection moves to the new one; otherwise it would name a group that no longer goes by that
    // id. A group that was not selected stays so.
    if (outcome.oldId != outcome.newId && _state.toppingSelection.contains(outcome.oldId)) {
        _state.unselectTopping(outcome.oldId);
        _state.selectTopping(outcome.newId);
    }
    redraw();
    co_return true;
}

// Asks first and deletes only after a yes. The label is read from the entry before the dialog
// opens, so the entry pointer is not used after the wait.
QCoro::Task<> ProductFormModal::_confirmDeleteToppingGroup(int key)
{
    QPointer<ProductFormModal> self(this);
    ToppingGroups::Entry *entry = _toppings->find(key);
    if (!entry)
        co_return;
    const QString label = toppings::groupDeleteLabel(entry->group);
    const bool yes = co_await store::confirmDialog(this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบกลุ่มท็อปปิ้ง?"), QString(),
                                                   QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบ %1 ออกจากระบบ?").arg(label),
                                                   QStringLiteral("ยกเลิก"), QStringLiteral("ยืนยันการลบ"), true);
    if (!self || !yes)
        co_return;
    co_await _deleteInlineToppingGroup(key);
}

// The form forgets the group only after remove() has succeeded; on an error the card, its edit
// mode and the selection stay, and a toast gives the reason.
QCoro::Task<> ProductFormModal::_deleteInlineToppingGroup(int key)
{
    QPointer<ProductFormModal> self(this);
    ToppingGroups::Entry *entry = _toppings->find(key);
    if (!entry)
        co_return;
    const ToppingGroups::RemoveOutcome outcome = co_await _toppings->remove(key);
    if (!self)
        co_return;
    if (outcome.error) {
        AppToast::error(this, QStringLiteral("ลบกลุ่มท็อปปิ้งไม่สำเร็จ: ") + *outcome.error);
        co_return;
    }
    // State kept under the key goes with the group, and its id leaves the product's selection, so
    // the record cannot refer to a deleted group. An outcome without an id has nothing to
    // unselect.
    _toppingEditing.remove(key);
    _choiceEditors.erase(key);
    if (!outcome.id.isEmpty())
        _state.unselectTopping(outcome.id);
    redraw();
}

// Removes one choice from the list in memory and marks the group dirty. The position comes from
// the row as it was drawn, so it is checked before the dialog and once more after it.
QCoro::Task<> ProductFormModal::_confirmDeleteToppingChoice(int key, int choiceIndex)
{
    QPointer<ProductFormModal> self(this);
    ToppingGroups::Entry *entry = _toppings->find(key);
    if (!entry || !entry->group["choices"].is_array() || size_t(choiceIndex) >= entry->group["choices"].size())
        co_return;
    // A copy, not a reference: it is compared with the list after the dialog, when a reference
    // might no longer be valid.
    const Json choice = entry->group["choices"][size_t(choiceIndex)];
    const bool yes = co_await store::confirmDialog(
        this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบรายการ?"), QString(),
        QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบรายการ %1 ?").arg(toppings::choiceDeleteLabel(choice)), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยันการลบ"), true);
    if (!self || !yes)
        co_return;
    // The group may have been deleted or its list changed while the question was open. Only if the
    // same content still stands at that position is it erased; otherwise nothing happens.
    entry = _toppings->find(key);
    if (!entry || size_t(choiceIndex) >= entry->group["choices"].size() || entry->group["choices"][size_t(choiceIndex)] != choice)
        co_return;
    entry->group["choices"].erase(entry->group["choices"].begin() + choiceIndex);
    _toppings->markDirty(key);
    // The editor holds an index into the list that has just become shorter. Deleting the choice
    // being edited empties the editor; deleting an earlier one moves the index down, so with 3
    // being edited and 1 deleted it becomes 2. A later one leaves it alone.
    ChoiceEditor &editor = _choiceEditors[key];
    if (editor.editing == choiceIndex)
        editor = ChoiceEditor{};
    else if (editor.editing && *editor.editing > choiceIndex)
        editor.editing = *editor.editing - 1; // the editor keeps pointing at the same choice
    redraw();
}

// Picks, crops to a square and uploads a picture for the choice in the editor. A cancelled step or
// a failed upload skips the rest but still reaches the end, where the upload state is cleared;
// otherwise the picture button would stay disabled.
QCoro::Task<> ProductFormModal::_pickToppingPicture(int key)
{
    QPointer<ProductFormModal> self(this);
    // Set before the file dialog opens, so the picture button is already disabled while the user
    // chooses and crops.
    _choiceEditors[key].uploading = true;
    redraw();
    std::optional<QString> url;
    const std::optional<PickedImage> picked = co_await pickImage();
    if (self && picked) {
        const std::optional<ProcessedImage> cropped = co_await ImageCropperHelper::cropAndProcessImage(
            this, picked->path, QStringLiteral("ครอปรูปท็อปปิ้ง (1:1)"), 1.0);
        if (self && cropped) {
            try {
                url = co_await uploadProductPicture(cropped->bytes, cropped->fileName, _brandId);
            } catch (const std::exception &error) {
                if (self)
                    AppToast::error(this, QStringLiteral("อัปโหลดพัง: ") + inventoryErrorMessage(error));
            }
        }
    }
    if (!self)
        co_return;
    // Looked up again after the waits and changed field by field, so a name or price typed during
    // the upload is kept.
    ChoiceEditor &editor = _choiceEditors[key];
    editor.uploading = false;
    // Without a new address the editor keeps the picture it had.
    if (url && !url->isEmpty())
        editor.picture = url;
    redraw();
}

} // namespace app::catalogue
