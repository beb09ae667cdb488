/*
 * Builds one cart line as a finished row: the constructor reads the JSON item, works out flags and
 * texts, and lays out an optional tick box, the picture, the name with its chips, and the amount
 * with the quantity. The content is not updated afterwards, so a change of cart or selection needs
 * a new row. Taps leave through callbacks copied from the inputs, either by way of a chip or by
 * the row itself in selection mode. Painting uses just the stored flags and inputs.
 */
#include "app/pos/cart_item_row.h"

#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/text_cut.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/flow_layout.h"
#include "app/pos/cart_item.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_view_values.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

#include <cmath>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

// The label is rich text because the icon needs a font of its own within the line. An icon of 0
// adds no glyph, and an empty text with an icon gives an icon-only chip, as the topping edit chip
// does.
PosChip::PosChip(const QString &text, const QColor &colour, const QColor &background, char16_t icon, QWidget *parent)
    : QLabel(parent)
{
    const QString glyph = icon ? QStringLiteral("<span style=\"font-family:'Material Icons'; font-size:12px;\">%1</span> ")
                                     .arg(QString(QChar(icon)))
                               : QString();
    setTextFormat(Qt::RichText);
    // The text joins markup here, so it has to be escaped: a note with angle brackets or an
    // ampersand then shows them as typed instead of being read as formatting.
    setText(glyph + text.toHtmlEscaped());
    // The bare text is kept beside the markup, because text() would return the glyph's span and
    // the escaped characters. chipTexts reads this property.
    setProperty("chipText", text);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 1px 7px;"
                                 " font-size: 11px; font-weight: 600; }")
                      .arg(colour.name(), background.name()));
    setMaximumWidth(260);
}

// Giving a chip an action is what makes it tappable; without one its releases go on to the base
// label.
void PosChip::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(Qt::PointingHandCursor);
}

// A tap counts when the left button is released inside the chip, so sliding off before letting go
// cancels it. The event is accepted before the action runs and no member is used after it, because
// the action may change the cart and have this row replaced.
void PosChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        _onTap();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

namespace {
// A struck-through, greyed variant of a chip for cancelled lines.
void strike(QLabel *label)
{
    QFont font = label->font();
    font.setStrikeOut(true);
    label->setFont(font);
}
} // namespace

// Reads what it needs from the item first, then builds from left to right. `_cancelled` has to be
// set before buildLeading is called, which picks its icon colour from it.
CartItemRow::CartItemRow(const CartRowInputs &inputs, QWidget *parent) : QWidget(parent), _inputs(inputs)
{
    setObjectName(QStringLiteral("CartItemRow_%1").arg(inputs.position));
    const Json &item = inputs.item;
    // Cancelled and new apply to a table's order alone, so a walk-in line gets neither flag
    // whatever its JSON holds. Cancelled wins over new: a local line that was cancelled carries no
    // badge.
    _cancelled = inputs.tableOrder && isCancelledItem(item);
    _isNew = inputs.tableOrder && !_cancelled && jsonMember(item, "is_local") == Json(true);
    const double price = view::number(jsonMember(item, "price"), 0);
    const double quantity = view::quantityOf(item);
    // Without a formatter the bare number is shown, so 90.5 reads "90.5".
    const auto money = inputs.formatCurrency ? inputs.formatCurrency : [](double v) { return QString::number(v); };
    // The amount is worked out here as price times quantity, not read from the line: price 45 and
    // quantity 2 give money(90) and the pill "x2".
    _amount = money(price * quantity);
    _quantity = QStringLiteral("x") + QString::number(qint64(std::trunc(quantity)));
    const QString name = jsonText(jsonFirstPresent(item, {"name", "product_name"}));
    const Json &variant = jsonMember(item, "variant");
    // The size "normal" is blanked here, so by itself it does not call for a chip strip.
    const QString sizeText = jsonText(variant) == QLatin1String("normal") ? QString() : jsonText(variant);
    const Json toppings = decodeToppingsList(jsonMember(item, "toppings_snapshot"));
    const QString note = jsonText(item, "note");
    const bool standalone = view::isStandaloneTopping(item, toppings);
    const bool hasOptions = inputs.hasOptions;
    const bool selectMode = inputs.selectMode;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 9, 12, 9);
    row->setSpacing(10);
    if (selectMode) {
        auto *box = new QLabel;
        box->setObjectName(QStringLiteral("CartRowSelectBox"));
        box->setFixedSize(22, 22);
        box->setAlignment(Qt::AlignCenter);
        box->setFont(AppFonts::icon(16));
        // A cancelled line gets a block mark in place of the tick box, matching mouseReleaseEvent,
        // which refuses to toggle it.
        if (_cancelled) {
            box->setText(QString(QChar(PosIcons::block)));
            box->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::textMuted.name()));
        } else if (inputs.selected) {
            box->setText(QString(QChar(PosIcons::check)));
            box->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px;").arg(PosColors::red.name()));
        } else {
            box->setStyleSheet(QStringLiteral("background: white; border: 1.5px solid %1; border-radius: 6px;")
                                   .arg(PosColors::grey.name()));
        }
        row->addWidget(box, 0, Qt::AlignVCenter);
    }
    // The picture is aligned to the top, so it stays beside the name when the chips wrap onto more
    // lines.
    row->addWidget(buildLeading(item, inputs.showProductImages, inputs.wide), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    const QColor nameColour = _cancelled ? AppColors::textMuted : inputs.selected ? PosColors::red : AppColors::textPrimary;
    // A name longer than a form takes (older data, another till) is cut, and a word too long for the panel
    // is clipped at its edge rather than widening the cart.
    const QString shownName = name.size() > kNameMaxLength ? cutAtCharacters(name, kNameMaxLength - 1) + QChar(0x2026) : name;
    auto *nameLabel = posText(shownName, inputs.wide ? 14 : 13, 700, nameColour);
    nameLabel->setObjectName(QStringLiteral("CartRowName"));
    nameLabel->setWordWrap(true);
    // Ignored sets the label's own width hint aside; the stretch of 1 then gives it whatever width
    // the badge leaves.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (_cancelled)
        strike(nameLabel);
    nameRow->addWidget(nameLabel, 1);
    if (_isNew) {
        auto *badge = new PosChip(QStringLiteral("ใหม่"), Qt::white, PosColors::green);
        badge->setObjectName(QStringLiteral("CartRowNewBadge"));
        nameRow->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(nameRow);

    // A line open to editing: neither cancelled nor shown for selection.
    const bool plain = !_cancelled && !selectMode;
    // Gathers the conditions of the chips below, so a line with nothing to show gets no empty
    // strip and no extra spacing. A cancelled line without size, note or toppings is such a case,
    // while an open line that is not a standalone topping has at least its topping chip. A new
    // kind of chip needs its condition here as well.
    const bool showChips = !sizeText.isEmpty() || !note.isEmpty() || (hasOptions && plain) || !toppings.empty() ||
                           (plain && !standalone);
    if (showChips) {
        auto *chipsHost = new QWidget;
        chipsHost->setObjectName(QStringLiteral("CartRowChips"));
        auto *chips = new FlowLayout(chipsHost, 4);
        const QString sizeChip = view::sizeChipText(variant);
        if (!sizeChip.isEmpty()) {
            auto *chip = new PosChip(sizeChip, PosColors::orangeDeep, PosColors::orangePale);
            chip->setObjectName(QStringLiteral("SizeChip"));
            chips->addWidget(chip);
        }
        // The chip actions outlive the constructor and its `inputs` reference, so they capture
        // copies of the position and the callback.
        const int position = inputs.position;
        // With options on an open line, one tappable chip serves two ends: it offers the choice
        // while the note is empty and shows the note once there is one. In other cases a note gets
        // a chip without an action.
        if (hasOptions && plain) {
            auto *chip = note.isEmpty()
                             ? new PosChip(QStringLiteral("ตัวเลือก"), PosColors::slate, PosColors::greyPale, PosIcons::tune)
                             : new PosChip(note, PosColors::amber, PosColors::amberPale, PosIcons::note);
            chip->setObjectName(QStringLiteral("OptionsChip"));
            chip->setOnTap([onEdit = inputs.onEditOptions, position] {
                if (onEdit)
                    onEdit(position);
            });
            chips->addWidget(chip);
        } else if (!note.isEmpty()) {
            auto *chip = new PosChip(note, PosColors::amber, PosColors::amberPale);
            chip->setObjectName(QStringLiteral("NoteChip"));
            chips->addWidget(chip);
        }
        // In selection mode a tap has to mean "select", so no topping action is offered there, nor
        // on a cancelled line or a standalone topping.
        const bool canEditToppings = !_cancelled && !standalone && !selectMode;
        // Adding and editing toppings share this one callback; the receiver gets the position and
        // nothing about which chip was tapped.
        auto addTopping = [onAdd = inputs.onAddTopping, position] {
            if (onAdd)
                onAdd(position);
        };
        if (!toppings.empty()) {
            for (const Json &topping : toppings) {
                auto *chip = new PosChip(view::toppingChipText(topping, money), AppColors::textSecondary,
                                         PosColors::greyPale);
                chip->setObjectName(QStringLiteral("ToppingChip"));
                if (_cancelled)
                    strike(chip);
                chips->addWidget(chip);
            }
            if (canEditToppings) {
                auto *chip = new PosChip(QString(), PosColors::slate, PosColors::greyPale, PosIcons::edit);
                chip->setObjectName(QStringLiteral("EditToppingsChip"));
                chip->setOnTap(addTopping);
                chips->addWidget(chip);
            }
        } else if (canEditToppings) {
            auto *chip = new PosChip(QStringLiteral("เพิ่มท็อปปิ้ง"), PosColors::slate, PosColors::greyPale, PosIcons::add);
            chip->setObjectName(QStringLiteral("AddToppingChip"));
            chip->setOnTap(addTopping);
            chips->addWidget(chip);
        }
        column->addWidget(chipsHost);
    }
    row->addLayout(column, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    auto *amount = posText(_amount, inputs.wide ? 15 : 14, 800, _cancelled ? AppColors::textMuted : AppColors::textPrimary);
    amount->setObjectName(QStringLiteral("CartRowAmount"));
    amount->setAlignment(Qt::AlignRight);
    if (_cancelled)
        strike(amount);
    auto *pill = new PosChip(_quantity, _cancelled ? AppColors::textMuted : AppColors::textPrimary, PosColors::greyPale);
    pill->setObjectName(QStringLiteral("CartRowQuantity"));
    if (_cancelled)
        strike(pill);
    right->addWidget(amount, 0, Qt::AlignRight);
    right->addWidget(pill, 0, Qt::AlignRight);
    // The stretch takes up the height below, so amount and quantity stay level with the name on a
    // tall row.
    right->addStretch(1);
    row->addLayout(right);
}

// Tries its sources in turn: a plain icon when pictures are off, then the local file by way of the
// pixmap cache, then the picture's URL, and last a placeholder icon. A local file that does not
// load leaves `picture` null and so falls through to the URL.
QWidget *CartItemRow::buildLeading(const Json &item, bool showImages, bool wide)
{
    auto makeIcon = [](char16_t glyph, int size, const QColor &colour) {
        auto *icon = new QLabel(QString(QChar(glyph)));
        icon->setFont(AppFonts::icon(size));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
        return icon;
    };
    if (!showImages) {
        auto *box = makeIcon(PosIcons::receipt, 17, _cancelled ? AppColors::textMuted : AppColors::textSecondary);
        const int side = wide ? 34 : 32;
        box->setFixedSize(side, side);
        box->setStyleSheet(box->styleSheet() + QStringLiteral("QLabel { border: 1px solid %1; border-radius: 9px; }")
                                                   .arg(AppColors::border.name()));
        return box;
    }
    const int side = wide ? 38 : 34;
    auto *frame = new QLabel;
    frame->setObjectName(QStringLiteral("CartRowPicture"));
    frame->setFixedSize(side, side);
    frame->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(PosColors::stonePale.name()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString local = view::localPicture(item);
    QPixmap picture;
    if (!local.isEmpty() && !QPixmapCache::find(local, &picture)) {
        // Rows are rebuilt whenever the cart changes: the file is read once.
        picture.load(local);
        // A failed load is not cached, so the file is tried again when the row is next built.
        if (!picture.isNull()) {
            // The shorter side becomes 96 pixels and the cache keeps this reduced copy: 400 x 300
            // turns into 128 x 96. A 38 pixel frame at a pixel ratio of 2 needs 76, which this
            // still covers.
            picture = picture.scaled(QSize(96, 96), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            QPixmapCache::insert(local, picture);
        }
    }
    if (!picture.isNull()) {
        // The pixmap holds device pixels, 76 x 76 for a side of 38 at a ratio of 2. Once its ratio
        // is set, the painter works in logical units, so the clip and target below run from 0 to
        // `side`.
        QPixmap rounded(QSize(side, side) * devicePixelRatioF());
        rounded.setDevicePixelRatio(devicePixelRatioF());
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, side, side), 9, 9);
        painter.setClipPath(clip);
        const QPixmap scaled = picture.scaled(QSize(side, side) * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                              Qt::SmoothTransformation);
        // Cuts the middle out of the scaled picture: at 101 x 76 for a 76 pixel square, (101 - 76)
        // / 2 = 12.5 pixels go on the left and as many on the right. The source rectangle is in
        // device pixels, the target in logical ones.
        painter.drawPixmap(QRectF(0, 0, side, side), scaled,
                           QRectF((scaled.width() - side * devicePixelRatioF()) / 2,
                                  (scaled.height() - side * devicePixelRatioF()) / 2, side * devicePixelRatioF(),
                                  side * devicePixelRatioF()));
        // Painting ends before the label takes the pixmap, since copying one that is still being
        // painted on forces a deep copy.
        painter.end();
        frame->setPixmap(rounded);
        return frame;
    }
    const QString url = view::pictureUrl(item);
    // Made only after the local picture has had its chance, so it always finds a place: in the
    // layout when there is no URL, else with the network image.
    auto *placeholder = makeIcon(PosIcons::image, 18, PosColors::stoneLight);
    if (url.isEmpty()) {
        layout->addWidget(placeholder);
        return frame;
    }
    NetworkImage *image = corsSafeNetworkImage(url, placeholder);
    image->setCornerRadius(9);
    layout->addWidget(image);
    return frame;
}

// Leaves out the quantity pill and the new badge by their object names, so renaming either changes
// this list. The icon-only edit chip adds an empty string.
QStringList CartItemRow::chipTexts() const
{
    QStringList texts;
    for (const PosChip *chip : findChildren<PosChip *>())
        if (chip->objectName() != QLatin1String("CartRowQuantity") &&
            chip->objectName() != QLatin1String("CartRowNewBadge"))
            texts << chip->property("chipText").toString();
    return texts;
}

// The row reacts in selection mode alone, and not when cancelled. The toggle leads to this row
// being replaced, so the callback is the last thing done here.
void CartItemRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _inputs.selectMode && !_cancelled && _inputs.toggle &&
        rect().contains(event->position().toPoint()))
        _inputs.toggle();
}

void CartItemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppColors::surface;
    QPen border(AppColors::border, 1);
    // Selection is tested before cancellation, so a selected row is red whatever its other state.
    if (_inputs.selectMode && _inputs.selected) {
        fill = PosColors::redPale;
        border = QPen(PosColors::red, 1.5);
    } else if (_cancelled) {
        fill = PosColors::stonePale;
        border = QPen(AppColors::withAlpha(PosColors::red, 0.25), 1);
    }
    painter.setPen(border);
    painter.setBrush(fill);
    // The inset is half of the widest pen, 1.5 / 2 = 0.75, which keeps the whole border inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
}

} // namespace app::pos
