/*
 * Loads the recorded stock transactions and shows each one as a card that opens to its product
 * lines. _fetchHistory() sets the _loading and _failed flags and the transaction list, and
 * _buildBody() turns that state into a loading view, a failure view with a retry button, an empty
 * view or the cards. A card builds all its content in its constructor and afterwards only switches
 * between closed and open. The screen lends each card a callback for picture addresses, which
 * depend on the brand id fetched before the history.
 */
#include "app/inventory/stock_import_history_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_rules.h"
#include "app/kit/icon_label.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/session/storage_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// Only the plus has to be added, as the number brings its own minus: 5 gives "+5", 0 gives "+0"
// and -3 gives "-3".
QString signedAmount(qint64 value)
{
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// setFont() replaces the font that textLabel() chose, so the 12 passed there does not decide the
// final size; points does.
QLabel *monospace(const QString &text, int points, const QColor &colour)
{
    QLabel *label = textLabel(text, 12, QFont::Normal, colour);
    label->setFont(QFont(QStringLiteral("monospace"), points));
    return label;
}

} // namespace

// Reads everything it needs from the transaction here and stores neither it nor imageUrl. The
// callback is therefore used only during construction and may refer to the screen that creates the
// card.
TransactionCard::TransactionCard(const Json &transaction, std::function<QString(const QString &)> imageUrl,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionCard"));
    setCursor(Qt::PointingHandCursor);
    const qint64 net = stock::historyNet(transaction);
    // A net of zero counts as incoming, so it gets the STOCK IN badge, the success colour and
    // "+0".
    const bool in = net >= 0;
    const QColor tone = in ? AppColors::success : AppColors::error;
    const QDateTime local = stock::parseLocal(jsonText(transaction, "created_at"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 16, 12);
    outer->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    // The box is a plain widget without a background of its own. paintEvent() of the card draws
    // the rounded tile behind it, using its geometry.
    _dateBox = new QWidget;
    _dateBox->setObjectName(QStringLiteral("DateBox"));
    _dateBox->setFixedSize(56, 60);
    auto *dateLayout = new QVBoxLayout(_dateBox);
    dateLayout->setContentsMargins(0, 6, 0, 6);
    dateLayout->setSpacing(0);
    QLabel *month = textLabel(stock::historyMonth(local), 12, QFont::Medium, AppColors::textSecondary);
    month->setObjectName(QStringLiteral("DateMonth"));
    QLabel *day = textLabel(stock::historyDay(local), 20, QFont::Bold, AppColors::textPrimary);
    // paintEvent() looks for this exact name to give the day a stronger colour than the month, so
    // the two places have to change together.
    day->setObjectName(QStringLiteral("DateDay"));
    dateLayout->addWidget(month, 0, Qt::AlignHCenter);
    dateLayout->addWidget(day, 0, Qt::AlignHCenter);
    top->addWidget(_dateBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *badgeRow = new QHBoxLayout;
    QLabel *badge = textLabel(in ? QStringLiteral("STOCK IN") : QStringLiteral("STOCK OUT"), 11, QFont::Bold, tone);
    badge->setObjectName(QStringLiteral("DirectionBadge"));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 1px 8px;")
                             .arg(AppColors::withAlpha(tone, 0.12).name(QColor::HexArgb)));
    badgeRow->addWidget(badge);
    QLabel *time = monospace(stock::historyTime(local), 10, AppColors::textSecondary);
    time->setObjectName(QStringLiteral("TransactionTime"));
    badgeRow->addWidget(time);
    badgeRow->addStretch(1);
    texts->addLayout(badgeRow);
    const QString note = jsonText(transaction, "note");
    texts->addWidget(textLabel(note.isEmpty() ? QStringLiteral("ทำรายการสต็อก") : note, 15, QFont::DemiBold,
                               AppColors::textPrimary));
    // A null reference shows "-", so the line keeps its place on every card.
    const Json &ref = jsonMember(transaction, "ref_no");
    texts->addWidget(monospace(QStringLiteral("Ref: ") + (ref.is_null() ? QStringLiteral("-") : jsonText(ref)), 9,
                               AppColors::textMuted));
    top->addLayout(texts, 1);
    auto *totals = new QVBoxLayout;
    totals->setSpacing(0);
    totals->addWidget(textLabel(QStringLiteral("ยอดรวม"), 12, QFont::Normal, AppColors::textSecondary), 0, Qt::AlignRight);
    QLabel *netLabel = textLabel(signedAmount(net) + QStringLiteral(" ชิ้น"), 18, QFont::Bold, tone);
    netLabel->setObjectName(QStringLiteral("TransactionNet"));
    totals->addWidget(netLabel, 0, Qt::AlignRight);
    top->addLayout(totals);
    outer->addLayout(top);

    _lines = new QWidget;
    auto *lines = new QVBoxLayout(_lines);
    // The indent of 68 is the date box width of 56 plus the row spacing of 12, which lines the
    // products up with the texts above. Change the three values together.
    lines->setContentsMargins(68, 0, 0, 0);
    lines->setSpacing(8);
    const Json &logs = jsonMember(transaction, "stock_logs");
    // A transaction whose stock_logs is not an array gets no product lines, but the card can still
    // be opened.
    if (logs.is_array())
        for (const Json &log : logs) {
            const Json &master = jsonMember(log, "product_master");
            // When no product object is attached, an empty one takes its place. The lookups below
            // then find nothing and fall back to the deleted product text and "-". The references
            // name and barcode are taken from this local copy, so it has to stay alive through the
            // loop body.
            const Json product = master.is_object() ? master : Json::object();
            const qint64 amount = stock::truncatedAmount(jsonMember(log, "change_amount"));
            auto *row = new QHBoxLayout;
            row->addWidget(productPicture(imageUrl(jsonText(product, "image_url")), 40));
            auto *names = new QVBoxLayout;
            names->setSpacing(0);
            const Json &name = jsonMember(product, "name");
            const Json &barcode = jsonMember(product, "barcode");
            names->addWidget(nameLabel(name.is_null() ? QStringLiteral("สินค้าถูกลบ") : jsonText(name), 14, QFont::Medium,
                                       AppColors::textPrimary));
            names->addWidget(monospace(barcode.is_null() ? QStringLiteral("-") : jsonText(barcode), 9, AppColors::textMuted));
            row->addLayout(names, 1);
            // The colour follows the sign of this line and not the card's net, so an incoming card
            // can contain lines in the error colour.
            row->addWidget(textLabel(signedAmount(amount), 15, QFont::Bold, amount >= 0 ? AppColors::success : AppColors::error));
            lines->addLayout(row);
        }
    // Matches the initial value of _expanded. A child widget is otherwise shown together with its
    // parent, and the card would start open.
    _lines->setVisible(false);
    outer->addWidget(_lines);
}

// The only place that changes _expanded, which keeps the flag and the visibility of the lines in
// step. The repaint is requested because the border and date box colours depend on the flag as
// well.
void TransactionCard::setExpanded(bool expanded)
{
    _expanded = expanded;
    _lines->setVisible(expanded);
    update();
}

void TransactionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card does not toggle it, so a press can be cancelled by dragging away
    // before letting go.
    if (rect().contains(event->position().toPoint()))
        setExpanded(!_expanded);
}

void TransactionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_expanded ? AppColors::textMuted : AppColors::border, 1));
    painter.setBrush(AppColors::surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    // The date box is a direct child of the card, so its geometry is already in the coordinates
    // this painter uses.
    const QRect box = _dateBox->geometry();
    // The border pen is switched off, or the tile would get an outline too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(_expanded ? AppColors::darkTile : AppColors::surfaceMuted);
    painter.drawRoundedRect(QRectF(box), 12, 12);
    // The date's texts follow the box's colour.
    for (QLabel *label : _dateBox->findChildren<QLabel *>())
        setTextColour(label, _expanded ? AppColors::textOnBrand
                                       : (label->objectName() == QStringLiteral("DateDay") ? AppColors::textPrimary
                                                                                            : AppColors::textSecondary));
}

StockImportHistoryScreen::StockImportHistoryScreen(QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("ประวัติการทำรายการ"), QStringLiteral("TRANSACTION HISTORY"), new QWidget, parent)
{
    setObjectName(QStringLiteral("StockImportHistoryScreen"));
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollColumn(_rows, 10));
    // _loading starts as true, so the page shows the loading view until the queued fetch begins.
    // scrollColumn() has to run first because it supplies _rows.
    _buildBody();
    QTimer::singleShot(0, this, [this] { _fetchHistory(); });
}

QString StockImportHistoryScreen::_getImageUrl(const QString &name) const
{
    const QString base = productImageBase();
    // Without a base address a relative name cannot be completed and gives an empty result. A name
    // that starts with "http" does not need the base and is still passed on.
    return base.isEmpty() && !name.startsWith(QStringLiteral("http")) ? QString()
                                                                       : stock::productImageUrl(base, _brandId, name, false);
}

// Used for the first load and for the retry button. Clearing _failed at the start lets a retry
// replace the failure view with the loading view.
QCoro::Task<> StockImportHistoryScreen::_fetchHistory()
{
    // Becomes null if the page is closed during a wait; each use of a member after a co_await is
    // guarded by it.
    QPointer<StockImportHistoryScreen> self(this);
    _loading = true;
    _failed = false;
    _buildBody();
    try {
        const QString brandId = co_await StorageService::getBrandId();
        if (self)
            _brandId = brandId;
        std::vector<Json> transactions = co_await StockApi::history();
        if (self)
            _transactions = std::move(transactions);
    } catch (const std::exception &) {
        // Whatever the std::exception was, only the flag is kept, and the page shows its one
        // connection message. _transactions is not changed.
        if (self)
            _failed = true;
    }
    if (!self)
        co_return;
    _loading = false;
    _buildBody();
}

// Rebuilds the page from the flags and the list. Loading and failure are tested before the list,
// so a reload that fails hides transactions from an earlier load.
void StockImportHistoryScreen::_buildBody()
{
    clearLayout(_rows);
    if (_loading || _failed) {
        _rows->addWidget(new KelvaroLoading(false, _failed ? QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต")
                                                           : QStringLiteral("กำลังเตรียม POS Plattera")),
                         0, Qt::AlignHCenter);
        if (_failed) {
            QLabel *message = textLabel(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), 15, QFont::Medium, AppColors::error);
            message->setObjectName(QStringLiteral("HistoryFailure"));
            _rows->addWidget(message, 0, Qt::AlignHCenter);
            // A failed load is not a dead end: the page can be asked again.
            auto *retry = new QPushButton(QStringLiteral("ลองอีกครั้ง"));
            retry->setObjectName(QStringLiteral("HistoryRetry"));
            connect(retry, &QPushButton::clicked, this, [this] { _fetchHistory(); });
            _rows->addWidget(retry, 0, Qt::AlignHCenter);
        }
    } else if (_transactions.empty()) {
        _rows->addSpacing(48);
        _rows->addWidget(new IconLabel(inventory_icons::history, 56, AppColors::border), 0, Qt::AlignHCenter);
        _rows->addWidget(textLabel(QStringLiteral("ยังไม่มีประวัติการทำรายการ"), 15, QFont::Normal, AppColors::textSecondary),
                         0, Qt::AlignHCenter);
    } else {
        // The cards are new after each rebuild, so any that were open start closed again.
        for (const Json &transaction : _transactions)
            _rows->addWidget(new TransactionCard(transaction, [this](const QString &name) { return _getImageUrl(name); }));
    }
    _rows->addStretch(1);
}

} // namespace app
