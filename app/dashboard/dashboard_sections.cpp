/*
 * Builds the dashboard's sections as fresh widget trees from the shared state: the overview tiles,
 * the view switch, the revenue chart, ranked lists and the tabbed reports. Figures go from the
 * state's JSON lists through the rules' readers into labels or small painted widgets. Buttons and
 * the chart write back to the state by its setters and hold no selection of their own. Most
 * sections show the values of the moment they were built and must be made again after a change;
 * the chart and its selection line instead follow the state's selection signal.
 */
#include "app/dashboard/dashboard_sections.h"

#include "app/core/currency_helper.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/dashboard/dashboard_icons.h"
#include "app/dashboard/dashboard_rules.h"
#include "app/dashboard/dashboard_state.h"
#include "app/dashboard/smooth_line_chart_painter.h"
#include "app/dashboard/wiggling_sync_icon.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/list_rows.h"
#include "app/kit/icon_label.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/touch_scrolling.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
using dashboard::amountOf;
using dashboard::countOf;

namespace {

// The card comes without a layout; the caller installs one. The padding differs between sections,
// while the shadow is the same for each card made here.
Card *whiteCard(int padding = AppMetrics::spaceL)
{
    auto *card = new Card;
    card->setPadding(padding);
    card->setShadow(SoftShadow{AppColors::withAlpha(AppColors::shadow, 0.05), 12, 3});
    return card;
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
    return line;
}

// A label whose text is cut with an ellipsis to the width it gets.
class Elided : public QLabel {
public:
    // Keeps the full text apart from the shown one, since QLabel's own text is overwritten with
    // the shortened form. With shrink set, the font gets smaller before anything is cut.
    Elided(const QString &text, int size, QFont::Weight weight, const QColor &colour, bool shrink = false)
        : _full(text), _shrink(shrink), _size(size)
    {
        setFont(theme::AppFonts::ui(size, weight));
        setTextColour(this, colour);
        // Ignoring the horizontal size hint lets a layout make the label narrower than its text.
        // Otherwise a long product name would force the whole row wider and never be shortened.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setMinimumWidth(10);
        setText(text);
    }

protected:
    // Fits the text to the new width, measuring from the stored full text and starting size each
    // time. That way a label that was cut while narrow gets its text and size back when it widens.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        QFont f = font();
        if (_shrink) {
            // Large values shrink to fit rather than lose digits.
            int size = _size;
            f.setPixelSize(size);
            // Goes down one pixel at a time and stops at 10. A value of size 22 that fits at 17
            // ends at 17; one that is still too wide at 10 is cut by the ellipsis step below.
            while (size > 10 && QFontMetrics(f).horizontalAdvance(_full) > width()) {
                f.setPixelSize(--size);
            }
            setFont(f);
        }
        setText(QFontMetrics(f).elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
    bool _shrink;
    int _size;
};

// Renders one character of the icon font into a pixmap, because QPushButton takes a QIcon and not
// a glyph.
QIcon glyphIcon(char16_t glyph, const QColor &colour, int size)
{
    // Twice the pixels with a device ratio of 2 keeps the glyph sharp on dense screens. For size
    // 16 the pixmap has 32 × 32 pixels, yet the painter still works in 16 × 16 logical units.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(theme::AppFonts::icon(size));
    painter.setPen(colour);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    // Painting is finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// The selected look is fixed when the button is made. Showing another choice therefore takes new
// buttons, not a change to the existing ones.
QPushButton *toggleButton(const QString &label, char16_t icon, bool selected, const QColor &iconColour, int labelSize,
                          int iconSize)
{
    auto *button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, but a click does not move the focus here.
    button->setFocusPolicy(Qt::TabFocus);
    button->setMinimumHeight(38);
    button->setIcon(glyphIcon(icon, selected ? AppColors::textOnBrand : iconColour, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    // The hover colour of a selected button repeats its normal background, so hovering does not
    // make it look unselected.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                         " padding: 0 12px; font-size: %3px; font-weight: 600; min-height: 38px; }"
                                         "QPushButton:hover { background: %4; }")
                              .arg(selected ? AppColors::darkTile.name() : QStringLiteral("transparent"),
                                   selected ? AppColors::textOnBrand.name() : AppColors::textSecondary.name(),
                                   QString::number(labelSize),
                                   selected ? AppColors::darkTile.name() : AppColors::surfaceMuted.name()));
    return button;
}

// A row of a ranked or report list: leading widget, title with a line under it, amount with a line under it.
QWidget *reportRow(QWidget *leading, const QString &title, const QString &subtitle, const QString &amount,
                   const QString &amountNote)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(AppMetrics::spaceM);
    // A null leading widget is allowed and simply leaves the texts at the left edge.
    if (leading)
        layout->addWidget(leading);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new Elided(title, 14, QFont::DemiBold, AppColors::textPrimary));
    // Ranked lists pass an empty subtitle; leaving the label out avoids a blank second line.
    if (!subtitle.isEmpty())
        texts->addWidget(new Elided(subtitle, 12, QFont::Normal, AppColors::textSecondary));
    // The texts take the width that the amount column leaves over. They need this stretch because
    // their labels report no width wish of their own, while the amount keeps its natural width and
    // is not shortened.
    layout->addLayout(texts, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(1);
    right->addWidget(textLabel(amount, 15, QFont::Bold, AppColors::textPrimary), 0, Qt::AlignRight);
    right->addWidget(textLabel(amountNote, 12, QFont::Normal, AppColors::textSecondary), 0, Qt::AlignRight);
    layout->addLayout(right);
    return row;
}

// A metric of the overview card; the sales tile takes taps while sales wait to be uploaded.
class MetricTile : public QWidget {
public:
    // Left empty for tiles that do not react; the release handler tests it before calling.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must happen inside the tile, so pressing and then sliding off cancels the
        // tap.
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap();
    }
};

// The place number on a disc.
class RankDisc : public QWidget {
public:
    // The place counts from 1. First and second place get a fill of their own, and from the third
    // on the discs look alike.
    RankDisc(int place, int side) : _place(place)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = _place == 1 ? AppColors::withAlpha(AppColors::sunshine, 0.35)
                                        : (_place == 2 ? AppColors::border : AppColors::surfaceMuted);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        painter.setPen(_place == 1 ? AppColors::warning.darker(120) : AppColors::textSecondary);
        painter.setFont(theme::AppFonts::ui(12, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_place));
    }

private:
    int _place;
};

// A heading with an optional explanatory line, which wraps because these sentences can be longer
// than a narrow card.
QWidget *titled(const QString &title, const QString &line = QString())
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(textLabel(title, 15, QFont::Bold, AppColors::textPrimary));
    if (!line.isEmpty()) {
        auto *note = textLabel(line, 12, QFont::Normal, AppColors::textSecondary);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    return box;
}

// A column of the hourly chart: amount, bar and hour; a tap tells the hour's figures.
class HourColumn : public QWidget {
public:
    // Keeps its own copy of the entry but only a pointer to the toast's context widget, which must
    // therefore outlive the column. The scale value is the same for each column of a strip, so
    // their heights can be compared.
    HourColumn(const Json &entry, double best, QWidget *toastContext) : _entry(entry), _best(best), _context(toastContext)
    {
        setFixedSize(56, 180);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("DashboardHourColumn"));
    }

protected:
    // Draws from the bottom up: the hour, the bar standing 4 px above it, and the amount above the
    // bar. The fixed widget height of 180 leaves room for the tallest bar and its label.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double revenue = amountOf(jsonMember(_entry, "revenue"));
        const double bar = dashboard::hourlyBarHeight(revenue, _best);
        const QRectF hourBox(0, height() - 18, width(), 18);
        painter.setFont(theme::AppFonts::ui(11, QFont::Medium));
        painter.setPen(AppColors::textSecondary);
        painter.drawText(hourBox, Qt::AlignCenter, dashboard::hourText(_entry));
        // Worked for a full bar of 110: the hour box starts at 162, so the bar spans 48 to 158,
        // and the amount's box runs from 30 to 46. The bar is 14 wide and centred in the column.
        const QRectF barRect(width() / 2.0 - 7, hourBox.top() - 4 - bar, 14, bar);
        // Hours without sales keep their short bar in grey, so the hour is still visible and can
        // be tapped, but they get no amount above it.
        if (revenue > 0) {
            QLinearGradient fill(barRect.topLeft(), barRect.bottomLeft());
            fill.setColorAt(0, AppColors::indigo);
            fill.setColorAt(1, AppColors::darkTile);
            painter.setBrush(fill);
        } else {
            QLinearGradient fill(barRect.topLeft(), barRect.bottomLeft());
            fill.setColorAt(0, AppColors::border);
            fill.setColorAt(1, AppColors::textMuted);
            painter.setBrush(fill);
        }
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(barRect, 4, 4);
        if (revenue > 0) {
            QFont font = theme::AppFonts::ui(11, QFont::DemiBold);
            const QString label = dashboard::formatShortLabel(revenue);
            // Shrinks the amount until it fits 52 of the 56 px, but not below 7 px.
            while (font.pixelSize() > 7 && QFontMetrics(font).horizontalAdvance(label) > width() - 4)
                font.setPixelSize(font.pixelSize() - 1);
            painter.setFont(font);
            painter.setPen(AppColors::textPrimary);
            painter.drawText(QRectF(0, barRect.top() - 18, width(), 16), Qt::AlignCenter, label);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The toast is shown on the context widget rather than on this column, which is replaced
        // when the page is rebuilt.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            AppToast::show(_context, dashboard::hourlyToastText(_entry), ToastOptions{true, std::nullopt, dashboardicons::barChart});
    }

private:
    Json _entry;
    double _best;
    QWidget *_context;
};

// The share bar of a payment method.
class ShareBar : public QWidget {
public:
    // Takes a fraction from 0 to 1, not a percentage.
    ShareBar(double fraction, const QColor &colour) : _fraction(fraction), _colour(colour)
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::surfaceMuted);
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(_colour);
        // The clamp keeps the bar inside its track for shares below 0 or above 1. A fraction of
        // 0.25 on a 300 px track fills 75 px.
        painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(_fraction, 0.0, 1.0), height()), 3, 3);
    }

private:
    double _fraction;
    QColor _colour;
};

struct MethodLook {
    QColor colour;
    char16_t icon;
};

// Gives each kind of payment a colour and an icon; the colour is used for both the tile and the
// share bar, which ties them together.
MethodLook lookOf(dashboard::PaymentMethod::Kind kind)
{
    switch (kind) {
    case dashboard::PaymentMethod::Kind::cash:
        return {AppColors::emerald, dashboardicons::money};
    case dashboard::PaymentMethod::Kind::promptpay:
        return {AppColors::info, dashboardicons::qrCodeScanner};
    case dashboard::PaymentMethod::Kind::transfer:
        return {AppColors::success, dashboardicons::accountBalance};
    // Leaves the switch for the common return below. As no default label is used, a compiler can
    // warn when a new kind has no case here.
    case dashboard::PaymentMethod::Kind::other:
        break;
    }
    return {AppColors::brandDark, dashboardicons::creditCard};
}

// The icon's own colour at 12% opacity forms the tile behind it, so one argument sets both.
IconLabel *tile(char16_t icon, const QColor &colour, int side = 36)
{
    auto *label = new IconLabel(icon, 18, colour);
    label->setTile(AppColors::withAlpha(colour, 0.12), side, 10);
    label->setFixedSize(side, side);
    return label;
}

// Builds one column per entry in the order of the list, all scaled to the best hour. With no
// entries it returns the placeholder card instead.
QWidget *hourlySection(DashboardState *state, QWidget *toastContext)
{
    const QList<Json> &hours = state->data.hourlySales;
    if (hours.isEmpty())
        return dashboardview::emptySection(QStringLiteral("ไม่มีข้อมูลยอดขายรายชั่วโมงในช่วงเวลานี้"));
    auto *card = whiteCard();
    auto *layout = new QVBoxLayout(card);
    layout->addWidget(titled(QStringLiteral("การกระจายตัวยอดขายรายชั่วโมง"),
                             QStringLiteral("วิเคราะห์ช่วงเวลาที่ยอดขายสูงสุดของวัน (หน่วย: บาท)")));
    // Finds the highest revenue in a first pass, since a column needs the scale at the time it is
    // created. Starting at 0 means negative revenues cannot lower it.
    double best = 0;
    for (const Json &entry : hours)
        best = std::max(best, amountOf(jsonMember(entry, "revenue")));
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The height rule divides by this value, so a period in which no hour sold anything uses 1 in
    // place of 0. The columns then all get the minimum height.
    for (const Json &entry : hours)
        row->addWidget(new HourColumn(entry, best == 0 ? 1 : best, toastContext));
    row->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("DashboardHourly"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(strip);
    // Lets the strip fill the viewport when there are few columns, with the stretch holding them
    // at the left. With 24 columns it needs 24 × 56 = 1344 px and scrolls sideways in a narrower
    // card.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The columns are 180 high; the other 16 px leave space for the horizontal scroll bar.
    scroll->setFixedHeight(196);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), because QScrollArea switches the background fill on for the
    // widget it is given. Turning it off lets the white card show through.
    strip->setAutoFillBackground(false);
    layout->addWidget(scroll);
    return card;
}

// Lists the payment methods in the order they arrived, each with its share of the sum over this
// same list. The percentages thus relate to the listed methods and not to the summary's revenue.
QWidget *paymentSection(DashboardState *state)
{
    const QList<Json> &entries = state->data.paymentStats;
    if (entries.isEmpty())
        return dashboardview::emptySection(QStringLiteral("ไม่มีข้อมูลช่องทางการชำระเงินในช่วงเวลานี้"));
    auto *card = whiteCard();
    auto *layout = new QVBoxLayout(card);
    layout->addWidget(titled(QStringLiteral("สัดส่วนช่องทางการชำระเงิน")));
    double total = dashboard::totalRevenue(entries);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Dividers go before each row but the first, so none is left hanging at the top or the
        // bottom of the card.
        if (i)
            layout->addWidget(divider());
        const Json &entry = entries[i];
        const dashboard::PaymentMethod method = dashboard::paymentMethodOf(entry);
        const MethodLook look = lookOf(method.kind);
        const double revenue = amountOf(jsonMember(entry, "revenue"));
        layout->addWidget(reportRow(tile(look.icon, look.colour), method.label,
                                    QString::number(countOf(jsonMember(entry, "orders"))) + QStringLiteral(" บิล"),
                                    CurrencyHelper::format(revenue), dashboard::shareText(revenue, total)));
        // shareOf() gives a percentage and the bar wants a fraction. 250 of 1000 is 25, which
        // becomes 0.25 here while the row's text reads 25.0%.
        layout->addWidget(new ShareBar(dashboard::shareOf(revenue, total) / 100, look.colour));
    }
    return card;
}

// Works on a sorted copy, so the best table comes first and the list in the state keeps its order.
QWidget *tableSection(DashboardState *state)
{
    const QList<Json> entries = dashboard::sortedByRevenue(state->data.tableStats);
    if (entries.isEmpty())
        return dashboardview::emptySection(QStringLiteral("ไม่มีข้อมูลยอดขายรายโต๊ะในช่วงเวลานี้"));
    auto *card = whiteCard();
    auto *layout = new QVBoxLayout(card);
    layout->addWidget(titled(QStringLiteral("สถิติตามโต๊ะและประเภทออเดอร์")));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i)
            layout->addWidget(divider());
        const Json &entry = entries[i];
        // Evaluated once, as the answer decides both the icon and the line under the title.
        const bool takeaway = dashboard::isTakeaway(entry);
        layout->addWidget(reportRow(takeaway ? tile(dashboardicons::shoppingBag, AppColors::warning)
                                             : tile(dashboardicons::tableRestaurant, AppColors::info),
                                    dashboard::tableTitle(entry),
                                    takeaway ? QStringLiteral("Takeaway") : QStringLiteral("ทานที่ร้าน"),
                                    CurrencyHelper::format(amountOf(jsonMember(entry, "revenue"))),
                                    QString::number(countOf(jsonMember(entry, "orders"))) + QStringLiteral(" บิล")));
    }
    return card;
}

// The initial on a circle, or the picture when the address is a web one.
QWidget *avatar(const Json &entry, const QString &name)
{
    // Made in either case: it is the result itself when there is no web address, and otherwise it
    // is handed to the network image.
    auto *initial = textLabel(dashboard::cashierInitial(name), 15, QFont::Bold, AppColors::textSecondary);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(36, 36);
    initial->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(AppColors::border.name()));
    const QString url = jsonText(jsonMember(entry, "avatarUrl"));
    // An empty address or one that does not begin with "http", such as a relative path, ends with
    // the initial and no request.
    if (url.isEmpty() || !url.startsWith(QLatin1String("http")))
        return initial;
    auto *picture = new NetworkImage(url, initial);
    picture->setCornerRadius(18);
    picture->setFixedSize(36, 36);
    return picture;
}

// Ranks the sellers by revenue and numbers them by position after sorting. Two sellers with equal
// revenue therefore still get different numbers.
QWidget *cashierSection(DashboardState *state)
{
    const QList<Json> entries = dashboard::sortedByRevenue(state->data.cashierStats);
    if (entries.isEmpty())
        return dashboardview::emptySection(QStringLiteral("ไม่มีข้อมูลยอดขายรายบุคคลในช่วงเวลานี้"));
    auto *card = whiteCard();
    auto *layout = new QVBoxLayout(card);
    layout->addWidget(titled(QStringLiteral("ประสิทธิภาพและยอดขายรายบุคคล")));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i)
            layout->addWidget(divider());
        const Json &entry = entries[i];
        // Resolved once, so the title and the initial on the avatar come from the same text.
        const QString name = dashboard::cashierName(entry);
        auto *leading = new QWidget;
        auto *lead = new QHBoxLayout(leading);
        lead->setContentsMargins(0, 0, 0, 0);
        lead->setSpacing(AppMetrics::spaceS);
        auto *place = textLabel(QString::number(i + 1), 15, QFont::Bold,
                                i == 0 ? AppColors::warning.darker(130) : (i == 1 ? AppColors::textSecondary : AppColors::textMuted));
        // A fixed width keeps the avatars in one line when the numbers reach two digits.
        place->setFixedWidth(24);
        place->setAlignment(Qt::AlignCenter);
        lead->addWidget(place);
        lead->addWidget(avatar(entry, name));
        layout->addWidget(reportRow(leading, name, QStringLiteral("บทบาท: ผู้ขาย/แคชเชียร์"),
                                    CurrencyHelper::format(amountOf(jsonMember(entry, "revenue"))),
                                    QString::number(countOf(jsonMember(entry, "orders"))) + QStringLiteral(" บิล")));
    }
    return card;
}

// The report tabs: one row of four from 520 px, else two rows of two.
class AdvancedTabBar : public Card {
public:
    // The limit itself counts as wide: 519 px gives two rows and 520 px gives one.
    static constexpr int kCompactBelow = 520;

    // Sets up an empty grid only. The buttons depend on the width, which is not known yet, so they
    // are made by the first resize or show event.
    explicit AdvancedTabBar(DashboardState *state) : _state(state)
    {
        setObjectName(QStringLiteral("DashboardAdvancedTabs"));
        setPadding(6);
        setShadowEnabled(false);
        setBorderColour(AppColors::border);
        _grid = new QGridLayout(this);
        _grid->setSpacing(4);
    }

    // False also before the first layout, when the arrangement is still undecided.
    bool isCompact() const { return _compact == 1; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Card::resizeEvent(event);
        const int compact = width() < kCompactBelow ? 1 : 0;
        // Buttons are remade when the width crosses the limit, not on each resize step. From the
        // starting value of -1 the first resize differs from both arrangements and so builds them.
        if (compact != _compact) {
            _compact = compact;
            build();
        }
    }
    void showEvent(QShowEvent *event) override
    {
        Card::showEvent(event);
        // Covers a bar that is shown without having handled a resize; if the buttons exist
        // already, nothing happens.
        if (_compact < 0) {
            _compact = width() < kCompactBelow ? 1 : 0;
            build();
        }
    }

private:
    // Replaces the buttons with a set for the current arrangement. It takes the selected tab from
    // the state each time, so a change of width keeps the choice.
    void build()
    {
        clearLayout(_grid);
        struct Tab {
            const char *label;
            char16_t icon;
        };
        // The position in this array is the tab number stored in the state and matched by the
        // switch in advancedReports(), so the two orders must agree.
        const Tab tabs[] = {{"รายชั่วโมง", dashboardicons::schedule},
                            {"การชำระเงิน", dashboardicons::payments},
                            {"โต๊ะ/ออเดอร์", dashboardicons::tableRestaurant},
                            {"พนักงาน", dashboardicons::people}};
        const bool compact = _compact == 1;
        for (int i = 0; i < 4; ++i) {
            auto *button = toggleButton(QString::fromUtf8(tabs[i].label), tabs[i].icon, _state->advancedTab == i,
                                        AppColors::textSecondary, compact ? 11 : 12, compact ? 13 : 14);
            button->setObjectName(QStringLiteral("DashboardAdvancedTab_%1").arg(i));
            DashboardState *state = _state;
            // The handler holds the state pointer and the number, not the bar, so it does not
            // depend on the bar once the state has been told.
            QObject::connect(button, &QPushButton::clicked, button, [state, i] { state->setAdvancedTab(i); });
            // Index / 2 is the row and index % 2 the column: tab 2 lands in row 1, column 0, and
            // tab 3 beside it.
            if (compact)
                _grid->addWidget(button, i / 2, i % 2);
            else
                _grid->addWidget(button, 0, i);
        }
        // In one row, an empty fifth column takes the spare width and the buttons stay at the
        // left. A grid keeps its stretch factors when its items are removed, so the compact form
        // must set this back to 0.
        if (!compact)
            _grid->setColumnStretch(4, 1);
        else
            _grid->setColumnStretch(4, 0);
    }

    DashboardState *_state;
    QGridLayout *_grid;
    // -1 means not arranged yet, 0 one row, 1 two rows.
    int _compact = -1;
};

} // namespace

// The chart keeps no data of its own: it reads the state at each paint and repaints when the
// selection signal comes.
DashboardChartView::DashboardChartView(DashboardState *state, QWidget *parent) : QWidget(parent), _state(state)
{
    setObjectName(QStringLiteral("DashboardChart"));
    // A touch picks a point and a drag moves the pick; the page does not scroll from here.
    TouchScrolling::setDragOff(this, true);
    setFixedHeight(kHeight + 16); // room for the bottom grid label
    setCursor(Qt::PointingHandCursor);
    // QWidget::update has several overloads, so the one without arguments must be named for the
    // connection.
    connect(state, &DashboardState::chartSelectionChanged, this, qOverload<>(&QWidget::update));
}

// The plot's rectangle in widget coordinates, used for drawing and for picking alike. If the two
// used different margins, a touch would select a point beside the one under the finger.
QRectF DashboardChartView::chartArea() const
{
    return QRectF(kLeftMargin, 8, width() - kLeftMargin - 8, kHeight);
}

// Derives the series again on each paint, so a selection change needs a repaint and nothing more.
void DashboardChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const dashboard::ChartSeries series = dashboard::chartSeries(_state->data.chartData);
    const QRectF area = chartArea();
    // True as soon as one value differs from 0, negative ones included. An empty list gives false,
    // so both an empty period and one made up of zeros show the message below.
    const bool anySales = std::any_of(series.values.begin(), series.values.end(), [](double v) { return v != 0; });
    // From here on the origin is the plot's corner, which is why the painter and the message get
    // sizes starting at 0, 0.
    painter.translate(area.topLeft());
    if (series.values.isEmpty()) {
        // The grid alone: an empty period draws no curve.
        SmoothLineChartPainter({0.0, 0.0}, std::nullopt).paint(painter, area.size());
    } else {
        SmoothLineChartPainter(series.values, _state->selectedChartIndex).paint(painter, area.size());
    }
    if (!anySales) {
        painter.setFont(theme::AppFonts::ui(14, QFont::Medium));
        painter.setPen(AppColors::textSecondary);
        // Taking 30 px off the bottom of the box raises the centred text by 15 px.
        painter.drawText(QRectF(QPointF(0, 0), area.size()).adjusted(0, 0, 0, -30), Qt::AlignCenter,
                         dashboard::kNoSalesInPeriod);
    }
}

// Turns a horizontal position in the widget into one in the plot and leaves the choice of point to
// the state. The height of the touch plays no part, so a tap far above the curve still picks.
void DashboardChartView::pick(double x)
{
    // The series holds one point per entry, so the length of the raw list is enough and no series
    // has to be built for each move.
    const int count = int(_state->data.chartData.size());
    _state->selectChartPoint(count, x - chartArea().left(), chartArea().width());
}

void DashboardChartView::mousePressEvent(QMouseEvent *event)
{
    pick(event->position().x());
}

void DashboardChartView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves the pick along while the left button is held; a move without it changes nothing.
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().x());
}

namespace dashboardview {

// The shared placeholder for a section without data. It returns a finished card, so callers can
// use it in place of their own.
QWidget *emptySection(const QString &text)
{
    auto *card = whiteCard(AppMetrics::spaceXl);
    auto *layout = new QVBoxLayout(card);
    auto *label = textLabel(text, 14, QFont::Normal, AppColors::textMuted);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("DashboardEmptySection"));
    layout->addWidget(label);
    return card;
}

// Shows sales, orders and the average per bill, with a VAT strip below when there is VAT. The
// callback is attached only while sales wait for upload, and that is settled when the widget is
// built.
QWidget *metricsOverview(DashboardState *state, std::function<void()> onSalesTap)
{
    const dashboard::SummaryFigures figures = dashboard::summaryFigures(state->data.summary);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceS);

    auto *card = whiteCard(AppMetrics::spaceM);
    card->setObjectName(QStringLiteral("DashboardMetrics"));
    auto *row = new QHBoxLayout(card);
    row->setSpacing(AppMetrics::spaceS);
    // Makes one tile. Child widgets let the mouse through so that taps land on the tile itself,
    // whose release handler decides what to do.
    auto metric = [](const QColor &colour, char16_t icon, const QString &label, const QString &value, bool animating,
                     const QString &subtitle, const QString &name) {
        auto *tileBox = new MetricTile;
        tileBox->setObjectName(name);
        auto *layout = new QVBoxLayout(tileBox);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->setSpacing(2);
        QWidget *glyph = nullptr;
        // The moving icon takes the place of the still one, so the sales tile itself shows that an
        // upload is pending.
        if (animating) {
            glyph = new WigglingSyncIcon(icon, colour);
        } else {
            auto *still = new IconLabel(icon, 16, colour);
            still->setTile(AppColors::withAlpha(colour, 0.1), 30, 8);
            still->setFixedSize(30, 30);
            glyph = still;
        }
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(glyph);
        // The list names QWidget* as its type so that both labels can be walked in one loop, the
        // caption first. The value is the one that shrinks before it is cut.
        for (QWidget *text : std::initializer_list<QWidget *>{
                 new Elided(label, 12, QFont::Normal, AppColors::textSecondary),
                 new Elided(value, 22, QFont::Bold, AppColors::textPrimary, true)}) {
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(text);
        }
        if (!subtitle.isEmpty()) {
            auto *note = new Elided(subtitle, 11, QFont::Medium, AppColors::warning);
            note->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(note);
        }
        layout->addStretch();
        return tileBox;
    };
    auto metricDivider = [] {
        auto *line = new QWidget;
        line->setFixedSize(1, 54);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
        return line;
    };
    // One test governs the caption, the note on the tile and the strip, so they appear and
    // disappear together.
    const bool withVat = figures.vat > 0;
    const bool pending = state->pendingSyncCount > 0;
    MetricTile *sales = metric(AppColors::darkTile, dashboardicons::trendingUp,
                                QStringLiteral("ยอดขาย") + (withVat ? QStringLiteral(" (รวม VAT)") : QString()),
                                CurrencyHelper::format(figures.revenue), pending,
                                withVat ? QStringLiteral("VAT: ") + CurrencyHelper::format(figures.vat) : QString(),
                                QStringLiteral("DashboardSalesTile"));
    if (pending) {
        sales->setCursor(Qt::PointingHandCursor);
        // The callback is moved into the tile and must not be used further down. Without pending
        // sales the tile's own callback stays empty and taps do nothing.
        sales->onTap = std::move(onSalesTap);
    }
    // The three tiles share the same stretch factor, so they divide the width evenly around the 1
    // px dividers.
    row->addWidget(sales, 1);
    row->addWidget(metricDivider(), 0, Qt::AlignVCenter);
    row->addWidget(metric(AppColors::indigo, dashboardicons::receipt, QStringLiteral("ออเดอร์"),
                          dashboard::formatNumber(figures.orders), false, QString(), QStringLiteral("DashboardOrdersTile")),
                   1);
    row->addWidget(metricDivider(), 0, Qt::AlignVCenter);
    row->addWidget(metric(AppColors::emerald, dashboardicons::showChart, QStringLiteral("ต่อบิล"),
                          CurrencyHelper::format(figures.perBill), false, QString(), QStringLiteral("DashboardPerBillTile")),
                   1);
    column->addWidget(card);

    if (withVat) {
        auto *strip = whiteCard(AppMetrics::spaceM);
        strip->setObjectName(QStringLiteral("DashboardVatStrip"));
        auto *layout = new QHBoxLayout(strip);
        layout->setSpacing(AppMetrics::spaceS);
        layout->addWidget(new IconLabel(dashboardicons::accountBalanceWallet, 16, AppColors::textSecondary));
        layout->addWidget(textLabel(QStringLiteral("ยอดก่อนภาษี: ") + CurrencyHelper::format(figures.subtotal), 13,
                                    QFont::Medium, AppColors::textSecondary));
        layout->addStretch();
        auto *chip = new QWidget;
        chip->setObjectName(QStringLiteral("DashboardVatChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        // The colour is written with its alpha part. The plain name() form leaves alpha out and
        // would give a solid chip instead of a 10% tint.
        chip->setStyleSheet(QStringLiteral("#DashboardVatChip { background: %1; border-radius: 8px; }")
                                .arg(AppColors::withAlpha(AppColors::warning, 0.1).name(QColor::HexArgb)));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 3, 10, 3);
        chipRow->setSpacing(4);
        chipRow->addWidget(new IconLabel(dashboardicons::percent, 14, AppColors::warning));
        chipRow->addWidget(textLabel(QStringLiteral("ภาษี 7% (VAT): ") + CurrencyHelper::format(figures.vat), 13,
                                     QFont::DemiBold, AppColors::warning));
        layout->addWidget(chip);
        column->addWidget(strip);
    }
    return box;
}

// The three buttons write the view number to the state: 0 the chart, 1 products, 2 toppings. The
// screen switches on the same numbers, so the order of the array is part of that agreement.
QWidget *viewToggle(DashboardState *state)
{
    auto *bar = new Card;
    bar->setObjectName(QStringLiteral("DashboardViewToggle"));
    bar->setPadding(6);
    bar->setShadowEnabled(false);
    bar->setBorderColour(AppColors::border);
    auto *row = new QHBoxLayout(bar);
    row->setSpacing(4);
    struct Choice {
        const char *label;
        char16_t icon;
        QColor colour;
    };
    const Choice choices[] = {{"กราฟรายได้", dashboardicons::showChart, AppColors::textSecondary},
                              {"เมนูขายดี", dashboardicons::emojiEvents, AppColors::warning},
                              {"ท็อปปิ้งฮิต", dashboardicons::localPizza, AppColors::error}};
    for (int i = 0; i < 3; ++i) {
        auto *button = toggleButton(QString::fromUtf8(choices[i].label), choices[i].icon, state->chartView == i,
                                    choices[i].colour, 13, 16);
        button->setObjectName(QStringLiteral("DashboardView_%1").arg(i));
        QObject::connect(button, &QPushButton::clicked, button, [state, i] { state->setChartView(i); });
        // Equal stretch gives the buttons the same width whatever their label lengths.
        row->addWidget(button, 1);
    }
    return bar;
}

// Stacks the selection line, the chart and the day labels. The labels are fixed at build time; the
// line above the chart is updated in place by the lambda below.
QWidget *chartSection(DashboardState *state)
{
    auto *card = whiteCard();
    card->setObjectName(QStringLiteral("DashboardChartSection"));
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(AppMetrics::spaceM);

    // The chosen point's day and amount; follows the selection without rebuilding the page.
    auto *selection = new QWidget;
    selection->setObjectName(QStringLiteral("DashboardChartSelection"));
    selection->setAttribute(Qt::WA_StyledBackground);
    selection->setStyleSheet(QStringLiteral("#DashboardChartSelection { background: %1; border-radius: 10px; }")
                                 .arg(AppColors::brandLight.name()));
    auto *selectionRow = new QHBoxLayout(selection);
    selectionRow->setContentsMargins(12, 8, 12, 8);
    selectionRow->addWidget(new IconLabel(dashboardicons::calendarToday, 16, AppColors::brandDeep));
    auto *day = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    day->setObjectName(QStringLiteral("DashboardChartSelectionDay"));
    selectionRow->addWidget(day, 1);
    auto *amount = textLabel(QString(), 16, QFont::Bold, AppColors::brandDeep);
    amount->setObjectName(QStringLiteral("DashboardChartSelectionAmount"));
    selectionRow->addWidget(amount);
    layout->addWidget(selection);
    // Fills or hides the selection line from the current state. It captures plain pointers to the
    // two labels, which are children of the selection widget and are deleted with it.
    auto showSelection = [state, selection, day, amount] {
        const dashboard::ChartSeries series = dashboard::chartSeries(state->data.chartData);
        const std::optional<int> index = state->selectedChartIndex;
        // The index is checked against the present series, as the selection is stored apart from
        // the data. An index of 6 with only five points hides the line instead of reading past the
        // end.
        const bool shown = index && *index >= 0 && *index < series.values.size();
        selection->setVisible(shown);
        if (shown) {
            day->setText(dashboard::formatDateFriendly(series.labels[*index]));
            amount->setText(CurrencyHelper::format(series.values[*index]));
        }
    };
    // Called once by hand, since the signal reports later changes and not the selection that
    // already exists.
    showSelection();
    // The selection widget is the connection's context: when a rebuild deletes it, Qt drops the
    // connection and the lambda cannot touch deleted labels.
    QObject::connect(state, &DashboardState::chartSelectionChanged, selection, showSelection);

    layout->addWidget(new DashboardChartView(state));
    const QStringList axis = dashboard::chartAxisLabels(dashboard::chartSeries(state->data.chartData).labels);
    auto *labels = new QHBoxLayout;
    // The same left and right margins as the plot area, so the outer labels line up with the ends
    // of the curve.
    labels->setContentsMargins(DashboardChartView::kLeftMargin, 0, 8, 0);
    for (qsizetype i = 0; i < axis.size(); ++i) {
        // Stretches between the labels push the first to the left end and the last to the right;
        // with three, the middle one settles between them.
        if (i)
            labels->addStretch();
        auto *label = textLabel(axis[i], 12, QFont::Normal, AppColors::textMuted);
        label->setObjectName(QStringLiteral("DashboardChartAxis_%1").arg(i));
        labels->addWidget(label);
    }
    layout->addLayout(labels);
    return card;
}

// The place is the position in the list as received, without sorting here, so the order of the
// reply is the ranking. The caller supplies the text for an empty list because products and
// toppings share this code.
QWidget *topList(const QList<Json> &entries, const QString &emptyText)
{
    if (entries.isEmpty()) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 40, 0, 40);
        auto *label = textLabel(emptyText, 14, QFont::Normal, AppColors::textMuted);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("DashboardEmptySection"));
        layout->addWidget(label);
        return box;
    }
    auto *card = whiteCard();
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i)
            layout->addWidget(divider());
        const Json &entry = entries[i];
        // The index starts at 0 and the disc counts from 1. The quantity is shown in its text
        // form, whereas order counts elsewhere pass through countOf().
        layout->addWidget(reportRow(new RankDisc(int(i + 1), 26), dashboard::rankedName(entry), QString(),
                                    CurrencyHelper::format(amountOf(jsonMember(entry, "revenue"))),
                                    jsonText(jsonMember(entry, "qty")) + QStringLiteral(" ชิ้น")));
    }
    return card;
}

// Builds the heading, the tab bar and the one report that is selected; the other three are not
// created until their tab is chosen. The toast context is needed just for the hourly columns.
QWidget *advancedReports(DashboardState *state, QWidget *toastContext)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("DashboardAdvancedReports"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, AppMetrics::spaceS, 0, 0);
    layout->setSpacing(AppMetrics::spaceM);
    auto *header = new QHBoxLayout;
    auto *icon = new IconLabel(dashboardicons::insights, 18, AppColors::indigo);
    icon->setTile(AppColors::withAlpha(AppColors::indigo, 0.12), 34, 10);
    icon->setFixedSize(34, 34);
    header->addWidget(icon);
    header->addWidget(textLabel(QStringLiteral("รายงานขั้นสูง"), 17, QFont::Bold, AppColors::textPrimary));
    header->addStretch();
    layout->addLayout(header);
    layout->addWidget(new AdvancedTabBar(state));
    switch (state->advancedTab) {
    case 1:
        layout->addWidget(paymentSection(state));
        break;
    case 2:
        layout->addWidget(tableSection(state));
        break;
    case 3:
        layout->addWidget(cashierSection(state));
        break;
    // Tab 0 and any unknown number show the hourly report.
    default:
        layout->addWidget(hourlySection(state, toastContext));
        break;
    }
    return box;
}

} // namespace dashboardview

} // namespace app
