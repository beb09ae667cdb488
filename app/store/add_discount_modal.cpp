/*
 * Builds the form for a new promotion and keeps what is entered in one draft, _draft. The
 * constructor wires the controls so that a change goes straight into the draft, and refreshPeriod,
 * refreshScope and renderProducts draw the dates, the scope and the product rows back from it.
 * Dates come from a nested modal, whose answer _pickDateTime stores. save() checks the draft,
 * passes its JSON body to the callback and closes the form with that body on success. The
 * coroutines hold a QPointer to the form across each wait, because the form can be destroyed while
 * they are suspended.
 */
#include "app/store/add_discount_modal.h"

#include "app/core/json_text.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/shell/shell_icons.h"
#include "app/store/store_admin_page.h"
#include "app/kit/scan_field.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

// Gives the style for one button of a two-way switch: dark tile with light text when on, plain
// surface with normal text when off. Both the scope switch and the product tabs use it, so callers
// must restyle the two buttons together to keep exactly one lit.
QString segmentStyle(bool on)
{
    return QStringLiteral("QPushButton{border-radius:10px;padding:8px 12px;font-weight:600;border:1px solid %1;"
                          "background:%2;color:%3;}")
        .arg(AppColors::border.name(), on ? AppColors::darkTile.name() : AppColors::surface.name(),
             on ? AppColors::textOnBrand.name() : AppColors::textPrimary.name());
}

// Makes an empty, hidden label for a message under a field. save() fills it and shows or hides it
// after each check, so a field without an error takes no room.
QLabel *errorLabel()
{
    QLabel *label = textLabel(QString(), 12, QFont::Normal, AppColors::error);
    label->hide();
    return label;
}

// The date and time picker: a calendar from 1 January 2020 to 1 January 2030 and the time of day,
// starting at the present time. Closes with {"ms": …} or nothing.
class DateTimePicker : public QWidget {
public:
    explicit DateTimePicker(const QDate &initial)
    {
        setObjectName(QStringLiteral("DiscountDatePicker"));
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(18, 18, 18, 16), 10, &body);
        _calendar = new QCalendarWidget;
        _calendar->setMinimumDate(QDate(2020, 1, 1));
        _calendar->setMaximumDate(QDate(2030, 1, 1));
        // Only the date of an earlier choice is handed in; the time field below starts from the
        // clock, whatever time was chosen before.
        _calendar->setSelectedDate(initial);
        _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(_calendar);
        _time = new QTimeEdit(QTime::currentTime());
        _time->setDisplayFormat(QStringLiteral("HH:mm"));
        layout->addWidget(_time);
        auto *row = new QHBoxLayout;
        QPushButton *cancel = pos::posButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline, 42);
        QPushButton *ok = pos::posButton(QStringLiteral("ตกลง"), pos::PosButtonKind::Dark, 42);
        row->addWidget(cancel, 1);
        row->addWidget(ok, 1);
        layout->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
        // Enter takes the same path as the confirm button, so both give the same result.
        body->setOnEnter([this] { accept(); });
    }

private:
    // Rebuilds the time from hour and minute alone, since the field shows no seconds but may still
    // carry them. Opened at 14:37:52 and left untouched, it yields 14:37:00.000. Date and time are
    // joined as local time and returned as milliseconds since the epoch, which _pickDateTime turns
    // back into a local QDateTime.
    void accept()
    {
        const QTime time(_time->time().hour(), _time->time().minute());
        ResponsiveModal::pop(this, Json{{"ms", QDateTime(_calendar->selectedDate(), time).toMSecsSinceEpoch()}});
    }
    QCalendarWidget *_calendar;
    QTimeEdit *_time;
};

} // namespace

// Takes over the callback and both product lists, then builds the widgets from top to bottom. The
// refresh functions use nearly all the pointers set here, so they are called at the end, when
// every widget exists.
AddDiscountModal::AddDiscountModal(SaveCallback saveCallback, Json products, Json masterProducts, QWidget *parent)
    : QWidget(parent), _save(std::move(saveCallback)), _products(std::move(products)), _masterProducts(std::move(masterProducts))
{
    setObjectName(QStringLiteral("AddDiscountModal"));
    pos::PosDialogBody *body = nullptr;
    auto *outer = pos::posDialogFrame(this, QMargins(20, 18, 20, 16), 10, &body);
    auto *head = new QHBoxLayout;
    head->addWidget(textLabel(QStringLiteral("สร้างโปรโมชัน"), 20, QFont::Bold, AppColors::textPrimary), 1);
    QPushButton *close = pos::posCloseButton(QStringLiteral("DiscountFormClose"));
    connect(close, &QPushButton::clicked, this, [this] { _requestClose(); });
    head->addWidget(close);
    outer->addLayout(head);

    // The fields sit in a scroll area while the heading and the save button stay outside it, so
    // both remain in view on a low window.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 6, 16);
    column->setSpacing(10);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    // Name, type, value.
    auto *row = new QHBoxLayout;
    auto *nameBox = new QVBoxLayout;
    nameBox->addWidget(fieldLabel(QStringLiteral("ชื่อโปรโมชัน")));
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("DiscountName"));
    _name->setPlaceholderText(QStringLiteral("เช่น ลดล้างสต็อก"));
    connect(_name, &QLineEdit::textChanged, this, [this](const QString &text) { _draft.name = text; });
    nameBox->addWidget(_name);
    _nameError = errorLabel();
    nameBox->addWidget(_nameError);
    row->addLayout(nameBox, 2);
    auto *typeBox = new QVBoxLayout;
    typeBox->addWidget(fieldLabel(QStringLiteral("ประเภท")));
    _type = new QComboBox;
    _type->setObjectName(QStringLiteral("DiscountType"));
    _type->addItem(QStringLiteral("%"), QStringLiteral("percentage"));
    _type->addItem(QStringLiteral("฿"), QStringLiteral("fixed"));
    // Connected after the two items are added. Adding the first item already changes the current
    // index, and a connection made earlier would write to the draft during construction. Until the
    // user changes the type, the draft's own initial value counts. What is stored is the item's
    // data, such as "fixed", and not the sign shown.
    connect(_type, &QComboBox::currentIndexChanged, this, [this] { _draft.type = _type->currentData().toString(); });
    typeBox->addWidget(_type);
    typeBox->addStretch(1);
    row->addLayout(typeBox, 1);
    auto *valueBox = new QVBoxLayout;
    valueBox->addWidget(fieldLabel(QStringLiteral("มูลค่า")));
    _value = new QLineEdit;
    _value->setObjectName(QStringLiteral("DiscountValue"));
    _value->setPlaceholderText(QStringLiteral("0"));
    _value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The text is stored as typed, without parsing. Whether it is a usable value is decided by the
    // draft's validate() at save time, so half-typed input raises no error.
    connect(_value, &QLineEdit::textChanged, this, [this](const QString &text) { _draft.valueText = text; });
    valueBox->addWidget(_value);
    _valueError = errorLabel();
    valueBox->addWidget(_valueError);
    row->addLayout(valueBox, 1);
    column->addLayout(row);

    // The period.
    auto *periodHead = new QHBoxLayout;
    periodHead->addWidget(fieldLabel(QStringLiteral("ระยะเวลา (ไม่บังคับ)")), 1);
    _clearPeriod = new QPushButton(QStringLiteral("ล้างค่า"));
    _clearPeriod->setFlat(true);
    // It drops the dates at once, without asking.
    takesNoKeyboard(_clearPeriod);
    _clearPeriod->setStyleSheet(QStringLiteral("color:%1;font-weight:600;border:none;").arg(AppColors::error.name()));
    connect(_clearPeriod, &QPushButton::clicked, this, [this] {
        _draft.start.reset();
        _draft.end.reset();
        refreshPeriod();
    });
    periodHead->addWidget(_clearPeriod);
    column->addLayout(periodHead);
    auto *dates = new QHBoxLayout;
    // Builds the start and end fields with the same code. The flag is captured by value, so each
    // button opens the picker for its own end of the period, and the pointers are kept for
    // refreshPeriod, which sets the text and style.
    for (const bool start : {true, false}) {
        auto *box = new QVBoxLayout;
        box->addWidget(fieldLabel(start ? QStringLiteral("เริ่มต้น") : QStringLiteral("สิ้นสุด")));
        auto *field = new QPushButton;
        field->setObjectName(start ? QStringLiteral("DiscountStart") : QStringLiteral("DiscountEnd"));
        connect(field, &QPushButton::clicked, this, [this, start] { _pickDateTime(start); });
        box->addWidget(field);
        (start ? _startField : _endField) = field;
        dates->addLayout(box, 1);
    }
    column->addLayout(dates);

    // Sizes.
    column->addWidget(fieldLabel(QStringLiteral("เงื่อนไขราคา")));
    auto *sizes = new QHBoxLayout;
    // Pairs each label with a pointer to the bool of the draft that it controls, so one loop
    // serves the three sizes. A further size needs a row here and a bool in DiscountDraft.
    const std::pair<const char *, bool DiscountDraft::*> flags[] = {{"ราคาปกติ", &DiscountDraft::applyNormal},
                                                                    {"ราคาพิเศษ", &DiscountDraft::applySpecial},
                                                                    {"ราคาจัมโบ้", &DiscountDraft::applyJumbo}};
    for (const auto &[label, flag] : flags) {
        auto *box = new QCheckBox(QString::fromUtf8(label));
        // Ticked before the signal is connected, so this does not write to the draft. The draft's
        // three flags must therefore start as true as well, or the form would show something other
        // than what it sends.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) { _draft.*flag = on; });
        sizes->addWidget(box);
    }
    sizes->addStretch(1);
    column->addLayout(sizes);

    // Products.
    column->addWidget(fieldLabel(QStringLiteral("สินค้าที่ร่วมรายการ")));
    auto *scopeRow = new QHBoxLayout;
    _scopeAll = new QPushButton(QStringLiteral("ทั้งร้าน"));
    _scopeSpecific = new QPushButton(QStringLiteral("เลือกเฉพาะบางเมนู"));
    _scopeSpecific->setObjectName(QStringLiteral("DiscountScopeSpecific"));
    // Changing the scope leaves the chosen product ids in the draft, so going to the whole store
    // and back shows the same ticks again.
    connect(_scopeAll, &QPushButton::clicked, this, [this] {
        _draft.scope = QStringLiteral("all");
        refreshScope();
    });
    connect(_scopeSpecific, &QPushButton::clicked, this, [this] {
        _draft.scope = QStringLiteral("specific");
        refreshScope();
    });
    scopeRow->addWidget(_scopeAll, 1);
    scopeRow->addWidget(_scopeSpecific, 1);
    column->addLayout(scopeRow);
    _allText = textLabel(QStringLiteral("โปรโมชันนี้จะถูกนำไปใช้งานกับสินค้าทุกรายการในร้านโดยอัตโนมัติ"), 13, QFont::Normal,
                         AppColors::textSecondary);
    column->addWidget(_allText);
    _specificBox = new QWidget;
    auto *specific = new QVBoxLayout(_specificBox);
    specific->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QHBoxLayout;
    _menuTab = new QPushButton(QStringLiteral("อาหารหน้าร้าน"));
    _masterTab = new QPushButton(QStringLiteral("สินค้าบาร์โค้ด"));
    connect(_menuTab, &QPushButton::clicked, this, [this] {
        _source = 0;
        renderProducts();
    });
    connect(_masterTab, &QPushButton::clicked, this, [this] {
        _source = 1;
        renderProducts();
    });
    tabs->addWidget(_menuTab, 1);
    tabs->addWidget(_masterTab, 1);
    specific->addLayout(tabs);
    auto *productSearch = new QLineEdit;
    typeScansInto(productSearch);
    productSearch->setObjectName(QStringLiteral("DiscountProductSearch"));
    productSearch->setPlaceholderText(QStringLiteral("ค้นหาชื่อสินค้า หรือ SKU..."));
    connect(productSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        _productSearch = text;
        renderProducts();
    });
    specific->addWidget(productSearch);
    _productRows = new QVBoxLayout;
    _productRows->setSpacing(4);
    specific->addLayout(_productRows);
    column->addWidget(_specificBox);
    column->addStretch(1);

    _saveButton = pos::posButton(QStringLiteral("บันทึกโปรโมชัน"), pos::PosButtonKind::Dark);
    _saveButton->setObjectName(QStringLiteral("DiscountSave"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    outer->addWidget(_saveButton);
    // Enter calls save() directly and does not pass through the button, so disabling the button is
    // not enough to stop a second save; the _saving flag does that.
    body->setOnEnter([this] { save(); });

    refreshPeriod();
    refreshScope();
    // Focus is set on the next turn of the event loop, after the constructor has returned and the
    // caller has had the chance to put the form on screen. The QPointer covers a form that is gone
    // by then.
    QTimer::singleShot(0, _name, [name = QPointer<QLineEdit>(_name)] {
        if (name)
            name->setFocus();
    });
}

// Shows both ends of the period from the draft. A set date is drawn dark and semi-bold, an unset
// one muted and normal. The clear button is visible as soon as either end is set, so it disappears
// after its own click. Call this after every change to start or end.
void AddDiscountModal::refreshPeriod()
{
    for (auto [field, value] : {std::pair{_startField, &_draft.start}, {_endField, &_draft.end}}) {
        field->setText(formatDiscountDateTime(*value));
        field->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px 12px;border-radius:10px;"
                                            "border:1px solid %1;background:white;color:%2;font-weight:%3;}")
                                 .arg(AppColors::border.name(),
                                      value->has_value() ? AppColors::textPrimary.name() : AppColors::textMuted.name(),
                                      value->has_value() ? QStringLiteral("600") : QStringLiteral("400")));
    }
    _clearPeriod->setVisible(_draft.start || _draft.end);
}

// Lights the chosen scope button and swaps the explanatory text for the product box or back. Any
// scope other than "all" counts as specific. The rows are redrawn in both cases, so they are up to
// date when the box appears.
void AddDiscountModal::refreshScope()
{
    const bool all = _draft.scope == QLatin1String("all");
    _scopeAll->setStyleSheet(segmentStyle(all));
    _scopeSpecific->setStyleSheet(segmentStyle(!all));
    _allText->setVisible(all);
    _specificBox->setVisible(!all);
    renderProducts();
}

// Rebuilds the product rows from the list of the current tab: 0 is the menu, 1 the barcode goods.
// The ticks come from the draft, so they survive a change of tab or search, and a product filtered
// out of view stays chosen. It runs from the tabs, the search and the scope buttons but not from a
// row's own signal, so no checkbox is removed while it is reporting a click.
void AddDiscountModal::renderProducts()
{
    _menuTab->setStyleSheet(segmentStyle(_source == 0));
    _masterTab->setStyleSheet(segmentStyle(_source == 1));
    clearLayout(_productRows);
    const Json &list = _source == 0 ? _products : _masterProducts;
    if (!list.is_array() || list.empty()) {
        _productRows->addWidget(textLabel(QStringLiteral("ไม่พบรายการสินค้าในหมวดหมู่นี้"), 13, QFont::Normal,
                                          AppColors::textSecondary));
        return;
    }
    const QString query = _productSearch.toLower();
    for (const Json &product : list) {
        // The conditional yields a temporary Json, a copy of the member or a null, and the const
        // reference keeps it alive to the end of the loop body. The contains() check matters
        // because operator[] on a const object requires the key to exist.
        const Json &nameValue = product.is_object() && product.contains("name") ? product["name"] : Json();
        const QString name = nameValue.is_null() ? QStringLiteral("ไม่มีชื่อ") : jsonText(nameValue);
        const QString sku = jsonText(product, "sku");
        // Case is ignored and a match in either name or SKU is enough: "col" finds a product named
        // "Cola" and one with SKU "COL-01". An empty query lets everything through.
        if (!query.isEmpty() && !name.toLower().contains(query) && !sku.toLower().contains(query))
            continue;
        const QString id = jsonText(product, "id");
        QString text = name;
        if (!sku.isEmpty())
            text += QStringLiteral("  ·  SKU: ") + sku;
        const Json &price = product.is_object() && product.contains("price") ? product["price"] : Json();
        text += QStringLiteral("  ·  ฿") + (price.is_null() ? QStringLiteral("0") : jsonText(price));
        if (!jsonText(product, "price_special").isEmpty())
            text += QStringLiteral("  S: ฿") + jsonText(product, "price_special");
        if (!jsonText(product, "price_jumbo").isEmpty())
            text += QStringLiteral("  J: ฿") + jsonText(product, "price_jumbo");
        auto *box = new QCheckBox(text);
        box->setObjectName(QStringLiteral("DiscountProduct"));
        // Restored before the signal is connected. In the other order, every redraw would call
        // toggleProduct for the ticked rows and change the choice itself.
        box->setChecked(_draft.productIds.contains(id));
        connect(box, &QCheckBox::toggled, this, [this, id] { _draft.toggleProduct(id); });
        _productRows->addWidget(box);
    }
}

// Opens the picker for the start (true) or the end (false) and stores the answer. The calendar
// opens on the date already set, or on today. Start and end are not compared here.
QCoro::Task<> AddDiscountModal::_pickDateTime(bool start)
{
    QPointer<AddDiscountModal> self(this);
    const std::optional<QDateTime> current = start ? _draft.start : _draft.end;
    const QDate initial = current ? current->date() : QDate::currentDate();
    ModalBuilder builder = [initial]() -> QWidget * { return new DateTimePicker(initial); };
    const Json picked = co_await showResponsiveModal(std::move(builder), this, 380);
    // A cancelled picker returns no object, and the old value then stays. The self check must come
    // first, since _draft belongs to the form.
    if (!self || !picked.is_object())
        co_return;
    const QDateTime value = QDateTime::fromMSecsSinceEpoch(picked["ms"].get<qint64>());
    (start ? _draft.start : _draft.end) = value;
    refreshPeriod();
}

// Runs from the button and from Enter. It sets both error texts on every attempt, so a message
// from an earlier try vanishes once its field is right, and it stops before sending if anything is
// wrong.
QCoro::Task<> AddDiscountModal::save()
{
    if (_saving)
        co_return;
    QPointer<AddDiscountModal> self(this);
    const DiscountDraft::Errors errors = _draft.validate();
    _nameError->setText(errors.name);
    _nameError->setVisible(!errors.name.isEmpty());
    _valueError->setText(errors.value);
    _valueError->setVisible(!errors.value.isEmpty());
    if (!errors.ok())
        co_return;
    _saving = true;
    _saveButton->setEnabled(false);
    // The body is fixed before the wait. The fields stay editable while the callback runs, yet the
    // form closes with exactly what was sent.
    const Json body = _draft.createBody();
    // Without a callback this counts as not saved, so the form stays open and the button is
    // enabled again below.
    const bool saved = _save ? co_await _save(body) : false;
    if (!self)
        co_return;
    if (saved) {
        // Still saving as far as a late press is concerned: the form closes with what it sent.
        ResponsiveModal::pop(this, body);
        co_return;
    }
    _saving = false;
    _saveButton->setEnabled(true);
}

// Shared by the close button and Escape. An untouched form closes at once; otherwise the user is
// asked, and a "no" leaves the form as it was.
QCoro::Task<> AddDiscountModal::_requestClose()
{
    QPointer<AddDiscountModal> self(this);
    if (!_draft.hasUnsavedChanges()) {
        ResponsiveModal::pop(this);
        co_return;
    }
    const bool discard = co_await confirmDialog(this, ShellIcons::warningAmber, QStringLiteral("ละทิ้งการสร้าง?"), QString(),
                                                QStringLiteral("ข้อมูลที่คุณกรอกไว้จะไม่ถูกบันทึก"), QStringLiteral("ทำต่อ"),
                                                QStringLiteral("ละทิ้ง"), false);
    if (self && discard)
        ResponsiveModal::pop(this);
}

void AddDiscountModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The task is started and not awaited, as an event handler cannot suspend; it carries on
        // by itself when the question is answered. Accepting the event keeps Escape from
        // travelling on to a parent widget.
        _requestClose();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app::store
