/*
 * Paints and lays out the strip of buttons at the top of the sales screen. The owner passes the
 * mode, badge count and callbacks through setInputs(), and the bar pushes them into its buttons. A
 * click only reports through the callbacks: the highlighted mode changes when the owner calls
 * setInputs() again. Sizes and labels depend on the window's width, not the bar's own, and are
 * applied again after each resize. The painting is done by hand with shared box and shadow
 * helpers.
 */
#include "app/pos/pos_top_bar.h"

#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {
// The first width that counts as wide: 768 gets the large layout, 767 the compact one.
constexpr int kWideFrom = 768;

// A white box with a light border and a soft shadow, drawn inside the widget's rectangle.
class WhiteBox : public QWidget {
public:
    explicit WhiteBox(qreal radius) : _radius(radius) {}
    void setRadius(qreal radius)
    {
        _radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the border stroke and, with one more pixel below, for the
        // shadow. A 64 by 64 widget gets a box of 62 by 61.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
        SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.05), 4, 2}.paint(painter, box, _radius);
        painter.setPen(QPen(AppColors::border, 1.2));
        painter.setBrush(AppColors::surface);
        painter.drawRoundedRect(box, _radius, _radius);
    }

private:
    qreal _radius;
};

// Uses the same inset, shadow and border as WhiteBox, so the square buttons line up with the mode
// switch between them; change both together. A pressed button gets the muted fill.
void paintWhiteSquare(QPainter &painter, const QRectF &area, qreal radius, bool down)
{
    const QRectF box = area.adjusted(1, 1, -1, -2);
    SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.05), 4, 2}.paint(painter, box, radius);
    painter.setPen(QPen(AppColors::border, 1.2));
    painter.setBrush(down ? AppColors::surfaceMuted : AppColors::surface);
    painter.drawRoundedRect(box, radius, radius);
}

// The square menu button.
class SquareButton : public QAbstractButton {
public:
    SquareButton(char16_t glyph) : _glyph(glyph)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    void setWide(bool wide)
    {
        _wide = wide;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintWhiteSquare(painter, rect(), _wide ? 20 : 16, isDown());
        painter.setFont(AppFonts::icon(24));
        painter.setPen(PosColors::ink);
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(_glyph)));
    }

private:
    char16_t _glyph;
    bool _wide = true;
};
} // namespace

// ---- mode button ----

PosModeButton::PosModeButton(char16_t glyph, QWidget *parent) : QAbstractButton(parent), _glyph(glyph)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PosModeButton::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    update();
}

void PosModeButton::setBadge(int badge)
{
    _badge = badge;
    update();
}

void PosModeButton::setActive(bool active)
{
    _active = active;
    update();
}

void PosModeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area = rect();
    if (_active) {
        // Slightly larger while active.
        const QPointF centre = area.center();
        // Moving the origin to the centre before scaling makes the button grow evenly on all
        // sides. The transform stays set for the rest of the paint, so the glyph, label and badge
        // grow with the background.
        painter.translate(centre);
        painter.scale(1.02, 1.02);
        painter.translate(-centre);
        SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.18), 6, 2}.paint(painter, area.adjusted(2, 2, -2, -2), 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PosColors::ink);
        painter.drawRoundedRect(area, 12, 12);
    }
    const QColor colour = _active ? QColor(Qt::white) : PosColors::slate;
    const QFont labelFont = AppFonts::ui(14, QFont::ExtraBold);
    const QFontMetricsF labelMetrics(labelFont);
    const QFont badgeFont = AppFonts::ui(11, QFont::Bold);
    const QFontMetricsF badgeMetrics(badgeFont);
    const qreal glyphWidth = 20;
    const qreal gap = 6;
    const QString badgeText = _badge > 0 ? QString::number(_badge) : QString();
    // The pill is 20 high with a radius of 10, so the minimum width of 20 keeps a short number
    // circular. Text 7 wide would need 19 and gets 20; text 14 wide gets 26. A count of zero or
    // less has no text and therefore no pill.
    const qreal badgeWidth = badgeText.isEmpty() ? 0 : qMax<qreal>(20, badgeMetrics.horizontalAdvance(badgeText) + 12);
    qreal fixed = glyphWidth + (badgeWidth > 0 ? gap + badgeWidth : 0);
    // Glyph and badge keep their size and the label takes what is left, with 16 held back as side
    // margins. At width 120 with a badge 20 wide, fixed is 20 + 6 + 20 = 46 and the label gets 120
    // - 16 - 46 - 6 = 52. The result is never negative, and longer text is elided.
    qreal labelRoom = qMax<qreal>(0, area.width() - 16 - fixed - (_label.isEmpty() ? 0 : gap));
    const QString label = _label.isEmpty() ? QString() : labelMetrics.elidedText(_label, Qt::ElideRight, labelRoom);
    const qreal labelWidth = label.isEmpty() ? 0 : labelMetrics.horizontalAdvance(label);
    const qreal total = fixed + (label.isEmpty() ? 0 : gap + labelWidth);
    // The parts are centred as one group, so total must count the same gaps that the drawing below
    // adds to x.
    qreal x = area.center().x() - total / 2;
    const qreal midY = area.center().y();
    painter.setFont(AppFonts::icon(20));
    painter.setPen(colour);
    painter.drawText(QRectF(x, midY - 12, glyphWidth, 24), Qt::AlignCenter, QString(QChar(_glyph)));
    x += glyphWidth;
    if (!label.isEmpty()) {
        x += gap;
        painter.setFont(labelFont);
        // The extra pixel keeps a fractional text width from cutting off the last letter.
        painter.drawText(QRectF(x, midY - 12, labelWidth + 1, 24), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += labelWidth;
    }
    if (badgeWidth > 0) {
        x += gap;
        const QRectF pill(x, midY - 10, badgeWidth, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PosColors::orange);
        painter.drawRoundedRect(pill, 10, 10);
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, badgeText);
    }
}

// ---- table QR button ----

TableQrButton::TableQrButton(std::function<void()> onTap, QWidget *parent) : QAbstractButton(parent), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("TableQrButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("QR โต๊ะ"));
    setWide(true);
    // The callback is looked up at click time, so setOnTap() can replace it without reconnecting,
    // and an empty one is ignored.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onTap)
            _onTap();
    });
}

void TableQrButton::setWide(bool wide)
{
    _wide = wide;
    // These sizes equal the bar heights set in applyWidth(), so the button fills the row in both
    // layouts.
    setFixedSize(wide ? QSize(64, 64) : QSize(48, 48));
    update();
}

void TableQrButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWhiteSquare(painter, rect(), _wide ? 20 : 12, isDown());
    painter.setFont(AppFonts::icon(_wide ? 22 : 18));
    painter.setPen(PosColors::ink);
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(PosIcons::qrScanner)));
}

// ---- top bar ----

PosTopBar::PosTopBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PosTopBar"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    auto *menu = new SquareButton(PosIcons::menu);
    menu->setObjectName(QStringLiteral("PosMenuButton"));
    menu->setAccessibleName(QStringLiteral("เมนู"));
    _menu = menu;
    auto *box = new WhiteBox(16);
    box->setObjectName(QStringLiteral("PosModeSwitch"));
    _switch = box;
    auto *modes = new QHBoxLayout(box);
    // The bottom margin is one larger because WhiteBox draws its box one pixel further from the
    // bottom edge.
    modes->setContentsMargins(5, 5, 5, 6);
    modes->setSpacing(4);
    _tables = new PosModeButton(PosIcons::receipt);
    _tables->setObjectName(QStringLiteral("PosTablesTab"));
    _pos = new PosModeButton(PosIcons::gridView);
    _pos->setObjectName(QStringLiteral("PosSellTab"));
    _pos->setLabel(QStringLiteral("POS"));
    // Equal stretch gives both modes the same width, however long their labels are.
    modes->addWidget(_tables, 1);
    modes->addWidget(_pos, 1);
    _qr = new TableQrButton;
    // The widgets were created without a parent; adding them to the layout makes the bar their
    // parent, which then deletes them.
    _row->addWidget(_menu);
    _row->addWidget(_switch, 1);
    _row->addWidget(_qr);

    // The handlers read _inputs when clicked, so they are connected once and still use the
    // callbacks of the latest setInputs().
    connect(_menu, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onMenu)
            _inputs.onMenu();
    });
    connect(_tables, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onModeChange)
            _inputs.onModeChange(QStringLiteral("tables"));
    });
    connect(_pos, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onModeChange)
            _inputs.onModeChange(QStringLiteral("pos"));
    });
    _qr->setOnTap([this] {
        if (_inputs.onTableQr)
            _inputs.onTableQr();
    });
    // Gives the bar a complete wide layout before its real window width is known.
    applyWidth(1280);
}

QString PosTopBar::tablesLabel(int windowWidth)
{
    if (windowWidth >= kWideFrom)
        return QStringLiteral("โต๊ะ & รายการ");
    if (windowWidth >= 390)
        return QStringLiteral("โต๊ะ");
    // Below 390 the label is empty, and the button then shows only its glyph and badge.
    return {};
}

void PosTopBar::applyWidth(int windowWidth)
{
    const bool wide = windowWidth >= kWideFrom;
    const int height = wide ? 64 : 48;
    setFixedHeight(height);
    _menu->setFixedSize(height, height);
    // The header knows only the base class, as SquareButton is local to this file. The cast holds
    // because the constructor stores a SquareButton in _menu; another type there would break it.
    static_cast<SquareButton *>(_menu)->setWide(wide);
    _qr->setWide(wide);
    _row->setSpacing(wide ? 12 : 8);
    _tables->setLabel(tablesLabel(windowWidth));
}

void PosTopBar::setInputs(const PosTopBarInputs &inputs)
{
    _inputs = inputs;
    // A view mode other than these two leaves both buttons inactive.
    _tables->setActive(inputs.viewMode == QLatin1String("tables"));
    _pos->setActive(inputs.viewMode == QLatin1String("pos"));
    _tables->setBadge(inputs.tableGroupCount);
    applyWidth(window()->width());
}

void PosTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Setting the fixed height can cause another resize, but the same window width gives the same
    // sizes, so it settles.
    applyWidth(window()->width());
}

} // namespace app::pos
