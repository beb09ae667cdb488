/*
 * Builds the option group section of the item form, plus the badges, buttons, headers and frames
 * the form's group sections share. The cards are drawn from `_state.options`, and their handlers
 * write straight back into that list by group index. Typing only updates the state, while a change
 * to the shape of the list, a type or a mode also calls `redraw()` so that the widgets match the
 * state again. `_optionEditing` holds the indexes of cards opened for editing, so it has to move
 * in step with the list when a group is removed. Deletions run as coroutines that ask first and
 * check the list again after the answer.
 */
#include "app/catalogue/menu_icons.h"
#include "app/catalogue/option_group_rules.h"
#include "app/catalogue/product_form.h"
#include "app/catalogue/product_form_parts.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/store/store_admin_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {


// A section header: tapping it (not its add button) opens or closes the section.
class SectionHeader : public QFrame {
public:
    // May stay empty; a release on the header is then accepted and nothing else happens.
    std::function<void()> onTap;

protected:
    // Accepting the event stops it from travelling on to the parent widgets. The add button inside
    // the header takes its own clicks, so pressing it does not also toggle the section.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onTap)
            onTap();
    }
};

} // namespace

// One colour serves twice: at full strength for the text and at 12% opacity for the pill behind
// it.
QLabel *formBadge(const QString &text, const QColor &colour)
{
    QLabel *label = textLabel(text, 11, QFont::DemiBold, colour);
    // Appended to the sheet `textLabel` already set, because replacing it would lose the font and
    // colour rules held there. HexArgb is needed since the default colour name drops the alpha and
    // would paint a solid pill.
    label->setStyleSheet(label->styleSheet() + QStringLiteral("background:%1;border-radius:8px;padding:1px 8px;")
                                                   .arg(AppColors::withAlpha(colour, 0.12).name(QColor::HexArgb)));
    return label;
}

// The glyph scales with the tile: a side of 32 gives a glyph of 18, and the group delete button's
// 34 gives 19.
QAbstractButton *formIconButton(char16_t glyph, const QString &name, const QColor &colour, int side)
{
    auto *button = new IconTileButton(glyph, colour, AppColors::slateLight, side);
    button->setObjectName(name);
    button->setRadius(9);
    button->setGlyphSize(side / 2 + 2);
    return button;
}

QPushButton *formSmallButton(const QString &text, const QString &name, pos::PosButtonKind kind)
{
    QPushButton *button = pos::posButton(text, kind, 32);
    button->setObjectName(name);
    // Inside a QDialog an auto-default button can be triggered by Enter in a text field; switching
    // it off keeps typing from adding rows by accident.
    button->setAutoDefault(false);
    return button;
}

// Shared by both group sections: icon, title, badge, "เพิ่ม", arrow.
QWidget *sectionHeader(const QString &name, char16_t icon, const QString &title, const QString &badgeText, bool open,
                       std::function<void()> toggle, std::function<void()> add)
{
    // Created without a parent, so the caller must put it in a layout, which then takes ownership.
    // The arrow is fixed by `open` at build time, so a toggle has to build the header again to
    // turn it.
    auto *header = new SectionHeader;
    header->setObjectName(name);
    header->setCursor(Qt::PointingHandCursor);
    header->onTap = std::move(toggle);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 20, kSlate));
    row->addWidget(textLabel(title, 15, QFont::Bold, kSlate));
    if (!badgeText.isEmpty()) {
        QLabel *count = formBadge(badgeText, AppColors::brandDeep);
        // Child names derive from the header's name: "OptionHeader" gives "OptionHeaderBadge" and
        // "OptionHeaderAdd".
        count->setObjectName(name + QStringLiteral("Badge"));
        row->addWidget(count);
    }
    row->addStretch(1);
    QPushButton *addButton = formSmallButton(QStringLiteral("+ เพิ่ม"), name + QStringLiteral("Add"), pos::PosButtonKind::Dark);
    addButton->setFixedWidth(76);
    // With the header as context, the connection ends when the header is destroyed. Unlike
    // `toggle`, `add` is called unchecked, so callers must pass a real function.
    QObject::connect(addButton, &QPushButton::clicked, header, [add = std::move(add)] { add(); });
    row->addWidget(addButton);
    row->addWidget(new IconLabel(open ? MenuIcons::expandLess : MenuIcons::expandMore, 22, AppColors::textSecondary));
    return header;
}

// Returns the frame for the caller to place and hands its inner layout back through `column`,
// which must not be null. The layout belongs to the frame.
QWidget *sectionFrame(const QString &name, QVBoxLayout **column)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    // The `#name` selector limits the border and background to this frame; a bare rule would also
    // apply to the widgets inside it. The name must therefore be usable as a style sheet id.
    frame->setStyleSheet(QStringLiteral("#%1{background:%3;border:1px solid %2;border-radius:16px;}")
                             .arg(name, AppColors::border.name(), AppColors::surfaceMuted.name()));
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(0, 0, 0, 8);
    (*column)->setSpacing(8);
    return frame;
}

// Closing keeps `_optionEditing` as it is, so cards that were being edited come back in the same
// mode when the section opens again.
void ProductFormModal::setOptionsOpen(bool open)
{
    _optionsOpen = open;
    redraw();
}

// Opens the section first so that the new card is really built, and marks the new group for
// editing by its index: with two groups present, the push makes the size 3 and index 2 is
// inserted. Scrolling comes last because the card exists only after `redraw()`.
void ProductFormModal::addOptionGroup()
{
    _optionsOpen = true;
    _state.options.push_back(options::newGroup());
    _optionEditing.insert(int(_state.options.size()) - 1);
    redraw();
    _scrollToBottom();
}

// A closed section is just the header in its frame; the cards are not built at all. With no groups
// the badge text is empty, which makes `sectionHeader` leave the badge out.
QWidget *ProductFormModal::_buildOptionsTab()
{
    QVBoxLayout *column = nullptr;
    QWidget *frame = sectionFrame(QStringLiteral("OptionSection"), &column);
    const int count = int(_state.options.size());
    column->addWidget(sectionHeader(QStringLiteral("OptionHeader"), MenuIcons::tuneOptions, QStringLiteral("ตัวเลือกเสริม"),
                                    count > 0 ? QStringLiteral("(%1)").arg(count) : QString(), _optionsOpen,
                                    [this] { setOptionsOpen(!_optionsOpen); }, [this] { addOptionGroup(); }));
    if (!_optionsOpen)
        return frame;
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 4);
    body->setSpacing(8);
    if (count == 0) {
        QLabel *empty = textLabel(QStringLiteral("ยังไม่มีกลุ่มตัวเลือกเสริม กด “เพิ่ม” เพื่อสร้าง เช่น เลือกเส้น, ความหวาน"), 12,
                                  QFont::Normal, AppColors::textSecondary);
        empty->setWordWrap(true);
        body->addWidget(empty);
    }
    for (int i = 0; i < count; ++i)
        body->addWidget(_buildOptionGroupCard(i));
    column->addLayout(body);
    return frame;
}

// Builds one card in either read-only or edit form. `index` must be a valid position, as it is not
// checked here. The handlers capture the index and look the group up again on each call, since the
// `group` reference could dangle once the list grows or shrinks.
QWidget *ProductFormModal::_buildOptionGroupCard(int index)
{
    const Json &group = _state.options[size_t(index)];
    // The stored flag is only one input: `inEditMode` also gets the group itself, so the flag
    // alone does not tell which form the card takes.
    const bool editing = options::inEditMode(group, _optionEditing.contains(index));
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("OptionGroupCard"));
    card->setStyleSheet(QStringLiteral("#OptionGroupCard{background:white;border:1px solid %1;border-radius:14px;}")
                            .arg(AppColors::border.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconLabel(MenuIcons::tuneOptions, 18, AppColors::textSecondary));
    if (editing) {
        auto *name = new QLineEdit(jsonText(jsonMember(group, "name")));
        name->setObjectName(QStringLiteral("OptionGroupName%1").arg(index));
        name->setPlaceholderText(QStringLiteral("ชื่อกลุ่ม เช่น ความเผ็ด, เลือกเส้น, ไข่"));
        name->setMinimumHeight(36);
        // `textEdited` fires for typing but not for text set by code. There is no redraw here,
        // because rebuilding the card on each keystroke would replace the field and lose focus and
        // cursor.
        connect(name, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { _state.options[size_t(index)]["name"] = text.toStdString(); });
        top->addWidget(name, 1);
    } else {
        auto *name = new ElidedLabel(jsonText(jsonMember(group, "name")).trimmed());
        name->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;color:%1;").arg(kSlate.name()));
        top->addWidget(name, 1);
        top->addWidget(formBadge(options::typeBadge(group), AppColors::info));
        if (options::requiredBadge(group))
            top->addWidget(formBadge(QStringLiteral("ต้องเลือก"), AppColors::error));
    }
    QAbstractButton *mode = formIconButton(editing ? MenuIcons::check : MenuIcons::edit,
                                           QStringLiteral("OptionGroupMode%1").arg(index), kSlate);
    // `editing` is the mode the card was built in, and both branches redraw, so the next button
    // captures the new mode. On leaving edit mode `closeEditing` gets to adjust the group before
    // the card is drawn read-only.
    connect(mode, &QAbstractButton::clicked, this, [this, index, editing] {
        if (editing) {
            options::closeEditing(_state.options[size_t(index)]);
            _optionEditing.remove(index);
            redraw();
        } else {
            _optionEditing.insert(index);
            redraw();
            _scrollToBottom();
        }
    });
    top->addWidget(mode);
    column->addLayout(top);

    // The read-only card ends here; everything below belongs to edit mode.
    if (!editing) {
        const QStringList chips = options::chipNames(group);
        if (!chips.isEmpty()) {
            auto *chipRow = new QHBoxLayout;
            chipRow->setSpacing(6);
            for (const QString &chip : chips)
                chipRow->addWidget(formBadge(chip, AppColors::textSecondary));
            chipRow->addStretch(1);
            column->addLayout(chipRow);
        }
        return card;
    }

    column->addWidget(textLabel(QStringLiteral("ประเภทการเลือก"), 12, QFont::DemiBold, AppColors::textSecondary));
    auto *type = new QComboBox;
    type->setObjectName(QStringLiteral("OptionGroupType%1").arg(index));
    type->addItem(QStringLiteral("เลือกได้ 1 อย่าง (เช่น ขนาด, ความเผ็ด, เลือกเส้น)"), QStringLiteral("single"));
    type->addItem(QStringLiteral("เลือกได้หลายอย่าง (เช่น ท็อปปิ้งเพิ่มเติม)"), QStringLiteral("multiple"));
    const Json &typeValue = jsonMember(group, "type");
    // A missing or null type is shown as "single", and a value other than "single" as multiple.
    // This only picks the displayed entry; the state is not written until the user chooses one.
    type->setCurrentIndex(typeValue.is_null() || jsonText(typeValue) == QLatin1String("single") ? 0 : 1);
    // `activated` reports choices by the user only, so the `setCurrentIndex` above does not write
    // to the state or cause a redraw.
    connect(type, &QComboBox::activated, this, [this, index, type](int at) {
        _state.options[size_t(index)]["type"] = type->itemData(at).toString().toStdString();
        redraw();
    });
    column->addWidget(type);
    column->addWidget(textLabel(QStringLiteral("ความจำเป็น"), 12, QFont::DemiBold, AppColors::textSecondary));
    auto *required = new QComboBox;
    required->setObjectName(QStringLiteral("OptionGroupRequired%1").arg(index));
    required->addItem(QStringLiteral("ไม่บังคับ (ลูกค้าจะเลือกหรือไม่ก็ได้)"), false);
    required->addItem(QStringLiteral("ต้องเลือก (ลูกค้าจำเป็นต้องเลือกก่อนสั่ง)"), true);
    required->setCurrentIndex(options::requiredBadge(group) ? 1 : 0);
    // Relies on the order of the entries: position 0 is optional and position 1 is required.
    // Reordering them means changing this test too.
    connect(required, &QComboBox::activated, this, [this, index](int at) {
        _state.options[size_t(index)]["required"] = at == 1;
        redraw();
    });
    column->addWidget(required);
    column->addWidget(textLabel(QStringLiteral("รายการย่อย (%1)").arg(options::choiceCount(group)), 12, QFont::DemiBold,
                                AppColors::textSecondary));
    const Json &choices = jsonMember(group, "choices");
    // Fields are named by group and choice, both counted from zero: the first choice of the third
    // group is "OptionChoice2_0".
    for (int c = 0; c < options::choiceCount(group); ++c) {
        auto *row = new QHBoxLayout;
        auto *choice = new QLineEdit(jsonText(jsonMember(choices[size_t(c)], "name")));
        choice->setObjectName(QStringLiteral("OptionChoice%1_%2").arg(index).arg(c));
        choice->setPlaceholderText(QStringLiteral("ระบุรายการ เช่น เส้นเล็ก, หวาน 50%, ไข่ดาว"));
        choice->setMinimumHeight(34);
        // Both indexes stay right for the life of this row because adding or deleting a choice
        // rebuilds the card.
        connect(choice, &QLineEdit::textEdited, this, [this, index, c](const QString &text) {
            _state.options[size_t(index)]["choices"][size_t(c)]["name"] = text.toStdString();
        });
        row->addWidget(choice, 1);
        QAbstractButton *remove = formIconButton(MenuIcons::deleteIcon, QStringLiteral("OptionChoiceDelete%1_%2").arg(index).arg(c),
                                                 AppColors::error);
        remove->setToolTip(QStringLiteral("ลบรายการนี้"));
        // A QCoro task starts at once and carries on after the returned object is dropped, so the
        // handler need not keep or await it.
        connect(remove, &QAbstractButton::clicked, this, [this, index, c] { _confirmDeleteCustomOptionChoice(index, c); });
        row->addWidget(remove);
        column->addLayout(row);
    }
    auto *actions = new QHBoxLayout;
    QPushButton *addChoice = formSmallButton(QStringLiteral("+ เพิ่มรายการย่อย"), QStringLiteral("OptionChoiceAdd%1").arg(index));
    connect(addChoice, &QPushButton::clicked, this, [this, index] {
        options::addChoice(_state.options[size_t(index)]);
        redraw();
        _scrollToBottom();
    });
    actions->addWidget(addChoice);
    actions->addStretch(1);
    QAbstractButton *removeGroup = formIconButton(MenuIcons::deleteIcon, QStringLiteral("OptionGroupDelete%1").arg(index),
                                                  AppColors::error, 34);
    removeGroup->setToolTip(QStringLiteral("ลบกลุ่มตัวเลือกนี้"));
    connect(removeGroup, &QAbstractButton::clicked, this, [this, index] { _confirmDeleteCustomOptionGroup(index); });
    actions->addWidget(removeGroup);
    column->addLayout(actions);
    return card;
}

QCoro::Task<> ProductFormModal::_confirmDeleteCustomOptionGroup(int index)
{
    // The form can be destroyed while the dialog is awaited. The guard must be the first thing
    // tested afterwards, before a member is read.
    QPointer<ProductFormModal> self(this);
    if (index < 0 || size_t(index) >= _state.options.size())
        co_return;
    // A copy, not a reference: it is compared with the entry at the same index after the answer,
    // and a group edited or moved in the meantime is left alone.
    const Json group = _state.options[size_t(index)];
    const bool yes = co_await store::confirmDialog(
        this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบกลุ่มตัวเลือก?"), QString(),
        QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบ %1 ออก?").arg(options::groupDeleteLabel(group)), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยันการลบ"), true);
    // The list may have moved while the question was open: remove the group that was asked about.
    if (!self || !yes || size_t(index) >= _state.options.size() || _state.options[size_t(index)] != group)
        co_return;
    _state.options.erase(_state.options.begin() + index);
    // Indexes above the removed group drop by one and its own index goes. With 0, 2 and 3 open,
    // deleting group 2 leaves 0 and 2, so the former group 3 stays in edit mode.
    QSet<int> shifted;
    for (int open : _optionEditing)
        if (open != index)
            shifted.insert(open > index ? open - 1 : open);
    _optionEditing = shifted;
    redraw();
}

QCoro::Task<> ProductFormModal::_confirmDeleteCustomOptionChoice(int groupIndex, int choiceIndex)
{
    QPointer<ProductFormModal> self(this);
    if (groupIndex < 0 || size_t(groupIndex) >= _state.options.size())
        co_return;
    const Json group = _state.options[size_t(groupIndex)];
    // Used only for the wording of the question. A negative index turns into a huge `size_t` and
    // fails the bound test, giving a null choice just like an index past the end.
    const Json choice = jsonMember(group, "choices").is_array() && size_t(choiceIndex) < group["choices"].size()
                            ? group["choices"][size_t(choiceIndex)]
                            : Json();
    const bool yes = co_await store::confirmDialog(
        this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบรายการ?"), QString(),
        QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบรายการ %1 ?").arg(options::choiceDeleteLabel(choice)), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยันการลบ"), true);
    // The whole group is compared, not just the choice, so `choiceIndex` still points to the
    // choice the user was asked about. Any edit to the group while the question was open cancels
    // the deletion.
    if (!self || !yes || size_t(groupIndex) >= _state.options.size() || _state.options[size_t(groupIndex)] != group)
        co_return;
    // Group positions do not change here, so `_optionEditing` needs no shift.
    options::deleteChoice(_state.options[size_t(groupIndex)], choiceIndex);
    redraw();
}

} // namespace app::catalogue
