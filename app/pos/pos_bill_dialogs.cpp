/*
 * Builds the sales screen's confirm, held-bill and table dialogs and turns what the cashier
 * pressed into a typed answer. A static show() captures its arguments in a factory, hands that to
 * showResponsiveModal and awaits the Json the dialog was closed with. The constructor lays the
 * widgets out in a common frame and ties the answering buttons and the Enter key to
 * ResponsiveModal::pop. show() then checks the type of the value, a bool, an integer or an object,
 * and reads anything else as no answer. Deleting a held bill is the one action that awaits outside
 * work while its dialog stays open.
 */
#include "app/pos/pos_bill_dialogs.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/pos/walk_in_drafts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

const QColor kRosePale = PosColors::rosePale;

// Starts from posButton and then replaces the style sheet, so the colours come from the arguments
// and not from the Dark kind. Style sheet heights leave out the border: for a height of 46 the
// sheet asks for 44, and the 1-pixel lines above and below bring it back to 46.
QPushButton *filledButton(const QString &text, const QColor &background, const QColor &colour, int height = 46)
{
    auto *button = posButton(text, PosButtonKind::Dark, height);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 14px;"
                                         " padding: 0 14px; font-size: 15px; font-weight: 600; min-height: %4px; max-height: %4px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(background.name(), colour.name(), background.darker(115).name())
                              .arg(height - 2)); // the border's two lines
    return button;
}

// An icon on a tile of its own colours.
QLabel *iconTile(char16_t icon, const QColor &tile, const QColor &colour, int size = 44)
{
    auto *glyph = new QLabel(QString(QChar(icon)));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setFixedSize(size, size);
    // The glyph takes half of the tile and the corner radius a third, in whole pixels: a tile of
    // 40 gets a glyph of size 20 and a radius of 13.
    glyph->setFont(AppFonts::icon(size / 2));
    glyph->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                             .arg(tile.name(), colour.name())
                             .arg(size / 3));
    return glyph;
}

// Widgets side by side in a row of a fixed height. A button's style sheet resets its minimum height, so
// without the row a short dialog would squeeze it.
QWidget *fixedRow(std::initializer_list<QWidget *> widgets, int height = 46, int spacing = 10)
{
    auto *row = new QWidget;
    row->setFixedHeight(height);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Equal stretch factors share the width evenly as far as the minimum sizes allow. Adding a
    // widget to the layout also makes the row its parent, so the row owns it.
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1);
    return row;
}

// A text of at most two lines in `width`, cut with an ellipsis.
QString twoLines(const QLabel *label, const QString &text, int width)
{
    // Elision measures one straight line, so two lines are treated as a single line of double
    // width. Four average characters come off for the space that word wrapping leaves at the end
    // of the first line. With a width of 316 and an average character of 8, the text may run to
    // 632 - 32 = 600 pixels.
    const QFontMetrics metrics(label->font());
    return metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
}

// Puts a finished list into a vertical scroll area that is at least as tall as its content, up to
// `maxHeight`. Fill the list before the call, because its size hint is read once, here. The scroll
// area takes ownership of the widget.
QScrollArea *listArea(QWidget *content, int maxHeight)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An opaque ground: a transparent viewport shows black where nothing paints.
    scroll->viewport()->setStyleSheet(QStringLiteral("background: white;"));
    // The style rule names this object so that the white ground does not cascade to the cards,
    // rows and labels inside the list.
    content->setObjectName(QStringLiteral("PosDialogList"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#PosDialogList { background: white; }"));
    scroll->setWidget(content);
    scroll->setMaximumHeight(maxHeight);
    // A hint of 200 gives a minimum height of 202, so nothing has to scroll. A hint of 600 with a
    // maximum of 400 gives 400 for both limits, and the rest scrolls.
    const int wanted = content->sizeHint().height() + 2;
    scroll->setMinimumHeight(qMin(wanted, maxHeight));
    return scroll;
}

} // namespace

// ---- PosConfirmDialog ----

PosConfirmDialog::PosConfirmDialog(const PosConfirmSpec &spec, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PosConfirmDialog"));
    // posDialogFrame hands the body back through its last argument. The body is used without a
    // null check further down, so the frame has to come first.
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 20), 16, &body);
    layout->addWidget(posDialogHeader(spec.icon, spec.title, spec.subtitle, kRosePale, PosColors::rose));
    // The label is made empty first because twoLines measures with the label's own font. The width
    // passed is the dialog's 360 less the side margins of 22 each, which leaves 316; a change of
    // the frame's margins has to be carried over to the 44.
    auto *text = posText(QString(), 15, 400, AppColors::textPrimary);
    text->setObjectName(QStringLiteral("PosConfirmText"));
    text->setWordWrap(true);
    text->setText(twoLines(text, spec.text, kMaxWidth - 44));
    layout->addWidget(text);

    QPushButton *refuse = spec.plainRefuse ? posButton(spec.refuse, PosButtonKind::Outline)
                                           : filledButton(spec.refuse, PosColors::greyPale, AppColors::textPrimary);
    refuse->setObjectName(QStringLiteral("PosConfirmRefuseButton"));
    auto *confirm = filledButton(spec.confirm, PosColors::rose, Qt::white);
    confirm->setObjectName(QStringLiteral("PosConfirmButton"));
    layout->addWidget(fixedRow({refuse, confirm}));
    connect(refuse, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(false)); });
    // One closure serves both the button and the Enter key, so the two cannot come to give
    // different answers.
    auto yes = [this] { ResponsiveModal::pop(this, Json(true)); };
    connect(confirm, &QPushButton::clicked, this, yes);
    body->setOnEnter(yes);
    // Focus given to the dialog goes to the body instead of a button, so that Enter reaches the
    // body's handler and confirms. The focus policy on the next line is what lets the body take
    // focus.
    setFocusProxy(body);
    body->setFocusPolicy(Qt::StrongFocus);
}

// Gives true only when the dialog was closed with the value true; the refuse button's false and a
// close without a value both compare unequal. `spec` is taken by value because the coroutine is
// suspended while the dialog is open, and a reference to the caller's copy might not last that
// long.
QCoro::Task<bool> PosConfirmDialog::show(QWidget *context, PosConfirmSpec spec)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [spec] { return new PosConfirmDialog(spec); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    co_return result == Json(true);
}

// ---- HeldBillChoiceDialog ----

HeldBillChoiceDialog::HeldBillChoiceDialog(int billCount, const QString &label, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HeldBillChoiceDialog"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 20), 14, &body);
    layout->addWidget(posDialogHeader(PosIcons::pause, QStringLiteral("จัดการบิลพักค้าง"), QString(),
                                      PosColors::amberPale, PosColors::amber));
    // A single bill is named by its label. With several bills the label is not used and the count
    // is shown instead, so a count of 3 reads the same whatever `label` holds.
    const QString question =
        billCount == 1 ? QStringLiteral("มีบิลพักค้างอยู่ 1 บิล (\"") + label +
                             QStringLiteral("\") และตะกร้าปัจจุบันมีสินค้าอยู่ คุณต้องการ:")
                       : QStringLiteral("มีบิลพักค้างอยู่ ") + QString::number(billCount) +
                             QStringLiteral(" บิล และตะกร้าปัจจุบันมีสินค้าอยู่ คุณต้องการ:");
    auto *text = posText(question, 15, 400, AppColors::textPrimary);
    text->setObjectName(QStringLiteral("HeldBillChoiceText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *hold = posButton(QStringLiteral("พักบิลใหม่"), PosButtonKind::Dark);
    hold->setObjectName(QStringLiteral("HeldBillHoldNewButton"));
    auto *recall = posButton(billCount == 1 ? QStringLiteral("เรียกคืน (รวมสินค้า)")
                                            : QStringLiteral("เรียกคืนบิลอื่น (รวมสินค้า)"),
                             PosButtonKind::Blue);
    recall->setObjectName(QStringLiteral("HeldBillRecallButton"));
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("HeldBillCancelButton"));
    layout->addWidget(fixedRow({hold}));
    layout->addWidget(fixedRow({recall}));
    layout->addWidget(fixedRow({cancel}));
    // The numbers 1 and 2 are what the caller of show() receives, so they must change together
    // with it. Cancelling pops without a value, which show() turns into nothing.
    connect(hold, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(1)); });
    connect(recall, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(2)); });
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Enter gives the same answer as the first button, which also holds the focus, so a stray key
    // press does not merge a held bill into the cart.
    body->setOnEnter([this] { ResponsiveModal::pop(this, Json(1)); });
    setFocusProxy(hold);
}

// An integer counts as an answer and is passed on as it is; a close without a value gives nothing.
// Which integers can occur is settled by the buttons in the constructor.
QCoro::Task<std::optional<int>> HeldBillChoiceDialog::show(QWidget *context, int billCount, QString label)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [billCount, label] { return new HeldBillChoiceDialog(billCount, label); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    if (!result.is_number_integer())
        co_return std::nullopt;
    co_return result.get<int>();
}

// ---- PausedBillListDialog ----

QString PausedBillListDialog::billLine(const Json &bill)
{
    // The stamp is shown in the device's local time: 03:15 UTC reads 10:15 where the clock is
    // seven hours ahead. Text that does not parse as an ISO date is shown unchanged, and a null
    // `created_at` leaves the time empty.
    const Json &created = jsonMember(bill, "created_at");
    QString time;
    if (!created.is_null()) {
        time = jsonText(created);
        const QDateTime when = QDateTime::fromString(time, Qt::ISODateWithMs);
        if (when.isValid())
            time = when.toLocalTime().toString(QStringLiteral("HH:mm"));
    }
    return QStringLiteral("เวลา ") + time + QStringLiteral(" · ยอด ") +
           CurrencyHelper::format(jsonNumberOr(jsonMember(bill, "total_price"), 0));
}

// Builds one card for each bill in the order given; nothing is sorted here. `merge` changes the
// wording of the title and of the choose buttons, while what happens to the chosen bill is left to
// the caller of show().
PausedBillListDialog::PausedBillListDialog(const Json &bills, bool merge, DeleteHandler onDelete, QWidget *parent)
    : QWidget(parent), _onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("PausedBillListDialog"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 20), 14, &body);
    layout->addWidget(posDialogHeader(PosIcons::receiptLong,
                                      merge ? QStringLiteral("เลือกบิลที่ต้องการรวมสินค้า")
                                            : QStringLiteral("เรียกคืนบิลที่พักไว้"),
                                      QString()));

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    QPushButton *firstChoice = nullptr;
    int index = 0;
    // Anything but an array gives an empty list. The conditional makes a temporary copy that lives
    // only as long as the loop, so the closures below must capture `bill` by value.
    for (const Json &bill : bills.is_array() ? bills : Json::array()) {
        auto *card = new QWidget;
        card->setObjectName(QStringLiteral("PausedBillCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#PausedBillCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 10, 10);
        row->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(posText(heldBillLabel(bill), 15, 700, AppColors::textPrimary));
        texts->addWidget(posText(billLine(bill), 13, 400, AppColors::textSecondary));
        row->addLayout(texts, 1);
        auto *remove = new QPushButton(QString(QChar(PosIcons::deleteOutline)));
        remove->setObjectName(QStringLiteral("PausedBillDeleteButton%1").arg(index));
        takesNoKeyboard(remove);
        remove->setFont(AppFonts::icon(20));
        remove->setFixedSize(38, 38);
        remove->setCursor(Qt::PointingHandCursor);
        // The sheet repeats the 38-pixel height and names the icon font, because rules set on the
        // widget itself win over those of a parent's sheet.
        remove->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 0;"
                                             " min-height: 38px; max-height: 38px; font-family: 'Material Icons'; }")
                                  .arg(PosColors::red.name()));
        auto *choose = posButton(merge ? QStringLiteral("เลือก") : QStringLiteral("เรียกคืน"), PosButtonKind::Dark, 38);
        choose->setObjectName(QStringLiteral("PausedBillChooseButton%1").arg(index));
        row->addWidget(remove);
        row->addWidget(choose);
        card->setMinimumHeight(64);
        column->addWidget(card);
        connect(choose, &QPushButton::clicked, this, [this, bill] { ResponsiveModal::pop(this, bill); });
        // The returned task is dropped on purpose of the design: a QCoro task starts at once and
        // runs on by itself, so the click handler returns while the deletion is still under way.
        connect(remove, &QPushButton::clicked, this, [this, bill] { askDelete(bill); });
        if (!firstChoice)
            firstChoice = choose;
        ++index;
    }
    column->addStretch(1);
    layout->addWidget(listArea(list, kListHeight));

    auto *close = posButton(QStringLiteral("ปิด"), PosButtonKind::Outline);
    close->setObjectName(QStringLiteral("PausedBillCloseButton"));
    layout->addWidget(fixedRow({close}));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Enter clicks the first card's button and so takes the same path as a tap. With no bills
    // there is neither a focus proxy nor an Enter handler, and the close button remains.
    if (firstChoice) {
        setFocusProxy(firstChoice);
        body->setOnEnter([firstChoice] { firstChoice->click(); });
    }
}

// Runs the handler for one bill and closes the dialog when it reports success. A click during a
// running deletion, or in a dialog built without a handler, does nothing. The bill is taken by
// value because the coroutine goes on after the click that started it.
QCoro::Task<> PausedBillListDialog::askDelete(Json bill)
{
    if (_deleting || !_onDelete)
        co_return;
    // The dialog can be destroyed while the handler is awaited. The guarded pointer is null then,
    // so no member may be touched after the await before it has been checked.
    QPointer<PausedBillListDialog> self(this);
    _deleting = true;
    bool deleted = false;
    try {
        deleted = co_await _onDelete(bill);
    } catch (...) {
        // A handler that throws counts as not deleted: the list stays open, and resetting
        // `_deleting` below lets the cashier try again. The task is awaited by nobody, so an
        // exception let through here would not reach a caller.
        deleted = false;
    }
    if (!self)
        co_return;
    _deleting = false;
    // Closes without a value, so show() returns nothing after a deletion, just as after the close
    // button. The cards are not rebuilt, so leaving the list open would still offer the deleted
    // bill.
    if (deleted)
        ResponsiveModal::pop(this);
}

// An object, which is the chosen bill, is the only answer. The factory holds its own copies of the
// bills and the handler, since it is moved into the modal call.
QCoro::Task<std::optional<Json>> PausedBillListDialog::show(QWidget *context, Json bills, bool merge, DeleteHandler onDelete)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [bills, merge, onDelete] { return new PausedBillListDialog(bills, merge, onDelete); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    if (!result.is_object())
        co_return std::nullopt;
    co_return result;
}

// ---- TableActionDialog ----

TableActionDialog::TableActionDialog(const QString &action, const Json &candidates, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableActionDialog"));
    // Any action other than "merge" is presented as a move to a free table.
    const bool merge = action == QLatin1String("merge");
    const char16_t icon = merge ? PosIcons::callMerge : PosIcons::table;
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(20, 20, 20, 18), 14, &body);
    layout->addWidget(posDialogHeader(icon, merge ? QStringLiteral("เลือกโต๊ะที่จะรวม") : QStringLiteral("เลือกโต๊ะปลายทาง"),
                                      merge ? QStringLiteral("แตะเลือกโต๊ะที่ต้องการรวมรายการ")
                                            : QStringLiteral("แตะเลือกโต๊ะว่างที่ต้องการย้ายไป")));

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    QPushButton *first = nullptr;
    int index = 0;
    for (const Json &table : candidates.is_array() ? candidates : Json::array()) {
        const Json &label = jsonMember(table, "label");
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("TableActionRow%1").arg(index++));
        row->setCursor(Qt::PointingHandCursor);
        // A push button keeps its own height by default. The expanding policy and the sheet's zero
        // minimum let it fill the 62-pixel row that fixedRow makes below, so both lines of text
        // fit.
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 14px; min-height: 0; }"
                                          "QPushButton:pressed, QPushButton:focus { border-color: %3; }")
                               .arg(AppColors::surfaceMuted.name(), AppColors::border.name(), PosColors::ink.name()));
        auto *inner = new QHBoxLayout(row);
        inner->setContentsMargins(10, 8, 12, 8);
        inner->setSpacing(10);
        QLabel *tile = iconTile(icon, PosColors::greyPale, PosColors::ink, 40);
        // The row is a button with labels laid over it. The tile, both texts and the arrow let
        // mouse events through, so a tap on them still presses the button; a label added here
        // needs the same attribute.
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = posText(tableTitle(label.is_null() ? QString() : jsonText(label)), 15, 700,
                              AppColors::textPrimary);
        auto *line = posText(merge ? QStringLiteral("รวมรายการเข้ากับโต๊ะนี้") : QStringLiteral("โต๊ะว่าง"), 12, 400,
                             AppColors::textSecondary);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(line);
        inner->addLayout(texts, 1);
        auto *arrow = new QLabel(QString(QChar(PosIcons::arrowForward)));
        arrow->setFont(AppFonts::icon(20));
        arrow->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::textSecondary.name()));
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(arrow);
        column->addWidget(fixedRow({row}, 62));
        // The whole candidate is captured by value and handed back as it came, so the caller gets
        // all of its fields and not just the label shown.
        connect(row, &QPushButton::clicked, this, [this, table] { ResponsiveModal::pop(this, table); });
        if (!first)
            first = row;
    }
    column->addStretch(1);
    layout->addWidget(listArea(list, kListHeight));

    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("TableActionCancelButton"));
    layout->addWidget(fixedRow({cancel}));
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Enter chooses the first table through the same click; without candidates just the cancel
    // button is left.
    if (first) {
        setFocusProxy(first);
        body->setOnEnter([first] { first->click(); });
    }
}

// Returns the chosen table object, or nothing when the dialog was cancelled or closed without a
// value.
QCoro::Task<std::optional<Json>> TableActionDialog::show(QWidget *context, QString action, Json candidates)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [action, candidates] { return new TableActionDialog(action, candidates); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    if (!result.is_object())
        co_return std::nullopt;
    co_return result;
}

} // namespace app::pos
