/*
 * Builds the three modal forms used when a product goes into the cart: option chips, size rows and
 * topping counters. For each one, a static show function hands a building closure to
 * showResponsiveModal, waits, and turns the JSON value the dialog was popped with into an
 * optional, empty when the user backed out. The constructors lay out the form through
 * posDialogFrame and wire the buttons and the Enter key. In the option and topping dialogs a tap
 * changes a private copy of the state first and then updates the widgets already on screen, so
 * nothing is rebuilt or moved between taps.
 */
#include "app/pos/pos_item_dialogs.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
#include "app/core/json_text.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/flow_layout.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_pricing.h"
#include "app/pos/pos_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// Eats presses on the dim layer around a dialog.
class OutsideTapGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the press before the modal handles it. Other event types return false
    // and go on as usual, so painting, keys and mouse releases on the modal still work.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter matches only when the watched object is the modal itself. The type check
        // comes first because it is cheaper than the cast.
        return event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
               qobject_cast<ResponsiveModal *>(watched);
    }
};

// Wraps a list so that it scrolls vertically once it is taller than maxHeight. The scroll area
// takes ownership of content, and the caller gives the scroll area itself a parent by adding it to
// a layout. Content must already have its layout when it is passed in: both callers create the
// column first and fill it with cards later.
QScrollArea *scrollOf(QWidget *content, int maxHeight)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is why the horizontal bar can be
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->setMaximumHeight(maxHeight);
    return scroll;
}

// Returns an empty card without a parent; the caller puts a layout on it and adds it to the list.
// The sheet selects by object name because bare declarations would also reach the labels and
// buttons inside, giving each of them the border and the rounded corners.
QWidget *groupCard(const QString &name)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("OptionGroupCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#OptionGroupCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
    card->setAccessibleName(name);
    return card;
}

// Sets the whole look of a chip for one state, so it serves both for a new chip and for a change
// of selection.
void styleChoiceChip(QPushButton *chip, bool selected)
{
    // The property records which state is drawn. showSelections compares it with the real
    // selection and skips the chips that already look right.
    chip->setProperty("selected", selected);
    // The style sheet sets the height it is applied with: it says the chip's (34, less the two border lines),
    // or the chip is squeezed to its text and its rounded corners are lost.
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " padding: 0 14px; font-size: 13px; font-weight: %4; min-height: 32px;"
                       " max-height: 32px; }")
            .arg(selected ? PosColors::ink.name() : AppColors::surface.name(),
                 selected ? AppColors::textOnBrand.name() : AppColors::textPrimary.name(),
                 selected ? PosColors::ink.name() : AppColors::border.name())
            .arg(selected ? 700 : 500));
}

// Creates a chip already drawn in its starting state. It takes focus by Tab only, so a tap leaves
// the keyboard focus where it was. The caller connects the click and gives the chip a parent
// through its layout.
QPushButton *choiceChip(const QString &name, bool selected)
{
    auto *chip = new QPushButton(name);
    chip->setObjectName(QStringLiteral("OptionChoiceChip"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFocusPolicy(Qt::TabFocus);
    chip->setFixedHeight(34);
    styleChoiceChip(chip, selected);
    return chip;
}

// Makes the round plus or minus button of a topping row; the 16 px radius is half of the 32 px
// side, which makes it a circle. The disabled colours matter for minus, which is off while the
// quantity is 0.
QPushButton *stepButton(char16_t glyph, const QString &name, bool enabled)
{
    auto *button = new QPushButton(QString(QChar(glyph)));
    button->setObjectName(name);
    button->setFont(AppFonts::icon(18));
    button->setFixedSize(32, 32);
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    // Not focused by a tap: a focused button that turns disabled hands its focus on, and the list scrolls
    // to wherever the focus went.
    button->setFocusPolicy(Qt::TabFocus);
    // The icon font is named here as well as through setFont, because a font from a style sheet
    // takes precedence over one set on the widget. Without it the glyph could be drawn from a text
    // font.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                         " padding: 0; min-height: 32px; max-height: 32px; font-family: 'Material Icons'; }"
                                         "QPushButton:disabled { background: %2; color: white; }")
                              .arg(PosColors::ink.name(), PosColors::stoneLight.name()));
    return button;
}

} // namespace

// Waits for the next pass of the event loop before looking for the modal. The timer has content as
// its context, so nothing runs if the content is destroyed before then. The guard is a child of
// content and goes away with it, and when no modal is found nothing is installed.
void keepOpenOnOutsideTap(QWidget *content)
{
    // The modal exists once the content is shown inside it.
    QTimer::singleShot(0, content, [content] {
        if (ResponsiveModal *modal = ResponsiveModal::of(content))
            modal->installEventFilter(new OutsideTapGuard(content));
    });
}

// ---- options ----

ProductOptionsDialog::ProductOptionsDialog(const Json &product, const Json &groups,
                                           const std::optional<QString> &initialNote,
                                           std::function<void(const QString &)> onError, QWidget *parent)
    : QWidget(parent), _groups(groups.is_array() ? groups : Json::array()),
      _selections(initialOptionSelections(_groups, initialNote)), _onError(std::move(onError))
{
    // The selections are computed from _groups in the initialiser list, so _groups has to stay
    // declared before _selections in the class. Groups that are not an array become an empty one,
    // and later loops and index checks rely on that.
    setObjectName(QStringLiteral("ProductOptionsDialog"));
    refuseScansWith(this, QStringLiteral("เลือกตัวเลือกสินค้าให้เสร็จ หรือกดยกเลิกก่อน แล้วจึงสแกนสินค้า"));
    // The frame hands back its body through this pointer, because the Enter action is attached
    // only at the end, once the form is laid out.
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(20, 20, 20, 18), 14, &body);
    const QString name = jsonText(product, "name");
    layout->addWidget(posDialogHeader(PosIcons::menu, name.isEmpty() ? QStringLiteral("เลือกตัวเลือก") : name,
                                      QStringLiteral("เลือกตัวเลือกเพิ่มเติมสำหรับเมนูนี้")));
    auto *list = new QWidget;
    // buildGroups adds its cards to this column, so it has to exist before that call at the end of
    // the constructor.
    _cards = new QVBoxLayout(list);
    _cards->setContentsMargins(0, 0, 4, 0);
    _cards->setSpacing(10);
    layout->addWidget(scrollOf(list, kListMaxHeight));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("OptionsCancelButton"));
    auto *ok = posButton(QStringLiteral("ยืนยัน"), PosButtonKind::Dark);
    ok->setObjectName(QStringLiteral("OptionsConfirmButton"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(ok, 1);
    layout->addLayout(buttons);
    // Popping without a value gives show a result that is not a string, which it reports as an
    // empty optional.
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    connect(ok, &QPushButton::clicked, this, &ProductOptionsDialog::confirm);
    // Enter goes through the same confirm as the button, so it cannot skip the check for required
    // groups.
    body->setOnEnter([this] { confirm(); });
    buildGroups();
}

// Hooked here and not in the constructor, because during construction the dialog is not yet inside
// a modal.
void ProductOptionsDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepOpenOnOutsideTap(this);
}

// Runs once, from the constructor, and creates one card per group, even for a group without
// choices. The index therefore stays equal to the position in _groups: with three groups of which
// the second has no choices, the chips of the third still carry 2, the value tapChoice uses to
// find the group.
void ProductOptionsDialog::buildGroups()
{
    int index = 0;
    for (const Json &group : _groups) {
        const QString groupName = jsonText(group, "name");
        // Only a JSON true marks the group as required; a number 1 or the text "true" does not.
        const bool required = jsonMember(group, "required") == Json(true);
        auto *card = groupCard(groupName);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(8);
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(posText(groupName, 14, 700, AppColors::textPrimary));
        if (required)
            titleRow->addWidget(posText(QStringLiteral("* จำเป็น"), 12, 600, PosColors::red));
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        auto *chipsHost = new QWidget;
        auto *chips = new FlowLayout(chipsHost, 6);
        // The starting state is looked up by group name and choice name, the same way
        // showSelections does it after a tap.
        const QStringList chosen = selectedChoices(_selections, groupName);
        const Json &choices = jsonMember(group, "choices");
        if (choices.is_array())
            for (const Json &choice : choices) {
                const QString choiceName = jsonText(choice, "name");
                auto *chip = choiceChip(choiceName, chosen.contains(choiceName));
                const int groupIndex = index;
                // At once and in place: the chip under the finger stays there for the next tap.
                connect(chip, &QPushButton::clicked, this,
                        [this, groupIndex, choiceName] { tapChoice(groupIndex, choiceName); });
                chips->addWidget(chip);
                // The list only refers to the buttons; the widget tree owns them. Both live as
                // long as the dialog, since chips are not removed once built.
                _chips.append({groupIndex, choiceName, chip});
            }
        column->addWidget(chipsHost);
        _cards->addWidget(card);
        ++index;
    }
    // The stretch takes up spare height, so that a few cards stay at the top instead of spreading
    // out.
    _cards->addStretch(1);
}

// Checks all chips and not just the tapped one, so any other choice that toggleOptionChoice
// switched off is redrawn too. If a tap moves the choice from one chip to another, just those two
// get a new style sheet and the rest are left alone.
void ProductOptionsDialog::showSelections()
{
    for (const Chip &chip : std::as_const(_chips)) {
        const QString groupName = jsonText(_groups[std::size_t(chip.group)], "name");
        const bool selected = selectedChoices(_selections, groupName).contains(chip.name);
        if (chip.button->property("selected").toBool() != selected)
            styleChoiceChip(chip.button, selected);
    }
}

// Changes the selection first and redraws afterwards, since showSelections reads only _selections.
// The method is public, so the index is checked here: with two groups, 0 and 1 are accepted, while
// -1 and 2 do nothing.
void ProductOptionsDialog::tapChoice(int groupIndex, const QString &choice)
{
    if (groupIndex < 0 || groupIndex >= int(_groups.size()))
        return;
    toggleOptionChoice(_selections, _groups[std::size_t(groupIndex)], choice);
    showSelections();
}

// Closes the dialog only when no required group lacks a choice. Otherwise the first such group is
// named through _onError, if a handler was given, and the dialog stays open with its selections
// intact.
void ProductOptionsDialog::confirm()
{
    if (const std::optional<QString> missing = firstMissingRequiredGroup(_groups, _selections)) {
        if (_onError)
            _onError(QStringLiteral("กรุณาเลือก ") + *missing);
        return;
    }
    // A note without text is still a JSON string, so show can tell a confirmed dialog with nothing
    // chosen from a cancelled one.
    ResponsiveModal::pop(this, Json(buildOptionNote(_groups, _selections).toStdString()));
}

// The arguments are taken by value because the coroutine is suspended while the dialog is open,
// and references to the caller's temporaries could dangle by then. An empty optional means
// cancelled or dismissed; an empty string means confirmed with an empty note.
QCoro::Task<std::optional<QString>> ProductOptionsDialog::show(QWidget *context, Json product, Json groups,
                                                               std::optional<QString> initialNote,
                                                               std::function<void(const QString &)> onError)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [product, groups, initialNote, onError] {
        return new ProductOptionsDialog(product, groups, initialNote, onError);
    };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    if (!result.is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(result.get<std::string>());
}

// ---- size ----

VariantModal::VariantModal(const Json &product, const std::function<Json(const Json &, const QString &)> &price,
                           const Money &money, QWidget *parent)
    : QWidget(parent)
{
    // The price and money callbacks are used only while the rows are built, so they are not
    // stored. Prices therefore stay as they were when the dialog opened.
    setObjectName(QStringLiteral("VariantModal"));
    refuseScansWith(this, QStringLiteral("เลือกขนาดสินค้าให้เสร็จ หรือปิดหน้าต่างก่อน แล้วจึงสแกนสินค้า"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(20, 20, 20, 18), 10, &body);
    const QString name = jsonText(product, "name");
    layout->addWidget(posDialogHeader(PosIcons::menu, QStringLiteral("เลือกขนาด"),
                                      name.isEmpty() ? QStringLiteral("เลือกขนาดที่ต้องการ") : name));
    // One entry per row. The key is what the dialog returns and what is passed to the price
    // callback; a badge of 0 means the row has no icon.
    struct Size {
        QString key;
        QString label;
        char16_t badge;
        QColor badgeColour;
    };
    // The normal size is listed whatever its price. Special and jumbo are added only when their
    // own price is a number above zero, so a missing, null or 0 price_special leaves that row out.
    QList<Size> sizes{{QStringLiteral("normal"), QStringLiteral("ธรรมดา"), 0, {}}};
    if (isValidPrice(jsonMember(product, "price_special")))
        sizes.append({QStringLiteral("special"), QStringLiteral("พิเศษ"), PosIcons::star, PosColors::amber});
    if (isValidPrice(jsonMember(product, "price_jumbo")))
        sizes.append({QStringLiteral("jumbo"), QStringLiteral("จัมโบ้"), PosIcons::fire, PosColors::red});
    QPushButton *first = nullptr;
    for (const Size &size : sizes) {
        // Without a callback the object is empty, and the reads below fall back to 0. The keys
        // original, final and discount are the ones PriceBreakdown::toJson writes.
        const Json info = price ? price(product, size.key) : Json::object();
        const double discount = jsonNumberOr(jsonMember(info, "discount"), 0);
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("VariantRow_") + size.key);
        row->setCursor(Qt::PointingHandCursor);
        // The height goes in the style too: a style's min-height replaces a fixed height when it is applied.
        row->setFixedHeight(58);
        // The 56 px of content height and the two 1 px border lines add up to the fixed 58.
        row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                                          " text-align: left; padding: 0; min-height: 56px; max-height: 56px; }"
                                          "QPushButton:focus, QPushButton:hover { border: 1.5px solid %3; }")
                               .arg(AppColors::surface.name(), AppColors::border.name(), PosColors::ink.name()));
        // The row is a button with a layout of labels inside it instead of a text of its own,
        // because it shows several texts in different styles.
        auto *content = new QHBoxLayout(row);
        content->setContentsMargins(16, 0, 16, 0);
        content->setSpacing(8);
        auto *label = posText(size.label, 15, 700, AppColors::textPrimary);
        // Lets the press fall through to the button underneath. Each label in the row needs this,
        // or a tap on its words would not reach the button directly.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(label);
        if (size.badge) {
            auto *badge = new QLabel(QString(QChar(size.badge)));
            badge->setFont(AppFonts::icon(14));
            badge->setAlignment(Qt::AlignCenter);
            badge->setFixedSize(22, 22);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 11px;").arg(size.badgeColour.name()));
            content->addWidget(badge);
        }
        // The tag and the struck-out price appear only for a positive discount. With original 60,
        // final 50 and discount 10, the row shows a tag for 10, a crossed-out 60 and a red 50;
        // with discount 0 it shows just the final price in the normal text colour.
        if (discount > 0) {
            auto *tag = posText(QStringLiteral("ลด ") + money(discount), 11, 700, Qt::white);
            tag->setObjectName(QStringLiteral("VariantDiscountTag"));
            tag->setAttribute(Qt::WA_TransparentForMouseEvents);
            // One declaration list: a selector block added after posText's bare declarations made the whole
            // sheet unreadable, and the white words stood on no red at all.
            tag->setStyleSheet(QStringLiteral("color: white; font-size: 11px; font-weight: 700; background: %1;"
                                              " border-radius: 8px; padding: 1px 7px;")
                                   .arg(PosColors::red.name()));
            content->addWidget(tag, 0, Qt::AlignVCenter);
        }
        content->addStretch(1);
        auto *prices = new QVBoxLayout;
        prices->setSpacing(0);
        if (discount > 0) {
            auto *original = posText(money(jsonNumberOr(jsonMember(info, "original"), 0)), 12, 500, AppColors::textMuted);
            original->setObjectName(QStringLiteral("VariantOriginalPrice"));
            // The strike-out is set on a copy of the label's own font, which keeps its other
            // properties.
            QFont font = original->font();
            font.setStrikeOut(true);
            original->setFont(font);
            original->setAttribute(Qt::WA_TransparentForMouseEvents);
            prices->addWidget(original, 0, Qt::AlignRight);
        }
        auto *finalPrice = posText(money(jsonNumberOr(jsonMember(info, "final"), 0)), 16, 800,
                              discount > 0 ? PosColors::red : AppColors::textPrimary);
        finalPrice->setObjectName(QStringLiteral("VariantFinalPrice"));
        finalPrice->setAttribute(Qt::WA_TransparentForMouseEvents);
        prices->addWidget(finalPrice, 0, Qt::AlignRight);
        content->addLayout(prices);
        // The click handler needs its own copy, since the list of sizes is gone once the
        // constructor returns.
        const QString key = size.key;
        connect(row, &QPushButton::clicked, this, [this, key] { ResponsiveModal::pop(this, Json(key.toStdString())); });
        if (!first)
            first = row;
        layout->addWidget(row);
    }
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("VariantCancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    layout->addSpacing(4);
    layout->addWidget(cancel);
    // Focus is set on the next pass of the event loop, after the constructor has finished, and
    // only if the row still exists. The first row is the normal size, so Enter right after opening
    // picks that one.
    if (first)
        QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    // Enter clicks whichever button has the focus inside the dialog. That can be a size row or the
    // cancel button, so tabbing to cancel and pressing Enter closes without a size.
    body->setOnEnter([this] {
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            focused->click();
    });
}

// Completes with "normal", "special" or "jumbo", the same keys the pricing functions take as size.
// Cancelling gives an empty optional, since the popped result is then not a string.
QCoro::Task<std::optional<QString>> VariantModal::show(QWidget *context, Json product,
                                                       std::function<Json(const Json &, const QString &)> price,
                                                       Money money)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [product, price, money] { return new VariantModal(product, price, money); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    if (!result.is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(result.get<std::string>());
}

// ---- toppings ----

ToppingsDialog::ToppingsDialog(const Json &toppingOptions, const Json &working, const Money &money, QWidget *parent)
    : QWidget(parent), _options(toppingOptions.is_array() ? toppingOptions : Json::array()),
      _working(working.is_array() ? working : Json::array()), _money(money)
{
    // _working is the dialog's own copy of the line's toppings, so the caller's list stays
    // unchanged until show returns a saved result. A value that is not an array starts as an empty
    // list.
    setObjectName(QStringLiteral("ToppingsDialog"));
    refuseScansWith(this, QStringLiteral("เลือกท็อปปิ้งให้เสร็จ หรือปิดหน้าต่างก่อน แล้วจึงสแกนสินค้า"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(20, 20, 20, 18), 14, &body);
    layout->addWidget(posDialogHeader(PosIcons::addCircle, QStringLiteral("จัดการท็อปปิ้งเสริม"),
                                      QStringLiteral("เพิ่มหรือลดท็อปปิ้งที่ต้องการ"), PosColors::orange));
    if (_options.empty()) {
        auto *none = posText(QStringLiteral("ไม่มีตัวเลือกท็อปปิ้งในขณะนี้"), 14, 500, AppColors::textMuted);
        none->setObjectName(QStringLiteral("ToppingsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(80);
        layout->addWidget(none);
        // A null _cards marks the form without a list. buildRows uses the pointer without checking
        // it, so the call at the end of the constructor is made only when the column exists.
        _cards = nullptr;
    } else {
        auto *list = new QWidget;
        _cards = new QVBoxLayout(list);
        _cards->setContentsMargins(0, 0, 4, 0);
        _cards->setSpacing(10);
        layout->addWidget(scrollOf(list, 420));
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("ToppingsCancelButton"));
    auto *save = posButton(QStringLiteral("บันทึก"), PosButtonKind::Dark);
    save->setObjectName(QStringLiteral("ToppingsSaveButton"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(save, 1);
    layout->addLayout(buttons);
    // Cancel pops a plain false, which is not an object, so show treats it the same as a
    // dismissal.
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(false)); });
    // Shared by the save button and Enter. _working is read when the action runs, not when the
    // closure is made, so the result includes every tap up to that moment.
    auto apply = [this] { ResponsiveModal::pop(this, Json{{"saved", true}, {"toppings", _working}}); };
    connect(save, &QPushButton::clicked, this, apply);
    body->setOnEnter(apply);
    if (_cards)
        buildRows();
}

// Both this and minus change _working first and then redraw, because the counters are computed
// from _working and have no count of their own.
void ToppingsDialog::plus(const Json &choice, const QString &groupName)
{
    addTopping(_working, choice, groupName);
    showQuantities();
}

void ToppingsDialog::minus(const Json &choice)
{
    removeTopping(_working, choice);
    showQuantities();
}

// Runs once, from the constructor. A group without choices gets no card here, unlike in the
// options dialog, because it would have no rows to count.
void ToppingsDialog::buildRows()
{
    for (const Json &group : _options) {
        const Json &choices = jsonMember(group, "choices");
        if (!choices.is_array() || choices.empty())
            continue;
        const QString groupName = jsonText(group, "name");
        auto *card = groupCard(groupName);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(8);
        column->addWidget(posText(groupName, 14, 700, AppColors::textPrimary));
        for (const Json &choice : choices) {
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(posText(jsonText(choice, "name"), 14, 600, AppColors::textPrimary));
            const double price = jsonNumberOr(jsonMember(choice, "price"), 0);
            // The sign is written separately and the amount passed to _money is not negative: a
            // price of -5 gives "- " and the text for 5, while 0 and above get "+ ".
            const QString priceText = price < 0 ? QStringLiteral("- ") + _money(-price) : QStringLiteral("+ ") + _money(price);
            texts->addWidget(posText(priceText, 12, 500, PosColors::orangeDeep));
            row->addLayout(texts, 1);
            // The button starts disabled and the counter blank; showQuantities fills in both at
            // the end, once all rows are registered.
            auto *minusButton = stepButton(PosIcons::remove, QStringLiteral("ToppingMinus"), false);
            auto *count = posText(QString(), 15, 800, AppColors::textPrimary);
            count->setObjectName(QStringLiteral("ToppingQuantity"));
            count->setAlignment(Qt::AlignCenter);
            count->setFixedWidth(28);
            auto *plusButton = stepButton(PosIcons::add, QStringLiteral("ToppingPlus"), true);
            // At once and in place: the row under the finger stays there, and so does the list, for the next tap.
            connect(minusButton, &QPushButton::clicked, this, [this, choice] { minus(choice); });
            connect(plusButton, &QPushButton::clicked, this, [this, choice, groupName] { plus(choice, groupName); });
            row->addWidget(minusButton);
            row->addWidget(count);
            row->addWidget(plusButton);
            column->addLayout(row);
            _rows.append({choice, minusButton, count});
        }
        _cards->addWidget(card);
    }
    _cards->addStretch(1);
    showQuantities();
}

// Recounts each row from _working, so rows that count as the same topping stay in step. Minus is
// enabled from 1 upwards: going from 1 to 0 turns it off, and the next plus turns it on again.
void ToppingsDialog::showQuantities()
{
    for (const Row &row : std::as_const(_rows)) {
        const int quantity = toppingQuantity(_working, row.choice);
        row.count->setText(QString::number(quantity));
        row.minus->setEnabled(quantity >= 1);
    }
}

// Tells an unchanged line from an emptied one: cancelling gives an empty optional, while saving
// after removing all toppings gives an empty array.
QCoro::Task<std::optional<Json>> ToppingsDialog::show(QWidget *context, Json toppingOptions, Json working, Money money)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [toppingOptions, working, money] { return new ToppingsDialog(toppingOptions, working, money); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    // The object check comes first, because cancel sends false and a dismissal may carry no value
    // at all.
    if (!result.is_object() || jsonMember(result, "saved") != Json(true))
        co_return std::nullopt;
    co_return result["toppings"];
}

} // namespace app::pos
