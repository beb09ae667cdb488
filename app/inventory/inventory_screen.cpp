/*
 * Builds the entry page for stock and ingredients: a header, two tab tiles and a stack of two card
 * lists, where a tapped card opens a freshly made page. The index of the stack is the one record
 * of the current tab; tile taps and swipes within range both go through setCurrentTab(), which
 * moves the stack and then marks the tiles from it. Tile 0 belongs to the first list and tile 1 to
 * the second, so the two orders must stay in step. Cards and tiles animate from their own hover,
 * press and mark state. The column is placed by hand on resize.
 */
#include "app/inventory/inventory_screen.h"

#include "app/inventory/ingredient_adjustment_screen.h"
#include "app/inventory/ingredient_history_screen.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/inventory/ingredient_receive_screen.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_overview_screen.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/receive_stock_screen.h"
#include "app/inventory/stock_adjustment_screen.h"
#include "app/inventory/stock_balance_screen.h"
#include "app/inventory/stock_import_history_screen.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/page_navigation.h"
#include "app/kit/press_scale_effect.h"
#include "app/kit/swipe_area.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

// Wraps any child in a tappable card. The layout takes over the child, and the strong focus policy
// lets the card be reached by Tab as well as by click, which keyPressEvent() needs.
ModernInteractiveCard::ModernInteractiveCard(QWidget *child, std::function<void()> onTap, qreal radius,
                                             QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)), _radius(radius), _animation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(child);
    _animation->setDuration(120);
    _animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The animation produces only numbers; the effect applies them. There may be no effect, since
    // it exists only while the card is away from its rest size.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (_effect)
            _effect->setScale(value.toDouble());
    });
    // A card at rest draws without the effect: through it, children that repaint later may never reach
    // a real display.
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        // The exact comparison works because animateScale() sets the literal 1.0 as the rest
        // target and no arithmetic touches it. Ending at 0.975 or 1.008 keeps the effect, as the
        // card is still scaled.
        if (_effect && _animation->endValue().toDouble() == 1.0) {
            setGraphicsEffect(nullptr); // deletes it
            // Without this the pointer would refer to a deleted object. Null also tells
            // animateScale() to make a new effect next time.
            _effect = nullptr;
        }
    });
}

// Moves the card towards the size its flags ask for. Pressed wins over hovered, so a press under
// the pointer shrinks the card to 0.975, and letting go there returns it to 1.008 rather than to
// 1.0.
void ModernInteractiveCard::animateScale()
{
    const double target = _pressed ? 0.975 : _hovered ? 1.008 : 1.0;
    // Stopping part way does not emit finished(), so a running return to rest is broken off
    // without removing the effect whose scale is read below.
    _animation->stop();
    if (!_effect) {
        _effect = new PressScaleEffect(this);
        // The widget takes ownership of the effect, and `_effect` is only a view of it.
        setGraphicsEffect(_effect);
    }
    // Starting from the present scale avoids a jump when the state changes in mid-animation: a
    // card caught at 1.004 on its way up shrinks from 1.004.
    _animation->setStartValue(_effect->scale());
    _animation->setEndValue(target);
    _animation->start();
    // The shadow and border depend on the hover flag, not just on the scale, so the card itself
    // needs a repaint too.
    update();
}

void ModernInteractiveCard::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    animateScale();
    QWidget::enterEvent(event);
}

void ModernInteractiveCard::leaveEvent(QEvent *event)
{
    _hovered = false;
    animateScale();
    QWidget::leaveEvent(event);
}

void ModernInteractiveCard::mousePressEvent(QMouseEvent *event)
{
    // Only the left button arms the card. The release handler tests `_pressed`, so a click with
    // another button alone does nothing.
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    animateScale();
}

// A tap counts when the release falls inside the card; dragging off before letting go cancels it
// but still returns the card to its size.
void ModernInteractiveCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    // The state is settled before the callback runs, because that opens another page and nothing
    // of the card should be left half done or touched after it.
    _pressed = false;
    animateScale();
    if (rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void ModernInteractiveCard::keyPressEvent(QKeyEvent *event)
{
    // A card without a callback passes these keys on to the base class like any others, so a
    // parent can still use them.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _onTap) {
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModernInteractiveCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom inset leaves room for the shadow. In a card 100 high the box ends at 98, and the
    // raised shadow, moved down by 2, ends at 100, just within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    // Keyboard focus looks the same as hover, which shows a keyboard user which card Return or
    // Space will open.
    const bool raised = _hovered || hasFocus();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withAlpha(AppColors::shadow, raised ? 0.10 : 0.05));
    painter.drawRoundedRect(box.translated(0, raised ? 2 : 1), _radius, _radius);
    painter.setPen(QPen(raised ? AppColors::textMuted : AppColors::border, 1));
    painter.setBrush(AppColors::surface);
    painter.drawRoundedRect(box, _radius, _radius);
}

namespace {

// An action card: icon tile, title over subtitle, a small arrow tile.
QWidget *operationActionItem(char16_t icon, const QColor &iconColour, const QColor &tileColour, const QString &title,
                             const QString &subtitle)
{
    auto *row = new QWidget;
    // Mouse events pass through the row and its labels to the card around it, whose handlers would
    // otherwise miss presses that land on the text or icons.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *tile = new IconLabel(icon, 26, iconColour);
    tile->setTile(tileColour, 52, 14);
    tile->setFixedSize(52, 52);
    layout->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = textLabel(title, 16, QFont::DemiBold, AppColors::textPrimary);
    QLabel *subtitleLabel = textLabel(subtitle, 13, QFont::Normal, AppColors::textSecondary);
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    auto *arrow = new IconLabel(inventory_icons::arrowForwardIos, 14, AppColors::textSecondary);
    arrow->setTile(AppColors::surfaceMuted, 30, 10);
    arrow->setFixedSize(30, 30);
    layout->addWidget(arrow);
    return row;
}

} // namespace

InventoryScreen::InventoryScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InventoryScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::background);
    setPalette(palette);

    // The column is a child without a layout around it; resizeEvent() gives it its place and
    // width.
    _column = new QWidget(this);
    auto *layout = new QVBoxLayout(_column);
    layout->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL, 0);
    layout->setSpacing(AppMetrics::spaceL);
    layout->addWidget(buildHeader());
    // The tiles are made before the tab stack exists. That works because their callbacks read
    // `_tabs` only when tapped, and the marking waits until the end of the constructor.
    layout->addWidget(buildQuickStats());

    const QColor green = AppColors::brandDeep;
    _tabs = new QStackedWidget;
    _tabs->setObjectName(QStringLiteral("InventoryTabs"));
    // The first list added gets index 0, the index of the products tile. An entry holds icon,
    // colour, title, subtitle and a function that makes the page, so no page is built until its
    // card is tapped.
    _tabs->addWidget(buildTab({
        {inventory_icons::qrCodeScanner, green, QStringLiteral("รับสินค้าเข้าสต็อก (Scan QR)"),
         QStringLiteral("ใช้กล้องสแกนบาร์โค้ดเพิ่มสินค้าใหม่เข้าคลังอย่างรวดเร็ว"), [] { return new ReceiveStockScreen; }},
        {inventory_icons::analytics, AppColors::info, QStringLiteral("สรุปภาพรวมคลัง"),
         QStringLiteral("ดูสถิติข้อมูลสินค้าขายดีที่สุด ยอดเข้าออก และข้อมูลรวม"), [] { return new InventoryOverviewScreen; }},
        {inventory_icons::inventory2, AppColors::indigo, QStringLiteral("รายการสินค้าคงเหลือ"),
         QStringLiteral("เช็คสต็อกสินค้า ปริมาณคงคลัง และตัวคัดกรองสินค้าใกล้หมด"), [] { return new StockBalanceScreen; }},
        {inventory_icons::history, AppColors::warning, QStringLiteral("ประวัติการนำเข้าสินค้า"),
         QStringLiteral("ตรวจสอบล็อตและบิลการรับสินค้าย้อนหลังทั้งหมดอย่างละเอียด"),
         [] { return new StockImportHistoryScreen; }},
        {inventory_icons::editNote, AppColors::error, QStringLiteral("ปรับปรุงยอดคลัง / จัดการของเสีย"),
         QStringLiteral("แก้ไขจำนวนสินค้า ชำรุด เสียหาย หรือทำสต็อกตกหล่นด้วยตนเอง"),
         [] { return new StockAdjustmentScreen; }},
    }));
    // The second list gets index 1 and so answers to the ingredients tile.
    _tabs->addWidget(buildTab({
        {inventory_icons::eco, green, QStringLiteral("วัตถุดิบและยอดคงเหลือ"),
         QStringLiteral("เพิ่มวัตถุดิบ กำหนดหน่วย และตรวจสอบของใกล้หมดในห้องครัว"), [] { return new IngredientListScreen; }},
        {inventory_icons::moveToInbox, AppColors::info, QStringLiteral("รับวัตถุดิบเข้า"),
         QStringLiteral("รับเป็นกิโลกรัม แผง หรือหน่วยซื้อ แล้วแปลงเป็นหน่วยฐานในร้าน"),
         [] { return new IngredientReceiveScreen; }},
        {inventory_icons::trendingDown, AppColors::error, QStringLiteral("ปรับยอดและของเสียวัตถุดิบ"),
         QStringLiteral("บันทึกของเสีย ยอดขาด หรือผลต่างจากการตรวจนับสต็อกวัตถุดิบ"),
         [] { return new IngredientAdjustmentScreen; }},
        {inventory_icons::history, AppColors::warning, QStringLiteral("ประวัติวัตถุดิบ"),
         QStringLiteral("ดูรายการรับเข้า ขาย ตัดสต็อกตามสูตร และปรับยอดวัตถุดิบย้อนหลัง"),
         [] { return new IngredientHistoryScreen; }},
    }));
    _tabs->widget(0)->setObjectName(QStringLiteral("InventoryProductsTab"));
    _tabs->widget(1)->setObjectName(QStringLiteral("InventoryIngredientsTab"));
    layout->addWidget(_tabs, 1);
    // A sideways drag moves to the tab beside; past the last one the page gives a little and springs back.
    auto *swipe = new SwipeArea(_tabs);
    // The step is added to the current index. From tab 1 a step of 1 gives 2, which equals the
    // count, so the page bounces; from tab 0 a step of -1 gives -1 and bounces too.
    connect(swipe, &SwipeArea::swiped, this, [this](int step) {
        const int next = currentTab() + step;
        if (next < 0 || next >= _tabs->count())
            SwipeArea::bounce(_tabs->currentWidget(), step);
        else
            setCurrentTab(next);
    });
    // Comes last because it needs both the tiles and the stack. It gives the tiles their first
    // marking, which no tab change has done yet.
    updateTiles();
}

QWidget *InventoryScreen::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *menu = new IconTileButton(theme::MaterialIcons::menu, AppColors::textPrimary, AppColors::surface, 44);
    menu->setObjectName(QStringLiteral("InventoryMenuButton"));
    // Half of the button's size of 44, which makes it round.
    menu->setRadius(22);
    makePageLead(menu, QStringLiteral("inventory"));
    layout->addWidget(menu);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(QStringLiteral("คลังสินค้า & วัตถุดิบ"), 22, QFont::Bold, AppColors::textPrimary));
    texts->addWidget(textLabel(QStringLiteral("จัดการสต็อกและวัตถุดิบร้านอาหาร"), 13, QFont::Normal, AppColors::textSecondary));
    layout->addLayout(texts, 1);
    return header;
}

QWidget *InventoryScreen::buildQuickStats()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The first argument is the index of the tab the tile selects and must match the order in
    // which the constructor adds the lists.
    layout->addWidget(buildSingleStatItem(0, inventory_icons::inventory2, QStringLiteral("สินค้าสำเร็จรูป"), QStringLiteral("พร้อมขาย")));
    layout->addWidget(buildSingleStatItem(1, inventory_icons::eco, QStringLiteral("วัตถุดิบ & สูตร"), QStringLiteral("ในห้องครัว")));
    return row;
}

namespace {

// A tab tile: a card whose marking follows the current tab.
class StatTile : public QWidget {
public:
    // The callback is run without a test for an empty function, unlike in ModernInteractiveCard,
    // so a tile must be given a real one.
    StatTile(char16_t icon, const QString &caption, const QString &label, std::function<void()> onTap)
        : _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(72);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(12);
        _icon = new IconLabel(icon, 20, AppColors::textMuted);
        _icon->setFixedSize(38, 38);
        layout->addWidget(_icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        _caption = textLabel(caption, 12, QFont::Medium, AppColors::textMuted);
        _label = textLabel(label, 16, QFont::Bold, AppColors::textSecondary);
        texts->addWidget(_caption);
        texts->addWidget(_label);
        layout->addLayout(texts, 1);
        _fade = new QVariantAnimation(this);
        _fade->setDuration(180);
        // `_mark` runs between 0 (plain) and 1 (marked), and painting derives the glow, border and
        // fill from it.
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _mark = value.toDouble();
            update();
        });
    }

    void setMarked(bool marked)
    {
        // The flag lets the first call through even when it asks for the default. A tile that
        // starts unmarked would otherwise match `_marked` at once and never get its icon tile and
        // text colours.
        if (_known && marked == _marked)
            return;
        _known = true;
        _marked = marked;
        _icon->setColour(marked ? AppColors::brandDeep : AppColors::textMuted);
        _icon->setTile(marked ? AppColors::brandLight : AppColors::divider, 38, 19);
        setTextColour(_caption, marked ? AppColors::brandDeep : AppColors::textMuted);
        setTextColour(_label, marked ? AppColors::textPrimary : AppColors::textSecondary);
        _fade->stop();
        // The fade starts from the mark reached so far, so switching tabs quickly turns it round
        // without a jump. The icon and text colours above change at once.
        _fade->setStartValue(_mark);
        _fade->setEndValue(marked ? 1.0 : 0.0);
        _fade->start();
    }
    bool isMarked() const { return _marked; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()))
            _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            _onTap();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -3);
        const QColor beige(0xFA, 0xF7, 0xF0);
        // The glow's opacity grows with the mark: half way through the fade it is 0.18 * 0.5 =
        // 0.09. At 0 the drawing is skipped.
        if (_mark > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::withAlpha(AppColors::brand, 0.18 * _mark));
            painter.drawRoundedRect(box.translated(0, 2), 16, 16);
        }
        // Blends each colour channel in a straight line, giving `a` at mark 0 and `b` at mark 1.
        // Alpha is not blended, so the result is opaque.
        auto mix = [this](const QColor &a, const QColor &b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * _mark, a.greenF() + (b.greenF() - a.greenF()) * _mark,
                                    a.blueF() + (b.blueF() - a.blueF()) * _mark);
        };
        // The border widens from 1 to 1.5 along with the change of colour.
        painter.setPen(QPen(mix(AppColors::border, AppColors::brand), 1 + 0.5 * _mark));
        painter.setBrush(mix(beige, AppColors::surface));
        painter.drawRoundedRect(box, 16, 16);
    }

private:
    std::function<void()> _onTap;
    IconLabel *_icon;
    QLabel *_caption;
    QLabel *_label;
    QVariantAnimation *_fade;
    bool _known = false;
    bool _marked = false;
    double _mark = 0;
};

} // namespace

QWidget *InventoryScreen::buildSingleStatItem(int index, char16_t icon, const QString &caption, const QString &label)
{
    auto *tile = new StatTile(icon, caption, label, [this, index] { setCurrentTab(index); });
    tile->setObjectName(index == 0 ? QStringLiteral("InventoryProductsTile") : QStringLiteral("InventoryIngredientsTile"));
    // updateTiles() casts the entries back to StatTile without a check, so nothing but a StatTile
    // may be stored in this array.
    _tiles[index] = tile;
    return tile;
}

// Turns a list of entries into a scrolling column of cards and returns the scroll area, which the
// tab stack then takes over.
QWidget *InventoryScreen::buildTab(
    const QList<std::tuple<char16_t, QColor, QString, QString, std::function<QWidget *()>>> &items)
{
    QVBoxLayout *layout = nullptr;
    // Sets `layout` to the column inside the scroll area, so the null above is replaced before its
    // first use.
    QScrollArea *area = scrollColumn(layout, 12);
    bool first = true;
    for (const auto &[icon, colour, title, subtitle, open] : items) {
        // The first card of a tab is its main action: a white icon on solid green.
        QWidget *content = operationActionItem(icon, first ? AppColors::textOnBrand : colour,
                                               first ? AppColors::brand : AppColors::withAlpha(colour, 0.12), title,
                                               subtitle);
        // `open` is captured by copy because the list of entries is a temporary that is gone after
        // the constructor's call, long before a tap. Each tap calls it again and so opens a new
        // page.
        auto *card = new ModernInteractiveCard(content, [this, open] { openInventoryPage(this, open()); }, 18);
        card->setAccessibleName(title);
        _cards.append(card);
        layout->addWidget(card);
        first = false;
    }
    // Keeps a short list of cards at the top instead of spreading them over the height.
    layout->addStretch(1);
    return area;
}

int InventoryScreen::currentTab() const
{
    return _tabs->currentIndex();
}

void InventoryScreen::setCurrentTab(int index)
{
    // Tapping the tile of the tab already shown changes nothing.
    if (index == _tabs->currentIndex())
        return;
    _tabs->setCurrentIndex(index);
    // Must follow the change of index, since the tiles are marked by what the stack reports as
    // current.
    updateTiles();
}

// Both tiles are told on each change, the one losing the mark as well as the one gaining it;
// setMarked() ignores a call that changes nothing.
void InventoryScreen::updateTiles()
{
    for (int i = 0; i < 2; ++i)
        static_cast<StatTile *>(_tiles[i])->setMarked(i == _tabs->currentIndex());
}

void InventoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below kWideFrom the column fills the window; from there on it is held to at most kMaxWidth.
    const int width = this->width() >= kWideFrom ? qMin(kMaxWidth, this->width()) : this->width();
    // Half of the spare width goes to the left, so the column is centred, and it starts at 0 when
    // it fills the window. With 301 pixels to spare, whole-number division leaves 150 on the left
    // and 151 on the right.
    _column->setGeometry((this->width() - width) / 2, 0, width, height());
}

} // namespace app
