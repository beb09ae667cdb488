/*
 * Builds the shared pieces of the inventory screens: cards, a painted tab button, a scrolling
 * column, labels, a page opener and product pictures. The cards create their own layout in the
 * constructor, so callers fill or connect them and don't lay them out again. StockTabButton keeps
 * its selection and count as plain state and repaints from them. The free functions return widgets
 * without a parent, which the caller must place in a layout or under a parent.
 */
#include "app/inventory/inventory_widgets.h"

#include "app/inventory/inventory_icons.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_label.h"
#include "app/kit/navigator.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;

IngredientPageShell::IngredientPageShell(const QString &title, const QString &subtitle, const QString &loadingText,
                                         QWidget *body, QWidget *parent)
    : PremiumPageWrapper(title, subtitle, body, parent)
{
    setLoadingMessage(loadingText);
}

// Lays itself out with an empty column and adds nothing to it; the form's fields go in through
// column(), since a widget can hold only one layout.
FormCard::FormCard(QWidget *parent) : Card(parent)
{
    setBorderColour(AppColors::border);
    setShadowEnabled(false);
    _column = new QVBoxLayout(this);
    _column->setSpacing(AppMetrics::spaceM);
}

EmptyCard::EmptyCard(char16_t icon, const QString &message, QWidget *parent) : Card(parent)
{
    setPadding(QMargins(AppMetrics::spaceXl, 48, AppMetrics::spaceXl, 48));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(AppMetrics::spaceM);
    layout->addWidget(new IconLabel(icon, 56, AppColors::border), 0, Qt::AlignHCenter);
    QLabel *text = textLabel(message, 15, QFont::Normal, AppColors::textSecondary);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
}

// The retry action is kept inside the click connection, so it lives as long as the card's button.
// It is called without a check, so onRetry must hold a callable: an empty std::function throws
// when invoked.
MessageCard::MessageCard(const QString &message, std::function<void()> onRetry, QWidget *parent) : Card(parent)
{
    setBackground(AppColors::withAlpha(AppColors::error, 0.08));
    setShadowEnabled(false);
    auto *layout = new QVBoxLayout(this);
    QLabel *text = textLabel(message, 14, QFont::Medium, AppColors::error);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("MessageCardText"));
    layout->addWidget(text);
    _retry = new QPushButton(QStringLiteral("ลองอีกครั้ง"));
    _retry->setProperty("variant", QStringLiteral("ghost"));
    connect(_retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
    layout->addWidget(_retry, 0, Qt::AlignLeft);
}

// The painting reads _label; the text given to the base class is what Qt's accessibility reports
// as the button's name. The width may grow with the layout, while the height stays at the 46 of
// sizeHint().
StockTabButton::StockTabButton(char16_t icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _label(label)
{
    setCursor(Qt::PointingHandCursor);
    setText(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Selection is separate from QAbstractButton's checked state, so a click alone changes nothing
// here. The owner must call this on both tabs to move the highlight.
void StockTabButton::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void StockTabButton::setCount(int count)
{
    _count = count;
    update();
}

QSize StockTabButton::sizeHint() const
{
    return QSize(160, 46);
}

void StockTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 leaves room for the outlines: a pen is centred on the box edge, so without it
    // the outer half of the stroke would be clipped by the widget's rect.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (_selected) {
        painter.setPen(QPen(AppColors::border, 1));
        painter.setBrush(AppColors::surface);
        painter.drawRoundedRect(box, 12, 12);
    }
    const QColor ink = _selected ? AppColors::textPrimary : AppColors::textSecondary;
    const QFont labelFont = AppFonts::ui(15, _selected ? QFont::DemiBold : QFont::Medium);
    const QFontMetrics metrics(labelFont);
    const int iconSize = 20;
    const QString badge = QString::number(_count);
    // A width of 0 stands for "no badge" in the rest of the method, so a count of 0 or below
    // reserves no space and draws no pill.
    const int badgeWidth = _count > 0 ? QFontMetrics(AppFonts::ui(12, QFont::DemiBold)).horizontalAdvance(badge) + 14 : 0;
    // Icon, label and badge are centred as one group, so the sum must match the steps added to x
    // below. With a label 60 wide and a badge text 8 wide, the badge is 22 and the total 20 + 8 +
    // 60 + 22 + 8 = 118, so drawing starts 59 left of the centre.
    const int total = iconSize + 8 + metrics.horizontalAdvance(_label) + (badgeWidth ? badgeWidth + 8 : 0);
    qreal x = box.center().x() - total / 2.0;
    painter.setFont(AppFonts::icon(iconSize));
    painter.setPen(ink);
    painter.drawText(QRectF(x, box.top(), iconSize, box.height()), Qt::AlignCenter, QString(QChar(_icon)));
    x += iconSize + 8;
    painter.setFont(labelFont);
    painter.drawText(QRectF(x, box.top(), metrics.horizontalAdvance(_label) + 2, box.height()), Qt::AlignVCenter, _label);
    x += metrics.horizontalAdvance(_label) + 8;
    if (badgeWidth) {
        const QRectF pill(x, box.center().y() - 10, badgeWidth, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_selected ? AppColors::info : AppColors::border);
        painter.drawRoundedRect(pill, 10, 10);
        painter.setPen(_selected ? AppColors::textOnBrand : AppColors::textSecondary);
        painter.setFont(AppFonts::ui(12, QFont::DemiBold));
        painter.drawText(pill, Qt::AlignCenter, badge);
    }
    // Drawn last so that nothing covers the ring. The brush must be cleared first, or the fill
    // left from the tab or the badge would paint over the content.
    if (hasFocus()) {
        painter.setPen(QPen(AppColors::brand, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 12, 12);
    }
}

// Returns the area and hands the content's layout back through the reference, replacing whatever
// the caller's pointer held. The colour goes into the style sheet as QColor::name(), which is
// #RRGGBB without alpha, so the ground is opaque even for a translucent colour.
QScrollArea *scrollColumn(QVBoxLayout *&layout, int spacing, const QColor &ground)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // An opaque ground: a see-through scrolled area keeps stale pixels when it scrolls or relayouts. The
    // application's style sheet makes scroll areas transparent, so the ground is set the same way.
    content->setObjectName(QStringLiteral("ScrollColumnContent"));
    area->setStyleSheet(QStringLiteral("QWidget#qt_scrollarea_viewport, QWidget#ScrollColumnContent { background: %1; }")
                            .arg(ground.name()));
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, AppMetrics::spaceS, 0, AppMetrics::spaceL);
    layout->setSpacing(spacing);
    // The layout is already on the content here; QScrollArea needs that order for content added
    // later to be sized and shown.
    area->setWidget(content);
    return area;
}

// Starts at the widget itself and climbs its parents, so the nearest enclosing Navigator gets the
// page and the root one serves only when there is none. Takes over the page: with no Navigator at
// all it is deleted, so callers must not use the pointer afterwards.
void openInventoryPage(QWidget *from, QWidget *page)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(widget)) {
            navigator->push(page);
            return;
        }
    if (Navigator *navigator = Navigator::root())
        navigator->push(page);
    else
        delete page;
}

QLabel *fieldLabel(const QString &text)
{
    return textLabel(text, 13, QFont::Medium, AppColors::textSecondary);
}

QLabel *nameLabel(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour)
{
    auto *label = new ElidedLabel(text);
    label->setFont(AppFonts::ui(pixelSize, weight));
    setTextColour(label, colour);
    return label;
}

QPushButton *headerActionButton(const QString &text)
{
    auto *button = new QPushButton(QStringLiteral("+  ") + text);
    button->setObjectName(QStringLiteral("HeaderAction"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The fallback is built first because it serves two cases: it is returned itself for an empty
// address, and otherwise goes to the network image. Both have the same fixed size and a corner
// radius of 12, so a row keeps its shape either way. The icon is half the box: 22 in a size of 44.
QWidget *productPicture(const QString &url, int size)
{
    auto *fallback = new IconLabel(inventory_icons::inventory2, size / 2, AppColors::textMuted);
    fallback->setTile(AppColors::divider, size, 12);
    fallback->setFixedSize(size, size);
    if (url.isEmpty())
        return fallback;
    NetworkImage *image = corsSafeNetworkImage(url, fallback);
    image->setCornerRadius(12);
    image->setFixedSize(size, size);
    return image;
}

} // namespace app
