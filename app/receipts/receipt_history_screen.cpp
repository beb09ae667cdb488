/*
 * Shows the sales history and lets the user filter it, open a receipt and print it again. The
 * model holds the state: buttons and the search field change it or start a load, its changed
 * signal runs rebuild(), and rebuild() redraws pills, caption, total and body from the model
 * alone. A tap on a row turns its record into one shared receipt map, which the detail dialog
 * shows and hands to reprintFromHistory. The coroutines can outlive the screen, so after each wait
 * they check a QPointer before they touch it.
 */
#include "app/receipts/receipt_history_screen.h"

#include "app/core/currency_helper.h"
#include "app/core/json_text.h"
#include "app/kit/list_rows.h"
#include "app/kit/card.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/responsive_content_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/thai_date_range_picker_dialog.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/kit/app_toast.h"
#include "app/printing/print_loading_overlay.h"
#include "app/printing/printer_failure_dialog.h"
#include "app/receipts/completed_receipt_modal.h"
#include "app/receipts/receipt_history_model.h"
#include "app/receipts/receipt_history_rules.h"
#include "app/receipts/receipt_icons.h"
#include "app/receipts/receipt_reprint.h"
#include "app/session/storage_service.h"
#include "app/kit/scan_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// The dark of the chosen range button and of "ทั้งหมด".
const QColor &dark()
{
    return AppColors::textPrimary;
}

// The colour matters only for the chosen pill, as its fill and border; the others share the plain
// surface look. The border is drawn in both states, so choosing a pill does not change its border
// width.
QString pillStyle(bool chosen, const QColor &colour)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                          " padding: 6px 14px; font-size: 14px; font-weight: %4; min-height: 20px; }")
        .arg(chosen ? colour.name() : AppColors::surface.name(), chosen ? AppColors::textOnBrand.name() : AppColors::textSecondary.name(),
             chosen ? colour.name() : AppColors::border.name(), chosen ? QStringLiteral("600") : QStringLiteral("400"));
}

// A receipt row: a tap anywhere opens it.
class ReceiptRow : public QWidget {
public:
    ReceiptRow(bool cancelled, std::function<void()> onTap) : _cancelled(cancelled), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("ReceiptHistoryRow"));
        setFixedHeight(92);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves. Without it the hover fill
        // chosen by underMouse() in paintEvent would lag behind the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixels put the one-pixel outline on pixel centres, so it stays sharp. The other
        // 4 pixels above and below are the gap between cards: a row 92 high draws a card 83 high.
        const QRectF card = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
        // A cancelled row keeps its red tint under the pointer; only the others change on hover.
        const QColor fill = _cancelled ? AppColors::withAlpha(AppColors::error, 0.05)
                                       : (underMouse() ? AppColors::surfaceMuted : AppColors::surface);
        painter.setPen(QPen(_cancelled ? AppColors::withAlpha(AppColors::error, 0.25) : AppColors::border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(card, AppMetrics::radiusMedium, AppMetrics::radiusMedium);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed, even if the pointer has left it.
        // Checking the position lets the user call off a tap by sliding away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    bool _cancelled;
    std::function<void()> _onTap;
};

// A one-line text of the row, cut with "…" when the row is too narrow for it.
ElidedLabel *rowText(const QString &text, int pixelSize, QFont::Weight weight, const QColor &colour)
{
    auto *label = new ElidedLabel(text);
    label->setFont(theme::AppFonts::ui(pixelSize, weight));
    setTextColour(label, colour);
    // Its whole text when the row has room, and never wider.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

// A tag's room is in its margins, not a style-sheet padding, which the label would not know of when it
// measures and cuts its text.
ElidedLabel *tag(const QString &text, const QColor &foreground, const QColor &background)
{
    ElidedLabel *label = rowText(text, 11, QFont::DemiBold, foreground);
    // The colour is written with its alpha, because plain name() drops it and the 10% red of a
    // cancelled receipt would turn solid.
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(background.name(QColor::HexArgb)));
    label->setContentsMargins(8, 1, 8, 1);
    return label;
}

} // namespace

// Builds the parts that stay for the life of the screen; the receipt rows are made in rebuild().
// The model is a child of the screen and is deleted with it.
ReceiptHistoryScreen::ReceiptHistoryScreen(QWidget *parent) : QWidget(parent), _model(new ReceiptHistoryModel(this))
{
    setObjectName(QStringLiteral("ReceiptHistoryScreen"));
    // A QWidget subclass paints its style-sheet background only with this attribute. The
    // #ReceiptHistoryScreen selector keeps that background from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ReceiptHistoryScreen { background: %1; }").arg(AppColors::background.name()));

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL, 0);
    layout->setSpacing(AppMetrics::spaceM);

    // Header.
    auto *refresh = new IconTileButton(icons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 40);
    refresh->setObjectName(QStringLiteral("ReceiptHistoryRefresh"));
    refresh->setToolTip(QStringLiteral("โหลดใหม่"));
    // Passing false asks for page 1 of the current range again, not for the page after the last
    // one loaded.
    connect(refresh, &QAbstractButton::clicked, this, [this] { _model->load(false); });
    auto *header = new KelvaroPageHeader(icons::receiptLong, QStringLiteral("ประวัติการขาย"),
                                         QStringLiteral("ตรวจสอบใบเสร็จและยอดขาย"), {}, refresh);
    header->setPageLead(QStringLiteral("receipt_history"));
    header->setObjectName(QStringLiteral("ReceiptHistoryHeader"));
    layout->addWidget(header);

    // Filters.
    auto *filters = new Card;
    filters->setPadding(AppMetrics::spaceL);
    auto *filterLayout = new QVBoxLayout(filters);
    filterLayout->setSpacing(AppMetrics::spaceM);
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(AppMetrics::spaceS);
    // These keys are the ones rangeFor and rangeCaption compare with. A key they do not know would
    // load and be captioned as today, so a new range has to be added in all three places.
    for (const auto &[key, label] : {std::pair{"today", "วันนี้"}, std::pair{"last7days", "7 วัน"},
                                     std::pair{"last30days", "30 วัน"}, std::pair{"custom", "เลือกเอง"}}) {
        auto *button = new QPushButton(QString::fromUtf8(label));
        button->setObjectName(QStringLiteral("ReceiptHistoryRange_") + QLatin1String(key));
        // rebuild() compares this property with the model's selectedRange to find the chosen
        // button.
        button->setProperty("rangeKey", QLatin1String(key));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // An own copy for the lambda, which runs long after the loop variables are gone.
        const QString rangeKey = QLatin1String(key);
        connect(button, &QPushButton::clicked, this, [this, rangeKey] {
            // Nothing is selected yet at this point: the model changes only after the dialog
            // returns a range, so closing it leaves the old pill and caption in place.
            if (rangeKey == QLatin1String("custom")) {
                selectCustomRange();
                return;
            }
            // The range must be set before the load, which fetches whatever range is current.
            _model->selectRange(rangeKey);
            _model->load(false);
        });
        _rangeButtons << button;
        rangeRow->addWidget(button);
    }
    rangeRow->addSpacing(AppMetrics::spaceS);
    rangeRow->addWidget(new IconLabel(receipticons::dateRange, 18, AppColors::textSecondary));
    _caption = textLabel(QString(), 14, QFont::Medium, AppColors::textSecondary);
    _caption->setObjectName(QStringLiteral("ReceiptHistoryCaption"));
    rangeRow->addWidget(_caption, 1);
    filterLayout->addLayout(rangeRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(AppMetrics::spaceS);
    // Unlike the range buttons, these start no load here. The status is not part of the request;
    // visibleRecords applies it to the records already loaded.
    for (const auto &[key, label, colour] :
         {std::tuple{"all", "ทั้งหมด", dark()}, std::tuple{"completed", "สำเร็จ", AppColors::emerald},
          std::tuple{"cancelled", "ยกเลิก", AppColors::error}}) {
        auto *button = new QPushButton(QString::fromUtf8(label));
        button->setObjectName(QStringLiteral("ReceiptHistoryStatus_") + QLatin1String(key));
        button->setProperty("statusKey", QLatin1String(key));
        // Each status has its own colour when chosen, so it travels with the button as a QColor
        // and rebuild() reads it back.
        button->setProperty("statusColour", colour);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        const QString statusKey = QLatin1String(key);
        connect(button, &QPushButton::clicked, this, [this, statusKey] { _model->setStatusFilter(statusKey); });
        _statusButtons << button;
        statusRow->addWidget(button);
    }
    statusRow->addStretch();
    auto *totalBox = new QWidget;
    totalBox->setObjectName(QStringLiteral("ReceiptHistoryTotalBox"));
    totalBox->setAttribute(Qt::WA_StyledBackground);
    totalBox->setStyleSheet(QStringLiteral("#ReceiptHistoryTotalBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(AppColors::brandLight.name(), AppColors::brandSoft.name()));
    auto *totalLayout = new QVBoxLayout(totalBox);
    totalLayout->setContentsMargins(14, 4, 14, 4);
    totalLayout->setSpacing(0);
    totalLayout->addWidget(textLabel(QStringLiteral("ยอดรวมระบบ"), 11, QFont::Normal, AppColors::textSecondary), 0,
                           Qt::AlignRight);
    // Created empty, like the caption and the failure text; rebuild() fills them.
    _total = textLabel(QString(), 18, QFont::Bold, AppColors::brandDeep);
    _total->setObjectName(QStringLiteral("ReceiptHistoryTotal"));
    totalLayout->addWidget(_total, 0, Qt::AlignRight);
    statusRow->addWidget(totalBox);
    filterLayout->addLayout(statusRow);

    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("ReceiptHistorySearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาเลขเบอร์โต๊ะอาหาร..."));
    _search->setClearButtonEnabled(true);
    {
        // addAction needs a QIcon, so the icon-font character is drawn into a small pixmap. The
        // fill comes first because a new pixmap holds undefined pixels.
        QPixmap glyph(20, 20);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setFont(theme::AppFonts::icon(18));
        painter.setPen(AppColors::textMuted);
        painter.drawText(glyph.rect(), Qt::AlignCenter, QString(QChar(icons::search)));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        _search->addAction(QIcon(glyph), QLineEdit::LeadingPosition);
    }
    // textChanged also fires for the clear button, so emptying the field brings the whole list
    // back without extra code.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _model->setSearchQuery(text); });
    filterLayout->addWidget(_search);
    layout->addWidget(filters);

    // Body: loader or failure, empty, list.
    _body = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera")), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    // The order of the addWidget calls fixes the page numbers that rebuild() uses: 0 loader, 1
    // failure, 2 empty, 3 list. Inserting a page between them means changing those numbers too.
    _body->addWidget(loadingPage);

    auto *failurePage = new QWidget;
    auto *failureLayout = new QVBoxLayout(failurePage);
    failureLayout->addStretch();
    failureLayout->addWidget(new KelvaroLoading(false, QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต")), 0, Qt::AlignCenter);
    _failureText = textLabel(QString(), 15, QFont::Medium, AppColors::textSecondary);
    _failureText->setObjectName(QStringLiteral("ReceiptHistoryError"));
    _failureText->setAlignment(Qt::AlignCenter);
    _failureText->setWordWrap(true);
    failureLayout->addWidget(_failureText);
    auto *retry = new QPushButton(QStringLiteral("ลองใหม่"));
    retry->setObjectName(QStringLiteral("ReceiptHistoryRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { _model->load(false); });
    failureLayout->addWidget(retry, 0, Qt::AlignCenter);
    failureLayout->addStretch();
    _body->addWidget(failurePage);

    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new IconLabel(icons::receiptLong, 72, AppColors::border), 0, Qt::AlignCenter);
    auto *emptyText = textLabel(QStringLiteral("ไม่พบประวัติข้อมูลบิลในตอนนี้"), 16, QFont::Medium, AppColors::textSecondary);
    emptyText->setObjectName(QStringLiteral("ReceiptHistoryEmpty"));
    emptyLayout->addWidget(emptyText, 0, Qt::AlignCenter);
    emptyLayout->addStretch();
    _body->addWidget(emptyPage);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ReceiptHistoryList"));
    // The list takes the width of the viewport, so long texts in a row are cut to fit. With the
    // horizontal bar off, a wider list could not be scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 4, AppMetrics::spaceL);
    _listLayout->setSpacing(2);
    // The layout is already on _list here, as QScrollArea requires; a layout added after setWidget
    // would leave the list invisible.
    scroll->setWidget(_list);
    _body->addWidget(scroll);
    layout->addWidget(_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ResponsiveContentShell(column));

    // Connected before the first load, so that no change the load signals is missed.
    connect(_model, &ReceiptHistoryModel::changed, this, [this] { rebuild(); });
    // The model starts with isLoading true, so this first pass shows the loader and fills the
    // pills and caption before any reply.
    rebuild();
    _model->load(false);
}

// Redraws everything from the model and keeps no state of its own, so it may run at any time and
// any number of times. Pills, caption and total come before the early returns and therefore stay
// current while the body shows the loader or a failure.
void ReceiptHistoryScreen::rebuild()
{
    for (QPushButton *button : _rangeButtons)
        button->setStyleSheet(pillStyle(button->property("rangeKey").toString() == _model->selectedRange, dark()));
    for (QPushButton *button : _statusButtons)
        button->setStyleSheet(pillStyle(button->property("statusKey").toString() == _model->statusFilter,
                                        button->property("statusColour").value<QColor>()));
    _caption->setText(receipthistory::rangeCaption(_model->selectedRange, _model->customRange));
    const QList<Json> visible = _model->visible();
    // The sum follows the status filter and the search, and covers the pages loaded so far.
    // Cancelled receipts add nothing, so under the "cancelled" filter it is 0.
    _total->setText(CurrencyHelper::format(receipthistory::completedTotal(visible)));

    // Only isLoading is tested, not isLoadingMore, so fetching a further page does not by itself
    // replace the list with the loader.
    if (_model->isLoading || _model->hasFailed()) {
        _failureText->setText(_model->errorMessage);
        // A failure wins over loading: with an error message set, page 1 shows even if isLoading
        // is still true.
        _body->setCurrentIndex(_model->hasFailed() ? 1 : 0);
        return;
    }
    // Reached when the range has no receipts and also when the filter or the search hides all the
    // loaded ones.
    if (visible.isEmpty()) {
        _body->setCurrentIndex(2);
        return;
    }
    // The rows are made anew on each pass, so anything that must survive a change belongs in the
    // model and not in a row widget.
    clearLayout(_listLayout);
    for (const Json &record : visible)
        _listLayout->addWidget(buildRow(record));
    if (_model->hasMore) {
        // The text promises 20 receipts at a time, the same number as kPageSize; the two have to
        // change together.
        auto *more = new QPushButton(_model->isLoadingMore ? QStringLiteral("กำลังโหลด...")
                                                           : QStringLiteral("โหลดข้อมูลเพิ่มเติม (ทีละ 20 บิล)..."));
        more->setObjectName(QStringLiteral("ReceiptHistoryLoadMore"));
        more->setProperty("variant", QStringLiteral("secondary"));
        // Disabled while a page is on its way, so a second tap cannot ask for another one.
        more->setEnabled(!_model->isLoadingMore);
        connect(more, &QPushButton::clicked, this, [this] { _model->load(true); });
        _listLayout->addWidget(more);
    }
    // Takes up the spare height, so a short list stays at the top with its rows close together.
    _listLayout->addStretch();
    _body->setCurrentIndex(3);
}

QWidget *ReceiptHistoryScreen::buildRow(const Json &record)
{
    const bool cancelled = receipthistory::isCancelled(record);
    // The lambda holds its own copy of the record, so the tap still opens the right receipt after
    // the model's list has been replaced.
    auto *row = new ReceiptRow(cancelled, [this, record] { showReceiptDetail(record); });
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 16, 12);
    layout->setSpacing(AppMetrics::spaceM);

    const QString method = receipthistory::methodTagOf(record);
    IconLabel *icon = nullptr;
    // Cancellation is checked before the method, so a cancelled receipt gets the warning icon
    // whatever its payment. Apart from PROMPTPAY, all methods share the green icon.
    if (cancelled) {
        icon = new IconLabel(receipticons::warning, 22, AppColors::error);
        icon->setTile(AppColors::surface, 44, 12);
    } else if (method == QLatin1String("PROMPTPAY")) {
        icon = new IconLabel(receipticons::description, 22, AppColors::info);
        icon->setTile(AppColors::withAlpha(AppColors::info, 0.1), 44, 12);
    } else {
        icon = new IconLabel(receipticons::description, 22, AppColors::emerald);
        icon->setTile(AppColors::withAlpha(AppColors::emerald, 0.12), 44, 12);
    }
    icon->setFixedSize(44, 44);
    layout->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(AppMetrics::spaceS);
    // The table's label, the store's name and the cashier's are free texts of up to 100 characters: they are
    // cut to the room the row leaves beside the method and the amount, which always show whole.
    ElidedLabel *table = rowText(receipthistory::tableLabelOf(record), 16, QFont::DemiBold,
                                 cancelled ? AppColors::error.darker(130) : AppColors::textPrimary);
    table->setObjectName(QStringLiteral("ReceiptHistoryTable"));
    // A table's usual label ("โต๊ะ 12", "Walk-in") stays whole: the store's tag gives way first.
    table->setMinimumWidth(qMin(table->sizeHint().width(), 140));
    first->addWidget(table);
    ElidedLabel *store = tag(receipthistory::storeNameTagOf(record), cancelled ? AppColors::error : AppColors::textSecondary,
                             cancelled ? AppColors::withAlpha(AppColors::error, 0.1) : AppColors::surfaceMuted);
    store->setObjectName(QStringLiteral("ReceiptHistoryStore"));
    // Works with the table's minimum, which is its full width up to 140: a label 90 wide keeps its
    // 90, one 200 wide may shrink to 140, and the store's tag may shrink to 40.
    store->setMinimumWidth(40);
    first->addWidget(store);
    first->addStretch();
    texts->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    second->addWidget(new IconLabel(icons::accessTime, 14, AppColors::textMuted));
    second->addWidget(textLabel(receipthistory::timeOf(record), 13, QFont::Normal, AppColors::textSecondary));
    second->addSpacing(10);
    second->addWidget(new IconLabel(icons::person, 14, AppColors::textMuted));
    ElidedLabel *cashier = rowText(receipthistory::cashierOf(record), 13, QFont::Normal, AppColors::textSecondary);
    cashier->setObjectName(QStringLiteral("ReceiptHistoryCashier"));
    second->addWidget(cashier);
    second->addStretch();
    texts->addLayout(second);
    // The stretch of 1 gives the middle column all the spare width, and the icon and the right
    // column keep the width they ask for.
    layout->addLayout(texts, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    ElidedLabel *methodTag = tag(method, cancelled ? AppColors::error : AppColors::textSecondary,
                                 cancelled ? AppColors::withAlpha(AppColors::error, 0.1) : AppColors::surfaceMuted);
    methodTag->setObjectName(QStringLiteral("ReceiptHistoryMethod"));
    // Replaces the Maximum policy from rowText, which would let the tag be squeezed and its text
    // cut.
    methodTag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    right->addWidget(methodTag, 0, Qt::AlignRight);
    auto *amount = textLabel(CurrencyHelper::format(receipthistory::amountOf(record)), 17, QFont::Bold,
                             cancelled ? AppColors::error : AppColors::textPrimary);
    amount->setObjectName(QStringLiteral("ReceiptHistoryAmount"));
    // The line through the amount marks it as one the total leaves out.
    if (cancelled) {
        QFont struck = amount->font();
        struck.setStrikeOut(true);
        amount->setFont(struck);
    }
    right->addWidget(amount, 0, Qt::AlignRight);
    layout->addLayout(right);
    return row;
}

// Lets the user pick a range and loads it. The dialog opens on the last custom range, or on
// everything since the first allowed day if there is none.
QCoro::Task<> ReceiptHistoryScreen::selectCustomRange()
{
    QPointer<ReceiptHistoryScreen> self(this);
    // The model's clock rather than the system's, so a test that sets it also decides the latest
    // day on offer.
    const QDateTime now = ReceiptHistoryModel::clock();
    const QDateTime firstDate(QDate(2020, 1, 1), QTime(0, 0));
    DateTimeRange initial = _model->customRange.value_or(DateTimeRange{firstDate, now});
    // The initial range must lie within the limits given to the picker. An end of 23:59 today,
    // opened again at 14:00, becomes 14:00.
    if (initial.end < firstDate || initial.end > now)
        initial.end = now;
    if (initial.start < firstDate)
        initial.start = firstDate;
    const std::optional<DateTimeRange> picked =
        co_await showThaiDateRangePicker(this, firstDate, QStringLiteral("เลือกช่วงเวลาย้อนหลัง"), initial, now);
    // The screen may have been destroyed while the dialog was open, so self is tested before any
    // member is used. An empty result means no range was picked, and the current one stays.
    if (!self || !picked)
        co_return;
    _model->selectCustomRange(*picked);
    _model->load(false);
}

// The record is taken by value because the coroutine uses it after a wait, when a reference to the
// caller's object might no longer be valid.
QCoro::Task<> ReceiptHistoryScreen::showReceiptDetail(Json record)
{
    QPointer<ReceiptHistoryScreen> self(this);
    // Needed for records that carry no store id of their own: receiptFromRecord uses it as the
    // last fallback.
    const QString signedInBrand = co_await StorageService::getBrandId();
    if (!self)
        co_return;
    // One map for the preview, every reprint and the tax invoice: the dialog writes the paper size and the
    // cashier into it before each print, and the next reprint reads them.
    auto receipt = std::make_shared<Json>(
        receipthistory::receiptFromRecord(record, signedInBrand, QDateTime::currentDateTime()));
    (*receipt)["isReprint"] = true;
    QPointer<QWidget> context(this);
    // The map is copied at the moment of each print, so a reprint includes what the dialog has
    // written into it by then, and later edits do not reach a print already under way.
    receipts::CompletedReceiptModal::show(this, receipt, {}, [receipt, context] {
        return reprintFromHistory(context, *receipt);
    });
}

// Prints one receipt again and reports how it went. Both arguments are taken by value so that they
// last through the waits, and the context is a QPointer because its widget may go away meanwhile.
QCoro::Task<> reprintFromHistory(QPointer<QWidget> context, Json receipt)
{
    const QString brandId = jsonText(receipt, "brand_id").trimmed();
    // The print job and the failure dialog are both given the store id, so without one the reprint
    // stops here with a message and no job is started.
    if (brandId.isEmpty()) {
        AppToast::error(context.data(), QStringLiteral("ไม่พบข้อมูลร้านค้า"));
        co_return;
    }
    // The job owns copies of the receipt and the id. It is handed to the overlay and again to the
    // failure dialog, so it must not depend on this function's locals.
    PrintJob job = [receipt, brandId] { return ReceiptReprint::run(receipt, brandId); };
    const PrintAttempt attempt = co_await PrintLoadingOverlay::runPrint(job, context.data());
    // With the widget gone there is nowhere to show a toast or a dialog, so the outcome is
    // dropped.
    if (!context)
        co_return;
    if (attempt.isCompleted && attempt.success) {
        AppToast::success(context.data(), QStringLiteral("สั่งพิมพ์สำเร็จ"));
        co_return;
    }
    // Stays empty when the print finished and failed. When it had not finished, the dialog
    // receives its future, so it knows of a print still under way besides the job it could run
    // again.
    std::optional<PrintResult> pending;
    if (!attempt.isCompleted)
        pending = attempt.future;
    co_await PrinterFailureDialog::show(brandId, context.data(), job, QStringLiteral("พิมพ์ใบเสร็จซ้ำไม่สำเร็จ"), pending);
}

} // namespace app
