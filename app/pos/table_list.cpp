/*
 * Draws the sales screen's list of tables with unpaid orders, with a strip above it that warns
 * when the shown orders may be out of date. The screen hands over a complete set of inputs; the
 * list stores it, sets its texts, and rebuilds its rows only when the orders, the selection or the
 * width class differ from the last build. Each row takes its texts at construction and afterwards
 * only paints them and reports taps. A tap goes back to the screen through the callback in the
 * stored inputs, and the highlight changes only when the screen passes a new selection in.
 */
#include "app/pos/table_list.h"

#include "app/core/json_text.h"
#include "app/core/table_label.h"
#include "app/kit/soft_shadow.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/pos/pos_view_values.h"
#include "app/session/session_loss.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// These three texts fill the empty page, so they are seen only when there is no row to show. The
// two notice texts below them are for the opposite case, rows that come from an earlier load.
const QString kNothingToPay = QStringLiteral("ไม่มีรายการค้างชำระ");
const QString kNoListOffline = QStringLiteral("โหลดรายการค้างชำระไม่ได้ เพราะเชื่อมต่อเซิร์ฟเวอร์ไม่ได้");
const QString kNoListSessionEnded = QStringLiteral("โหลดรายการค้างชำระไม่ได้ เพราะเซสชันหมดอายุ");
const QString kUnreachableNotice =
    QStringLiteral("เชื่อมต่อเซิร์ฟเวอร์ไม่ได้ แสดงรายการค้างชำระล่าสุดที่โหลดไว้ อาจยังไม่ใช่รายการปัจจุบัน");
// The back end is there, but takes no call of this till until it signs in again.
const QString kSessionEndedNotice =
    QStringLiteral("เซสชันหมดอายุ แสดงรายการค้างชำระล่าสุดที่โหลดไว้ อาจยังไม่ใช่รายการปัจจุบัน");

} // namespace

// Title, amount and count are worked out here once, so a row never follows later changes of its
// group; the list replaces the row instead.
TableListRow::TableListRow(const Json &group, bool selected, bool wide, const QString &amount, QWidget *parent)
    : QWidget(parent), _selected(selected), _wide(wide),
      _title(tableTitle(view::shortTableLabel(group))), _amount(amount),
      _count(view::tableItemsCount(group))
{
    setCursor(Qt::PointingHandCursor);
    // The same two heights are returned by sizeHint() and must be changed together with it.
    setFixedHeight(wide ? 88 : 70);
    setAccessibleName(_title);
}

QSize TableListRow::sizeHint() const
{
    return QSize(320, _wide ? 88 : 70);
}

void TableListRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the row counts, so sliding off before letting go cancels the tap.
    // The emit stays last because the handler may lead to a rebuild of the list this row belongs
    // to.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// Lays the row out from both ends: the icon tile takes the left, the amount takes the width it
// needs on the right, and the title gets what remains between them.
void TableListRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the border and, at the bottom, for the shadow. A wide row of 88
    // gives a card from 2 to 84, centred on 43, so its tile of 56 starts at 15.
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -4);
    const qreal radius = 18;
    // Painted before the card, which then covers the part of the shadow that lies beneath it.
    if (_selected)
        SoftShadow{AppColors::withAlpha(PosColors::orange, 0.22), 10, 2}.paint(painter, card, radius);
    painter.setPen(_selected ? QPen(PosColors::orange, 1.4) : QPen(AppColors::border, 1));
    painter.setBrush(_selected ? PosColors::orangePale : AppColors::surface);
    painter.drawRoundedRect(card, radius, radius);

    const int tile = _wide ? 56 : 44;
    const QRectF tileRect(card.left() + 14, card.center().y() - tile / 2.0, tile, tile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_selected ? PosColors::orange : PosColors::greyPale);
    painter.drawRoundedRect(tileRect, 14, 14);
    painter.setFont(AppFonts::icon(_wide ? 26 : 22));
    painter.setPen(_selected ? QColor(Qt::white) : AppColors::textSecondary);
    painter.drawText(tileRect, Qt::AlignCenter, QString(QChar(PosIcons::table)));

    const QFont amountFont = AppFonts::ui(_wide ? 20 : 16, QFont::ExtraBold);
    // The 4 extra pixels keep rounding from cutting off a digit.
    const qreal amountWidth = QFontMetricsF(amountFont).horizontalAdvance(_amount) + 4;
    const QRectF amountRect(card.right() - 16 - amountWidth, card.top(), amountWidth, card.height());
    painter.setFont(amountFont);
    painter.setPen(_selected ? PosColors::orangeDeep : AppColors::textPrimary);
    painter.drawText(amountRect, Qt::AlignVCenter | Qt::AlignRight, _amount);

    const qreal textLeft = tileRect.right() + 14;
    // A long amount is never shortened; it narrows the title, which is elided. The floor of 10
    // keeps the width positive when the row is very narrow.
    const qreal textWidth = qMax<qreal>(10, amountRect.left() - 10 - textLeft);
    const QFont titleFont = AppFonts::ui(_wide ? 18 : 14, QFont::ExtraBold);
    const QFontMetricsF titleMetrics(titleFont);
    const qreal titleHeight = titleMetrics.height();
    const qreal tagHeight = 20;
    // Title, a gap of 4 and the tag are centred as one block. With a title height of 24 the block
    // is 48 high and starts 24 above the card's centre.
    const qreal blockTop = card.center().y() - (titleHeight + 4 + tagHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(AppColors::textPrimary);
    painter.drawText(QRectF(textLeft, blockTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(_title, Qt::ElideRight, textWidth));

    const QFont small = AppFonts::ui(11, QFont::Bold);
    const QFontMetricsF smallMetrics(small);
    const QString items = QString::number(_count) + QStringLiteral(" ITEMS");
    // The tag grows with its text and leaves 6 pixels on either side of it.
    const qreal tagWidth = smallMetrics.horizontalAdvance(items) + 12;
    const QRectF tag(textLeft, blockTop + titleHeight + 4, tagWidth, tagHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PosColors::bluePale);
    painter.drawRoundedRect(tag, 6, 6);
    painter.setFont(small);
    painter.setPen(PosColors::blue);
    painter.drawText(tag, Qt::AlignCenter, items);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::textMuted);
    // The dot covers 6 to 10 pixels right of the tag, which leaves 4 pixels before the text that
    // starts at 14.
    painter.drawEllipse(QPointF(tag.right() + 8, tag.center().y()), 2, 2);
    painter.setFont(AppFonts::ui(11, QFont::Medium));
    painter.setPen(AppColors::textMuted);
    painter.drawText(QRectF(tag.right() + 14, tag.top(), 140, tagHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Waiting Payment"));
}

// Builds the fixed frame once: the notice on top, and below it a stack with the scrolling rows and
// the empty page. Rows are added later by setInputs().
TableList::TableList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _notice = posText(kUnreachableNotice, 13, 500, PosColors::amber);
    _notice->setObjectName(QStringLiteral("TableListUnreachable"));
    _notice->setWordWrap(true);
    _notice->setContentsMargins(16, 10, 16, 10);
    _notice->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(PosColors::amberPale.name(), PosColors::amber.name()));
    // Hidden until setInputs() finds both a failed fetch and rows to warn about.
    _notice->hide();
    column->addWidget(_notice);
    _stack = new QStackedLayout;
    column->addLayout(_stack, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _listHost = new QWidget;
    _listHost->setAutoFillBackground(false);
    _list = new QVBoxLayout(_listHost);
    scroll->setWidget(_listHost);
    _scroll = scroll;

    _empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(_empty);
    emptyLayout->addStretch(1);
    auto *icon = new QLabel(QString(QChar(PosIcons::receiptLong)));
    icon->setFont(AppFonts::icon(58));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(PosColors::stoneLight.name()));
    emptyLayout->addWidget(icon);
    _emptyText = posText(kNothingToPay, 15, 500, AppColors::textMuted);
    _emptyText->setObjectName(QStringLiteral("TableListEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setWordWrap(true);
    emptyLayout->addWidget(_emptyText);
    emptyLayout->addStretch(1);
    _stack->addWidget(_scroll);
    _stack->addWidget(_empty);
}

// Reads the rows from the widget tree, so there is no second list to keep in step with the layout.
QList<TableListRow *> TableList::rows() const
{
    return _listHost->findChildren<TableListRow *>(QString(), Qt::FindDirectChildrenOnly);
}

void TableList::setInputs(const TableListInputs &inputs)
{
    // Stored before the early return below, so that rows which are kept still call the newest
    // onSelectTableOrder.
    _inputs = inputs;
    // The width of the whole window decides, not that of this widget, which may be just one part
    // of the screen.
    const bool wide = window()->width() >= 768;
    const bool anyOrders = inputs.tableOrders.is_array() && !inputs.tableOrders.empty();
    // Without the back end the till cannot know that nothing is left to pay: it says so instead.
    const bool ended = SessionLoss::instance().hasEnded();
    // The texts are set before the signature check because neither the connection nor the session
    // is part of the signature; the notice can change while the rows stay.
    _notice->setText(ended ? kSessionEndedNotice : kUnreachableNotice);
    // With no rows the notice stays hidden, and the empty page gives the reason instead.
    _notice->setVisible(inputs.unreachable && anyOrders);
    _emptyText->setText(!inputs.unreachable ? kNothingToPay : ended ? kNoListSessionEnded : kNoListOffline);
    // Rebuilt only when the rows would change, so the list keeps its place across the screen's refreshes.
    const Json signature = Json::array({inputs.tableOrders, inputs.selectedTableOrder, wide});
    // The signature starts as null and is compared with an array, so the first call always builds.
    // Later, a new total in one order rebuilds the rows, while the same data passed again leaves
    // them alone.
    if (signature == _signature)
        return;
    _signature = signature;
    _wide = wide;
    clearLayout(_list);
    const Json &groups = _inputs.tableOrders;
    if (!groups.is_array() || groups.empty()) {
        _stack->setCurrentWidget(_empty);
        return;
    }
    _list->setContentsMargins(_wide ? 20 : 12, _wide ? 20 : 12, _wide ? 20 : 12, 24);
    _list->setSpacing(_wide ? 12 : 10);
    const QString selectedId = _inputs.selectedTableOrder.is_null() ? QString()
                                                                   : jsonText(_inputs.selectedTableOrder, "id");
    int index = 0;
    for (const Json &group : groups) {
        // The null check matters: without it, a group whose id reads as empty would equal the
        // empty selectedId and look selected when nothing is.
        const bool selected = !_inputs.selectedTableOrder.is_null() && jsonText(group, "id") == selectedId;
        const double amount = view::tableAmount(group);
        auto *row = new TableListRow(group, selected, _wide,
                                     _inputs.formatCurrency ? _inputs.formatCurrency(amount) : QString::number(amount),
                                     _listHost);
        row->setObjectName(QStringLiteral("TableListRow_%1").arg(index++));
        // The group is captured as a copy, because the next setInputs() replaces the stored
        // orders. Tapping the selected row sends null, which clears the selection; any other row
        // sends its group.
        connect(row, &TableListRow::tapped, this, [this, group, selected] {
            if (_inputs.onSelectTableOrder)
                _inputs.onSelectTableOrder(selected ? Json() : group);
        });
        _list->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    _list->addStretch(1);
    _stack->setCurrentWidget(_scroll);
}

} // namespace app::pos
