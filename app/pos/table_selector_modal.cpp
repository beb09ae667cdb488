/*
 * Lets the cashier pick a table from a grid of square tiles, shown as a dialog in wide windows and
 * as a bottom sheet in narrow ones. The selector reads the screen state's published data once when
 * it is built and again on each change signal, and rebuilds the tiles only when a table or its
 * occupied mark differs. A tapped tile closes the selector and passes its table to the callback
 * given at construction. When opened through show(), that callback only stores the table, and the
 * caller's function receives it after the closing is complete.
 */
#include "app/pos/table_selector_modal.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/pos_style.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

// A square tile: table mark, label scaled down to fit, and the free or occupied word.
class TableTile : public QAbstractButton {
public:
    // The occupied mark is fixed for the tile's life; a change of it comes as a new tile. It is
    // also set as a property, which makes it readable from outside this file.
    TableTile(const QString &label, bool occupied, bool large) : _label(label), _occupied(occupied), _large(large)
    {
        setCursor(Qt::PointingHandCursor);
        // Tiles can be reached with the Tab key, but a click does not move the focus to them.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAccessibleName(QStringLiteral("ชื่อโต๊ะ ") + label);
        setAccessibleDescription(occupied ? QStringLiteral("โต๊ะมีลูกค้า") : QStringLiteral("โต๊ะว่าง"));
        setProperty("occupied", occupied);
    }
    bool hasHeightForWidth() const override { return true; }
    // The height follows the width the grid assigns, which keeps the tile square.
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return QSize(96, 96); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor tint = _occupied ? PosColors::slate : PosColors::green;
        painter.setPen(QPen(_occupied ? PosColors::grey : AppColors::withAlpha(PosColors::green, 0.35), _occupied ? 1.4 : 1));
        painter.setBrush(isDown() ? AppColors::divider : (_occupied ? PosColors::greyPale : PosColors::greenPale));
        painter.drawRoundedRect(box, 16, 16);
        // The vertical positions are shares of the box height, so the tile scales as a whole. For
        // a box 100 high the icon takes 8 to 38, the label 38 to 68 and the word 68 to 90.
        const qreal unit = box.height();
        painter.setPen(tint);
        painter.setFont(AppFonts::icon(int(unit * 0.24)));
        painter.drawText(QRectF(box.left(), box.top() + unit * 0.08, box.width(), unit * 0.3), Qt::AlignCenter,
                         QString(QChar(PosIcons::table)));
        QFont labelFont = AppFonts::ui(_large ? 22 : 18, QFont::ExtraBold);
        const qreal room = box.width() - 12;
        const qreal natural = QFontMetricsF(labelFont).horizontalAdvance(_label);
        // Shrinks the font by the ratio of room to natural width, never below 8 pixels. With 84
        // pixels of room, a label 168 wide at size 22 is drawn at 11. The second condition avoids
        // a division by zero when the label is empty and the box is so narrow that the room is
        // negative.
        if (natural > room && natural > 0)
            labelFont.setPixelSize(qMax(8, int(labelFont.pixelSize() * room / natural)));
        painter.setFont(labelFont);
        painter.setPen(AppColors::textPrimary);
        painter.drawText(QRectF(box.left() + 6, box.top() + unit * 0.38, room, unit * 0.3), Qt::AlignCenter, _label);
        painter.setFont(AppFonts::ui(_large ? 13 : 11, QFont::Bold));
        painter.setPen(tint);
        painter.drawText(QRectF(box.left(), box.top() + unit * 0.68, box.width(), unit * 0.22), Qt::AlignCenter,
                         _occupied ? QStringLiteral("มีออเดอร์") : QStringLiteral("ว่าง"));
    }

private:
    QString _label;
    bool _occupied;
    bool _large;
};

// Null becomes an empty text, which isOccupied() takes as having no id.
QString trimmedLower(const Json &value)
{
    return value.is_null() ? QString() : jsonText(value).trimmed().toLower();
}

} // namespace

bool TableSelectorModal::isOccupied(const Json &table, const Json &unpaidOrders)
{
    const QString id = trimmedLower(jsonMember(table, "id"));
    // A table without an id is never occupied; otherwise it would match every order that has no
    // table_id.
    if (id.isEmpty() || !unpaidOrders.is_array())
        return false;
    for (const Json &order : unpaidOrders)
        if (trimmedLower(jsonMember(order, "table_id")) == id)
            return true;
    return false;
}

// The layout is chosen once, 7 columns for the dialog and 4 for the sheet, and does not change
// while the selector is open. A null state is accepted; the tiles then wait for a direct call of
// setData().
TableSelectorModal::TableSelectorModal(PosScreenState *state, bool asDialog, std::function<void(const Json &)> onChosen,
                                       QWidget *parent)
    : QWidget(parent), _asDialog(asDialog), _columns(asDialog ? 7 : 4), _onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("TableSelectorModal"));
    refuseScansWith(this, QStringLiteral("เลือกโต๊ะให้เสร็จ หรือปิดหน้าต่างก่อน แล้วจึงสแกนสินค้า"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new PosDialogBody;
    if (!asDialog)
        body->setTopRadius(24);
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    // The sheet needs less space at the top because its drag handle comes first.
    layout->setContentsMargins(22, asDialog ? 22 : 10, 22, 18);
    layout->setSpacing(14);
    if (!asDialog) {
        auto *handle = new QWidget;
        handle->setFixedSize(40, 4);
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(PosColors::stoneLight.name()));
        layout->addWidget(handle, 0, Qt::AlignHCenter);
    }
    auto *headerRow = new QHBoxLayout;
    headerRow->addWidget(posDialogHeader(PosIcons::table, QStringLiteral("เลือกโต๊ะอาหาร"),
                                         QStringLiteral("พิมพ์ QR Code หรือเลือกโต๊ะเพื่อเปิดออเดอร์"), PosColors::orange),
                         1);
    auto *close = posCloseButton(QStringLiteral("TableSelectorClose"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(headerRow);

    auto *area = new QWidget;
    _stack = new QStackedLayout(area);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _gridHost = new QWidget;
    _gridHost->setAutoFillBackground(false);
    _grid = new QGridLayout(_gridHost);
    _grid->setContentsMargins(0, 0, 4, 0);
    _grid->setSpacing(asDialog ? 10 : 8);
    scroll->setWidget(_gridHost);
    _loading = new KelvaroLoading(false, QStringLiteral("กำลังโหลดข้อมูลโต๊ะ"));
    _loading->setObjectName(QStringLiteral("TableSelectorLoading"));
    _none = posText(QStringLiteral("ไม่มีข้อมูลโต๊ะในระบบ"), 15, 500, AppColors::textMuted);
    _none->setObjectName(QStringLiteral("TableSelectorEmpty"));
    // The member is a plain QWidget pointer, while posText() gives a label, so the cast is needed
    // to reach setAlignment().
    static_cast<QLabel *>(_none)->setAlignment(Qt::AlignCenter);
    // The order of the pages matters, as setData() selects them by number: 0 is the grid, 1 the
    // loading mark, 2 the text for no tables.
    _stack->addWidget(scroll);
    auto *loadingHost = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingHost);
    loadingLayout->addWidget(_loading, 0, Qt::AlignCenter);
    _stack->addWidget(loadingHost);
    _stack->addWidget(_none);
    layout->addWidget(area, 1);

    if (state) {
        QPointer<PosScreenState> watched(state);
        // With this widget as the context, the connection ends when the selector is destroyed. The
        // guarded pointer keeps the handler from reading a state that is gone.
        connect(state, &PosScreenState::tableSelectorDataChanged, this, [this, watched] {
            if (watched)
                setData(watched->_tableSelectorData);
        });
        // The signal reports only later changes, so the present data is taken over here. This has
        // to come after the grid and the stack exist, because setData() fills them.
        setData(state->_tableSelectorData);
    }
}

QSize TableSelectorModal::sizeHint() const
{
    return QSize(960, 660);
}

// The given width plays no part: the dialog is always 660 high and the sheet takes 78 percent of
// its window, so 780 in a window 1000 high.
int TableSelectorModal::heightForWidth(int) const
{
    if (_asDialog)
        return 660;
    const QWidget *top = window();
    return top ? int(top->height() * 0.78) : 480;
}

void TableSelectorModal::setData(const TableSelectorData &data)
{
    // The screen publishes on each of its refreshes; the tiles are built again only when what they show
    // changed, so a tap is never lost to a grid built again under the finger, and the grid keeps its place.
    const Json &tables = data.tables;
    // Describes what would be seen: one pair of table and occupied mark per tile or, with no
    // tables, just the loading flag. A new order at a free table changes it; another order at a
    // table already occupied does not.
    Json shown = Json::array();
    if (tables.is_array() && !tables.empty())
        for (const Json &table : tables)
            shown.push_back(Json::array({table, isOccupied(table, data.unpaidOrders)}));
    else
        shown = Json(data.isLoading);
    // The stored value starts as null, which equals neither an array nor a flag, so the first call
    // always builds.
    if (shown == _shown)
        return;
    _shown = std::move(shown);
    clearLayout(_grid);
    if (!tables.is_array() || tables.empty()) {
        _stack->setCurrentIndex(data.isLoading ? 1 : 2);
        return;
    }
    int index = 0;
    for (const Json &table : tables) {
        // A missing label and an empty one both end as "?", so no tile is left without a mark.
        const QString label = jsonMember(table, "label").is_null() ? QStringLiteral("?") : jsonText(table, "label");
        auto *tile = new TableTile(label.isEmpty() ? QStringLiteral("?") : label, isOccupied(table, data.unpaidOrders),
                                   _asDialog);
        tile->setObjectName(QStringLiteral("TableTile_%1").arg(index));
        // The table is captured as a copy, because the data passed in may be replaced while the
        // tile is still on screen.
        connect(tile, &QAbstractButton::clicked, this, [this, table] {
            // Taken into a local first, so that the member of this selector is not read after
            // pop() has begun to close it.
            const auto chosen = _onChosen;
            ResponsiveModal::pop(this);
            if (chosen)
                chosen(table);
        });
        // Fills row by row: tile 9, counted from 0, goes to row 1, column 2 with 7 columns, and to
        // row 2, column 1 with 4.
        _grid->addWidget(tile, index / _columns, index % _columns);
        ++index;
    }
    // All columns get the same share, even empty ones, so two tables do not stretch across the
    // whole width.
    for (int column = 0; column < _columns; ++column)
        _grid->setColumnStretch(column, 1);
    // By now the index is the number of tiles. The row that takes the spare height lies below the
    // last tile: 9 tiles in 7 columns use rows 0 and 1, and row 2 stretches.
    _grid->setRowStretch(index / _columns + 1, 1);
    _stack->setCurrentIndex(0);
}

QCoro::Task<> TableSelectorModal::show(QWidget *context, PosScreenState *state, std::function<void(const Json &)> onSelected)
{
    // The chosen table is kept until the selector has closed; then it goes to onSelected.
    auto chosen = std::make_shared<Json>();
    // Without a context there is no window to measure, and the sheet is used.
    const bool asDialog = context && context->window()->width() >= kDialogFrom;
    QPointer<PosScreenState> guard(state);
    // The guard turns into a null pointer if the state is destroyed before the selector is built,
    // a case the constructor accepts.
    auto build = [guard, asDialog, chosen] {
        return new TableSelectorModal(guard, asDialog, [chosen](const Json &table) { *chosen = table; });
    };
    if (asDialog) {
        const ResponsiveModalOptions options = posDialogOptions();
        co_await showResponsiveModal(build, context, 960, options);
    } else {
        ResponsiveModalOptions options;
        co_await showPosSheet(build, context, 10000, options);
    }
    // A selector closed without a choice ends here and does not call onSelected.
    if (!chosen->is_null() && onSelected)
        onSelected(*chosen);
}

} // namespace app::pos
