/*
 * Shows a modal dialog that takes a cash payment and hands the amount back to the coroutine that
 * opened it. Pad buttons, quick amounts and the keyboard all change one CashEntry, which holds the
 * amount and the rules, and each change is followed by refresh() to bring the labels and the
 * confirm button in line with it. The dialog ends through ResponsiveModal::pop(), with a number
 * when cash was accepted; show() turns that result into an optional, where an empty one means no
 * payment was taken.
 */
#include "app/pos/cash_modal.h"

#include "app/core/currency_helper.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {

constexpr char16_t kPaymentsIcon = 0xef63;
constexpr char16_t kBackspaceIcon = 0xe14a;

// Puts the title on the left and the value at the right edge, with the stretch taking up the space
// between. The value label is made by the caller, so the dialog can keep a pointer to it and
// change its text later; once in the layout, it belongs to the row.
QWidget *summaryRow(const QString &title, QLabel *value, const QColor &titleColour = AppColors::textSecondary)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(posText(title, 14, 500, titleColour));
    layout->addStretch(1);
    layout->addWidget(value);
    return row;
}

QPushButton *padKey(const QString &key, const QString &label, bool danger)
{
    auto *button = new QPushButton(label);
    button->setObjectName(QStringLiteral("CashKey_") + key);
    // The height goes in the style too (its border's two lines less): the application's style sheet gives every
    // button a minimum height, which replaced this one, and the ⌫ was squeezed past its rounded corners.
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    // Without focus, a clicked key cannot take the keyboard away from the dialog, where
    // keyPressEvent() reads typed digits.
    button->setFocusPolicy(Qt::NoFocus);
    const QColor background = danger ? PosColors::redPale : AppColors::surfaceMuted;
    const QColor text = danger ? PosColors::red : AppColors::textPrimary;
    // The third colour is used twice, as the border and as the background while the key is held
    // down.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                                         " font-size: 20px; font-weight: 600; padding: 0; min-height: 30px; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(background.name(), text.name(), AppColors::border.name()));
    if (key == QLatin1String("DEL")) {
        button->setFont(AppFonts::icon(22));
        // A font given in a style sheet wins over setFont(), so the icon family is named here too;
        // in a text font the backspace code point would have no such glyph.
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton { font-family: 'Material Icons'; }"));
    }
    return button;
}

} // namespace

// The entry is checked against the whole total, however many people share it; the head count
// changes only what is displayed.
CashModal::CashModal(int people, double total, QWidget *parent) : QWidget(parent), _entry(total)
{
    setObjectName(QStringLiteral("CashModal"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new PosDialogBody;
    _body = body;
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(14);

    // Counts below 2, zero included, get the plain title. The per-person row further down uses the
    // matching test, people > 1, so the total is never divided by zero.
    const QString title = people < 2 ? QStringLiteral("รับเงินสด")
                                     : QStringLiteral("รับเงินสด · หาร ") + QString::number(people) + QStringLiteral(" คน");
    auto *header = new QHBoxLayout;
    auto *headerTitle = posDialogHeader(kPaymentsIcon, title, QStringLiteral("ระบุจำนวนเงินสดที่ได้รับจากลูกค้า"),
                                        PosColors::green);
    headerTitle->setObjectName(QStringLiteral("CashModalHeader"));
    header->addWidget(headerTitle, 1);
    auto *close = new QPushButton(QString(QChar(PosIcons::close)));
    close->setObjectName(QStringLiteral("CashCloseButton"));
    close->setFont(AppFonts::icon(20));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    close->setFocusPolicy(Qt::NoFocus);
    // The style sheet sets the height it is applied with: it says the button's, or the button is squeezed to
    // its glyph (20 px of the 36 a finger aims at).
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                       " font-family: 'Material Icons'; padding: 0; min-height: 36px; max-height: 36px; }")
            .arg(AppColors::surfaceMuted.name(), AppColors::textSecondary.name()));
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("CashSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and background to this box; a bare rule would also be
    // inherited by the labels inside it.
    summary->setStyleSheet(QStringLiteral("#CashSummary { background: %1; border: 1px solid %2; border-radius: 16px; }")
                               .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(16, 12, 16, 12);
    summaryLayout->setSpacing(6);
    auto *totalValue = posText(CurrencyHelper::format(total), 18, 700, AppColors::textPrimary);
    totalValue->setObjectName(QStringLiteral("CashTotal"));
    summaryLayout->addWidget(summaryRow(QStringLiteral("ยอดรวม"), totalValue));
    if (people > 1) {
        // For display only: 900 shared by 3 shows 300 each, while the cash received is still
        // compared with 900.
        auto *each = posText(CurrencyHelper::format(total / people), 15, 600, PosColors::green);
        each->setObjectName(QStringLiteral("CashPerPerson"));
        summaryLayout->addWidget(
            summaryRow(QStringLiteral("หาร ") + QString::number(people) + QStringLiteral(" คน · คนละ"), each, PosColors::green));
    }
    // Created empty, like the change label below: refresh() fills both at the end of the
    // constructor.
    _received = posText(QString(), 22, 700, AppColors::textPrimary);
    _received->setObjectName(QStringLiteral("CashReceived"));
    summaryLayout->addWidget(summaryRow(QStringLiteral("รับเงิน"), _received));
    _change = posText(QString(), 18, 700, AppColors::textMuted);
    _change->setObjectName(QStringLiteral("CashChange"));
    summaryLayout->addWidget(summaryRow(QStringLiteral("เงินทอน"), _change));
    _warning = posText(QStringLiteral("เงินทอนเกินกำหนด (สูงสุด 999.75 ฿)"), 13, 600, PosColors::red);
    _warning->setObjectName(QStringLiteral("CashOverLimit"));
    // Its room is kept while it is hidden: the keys below never move under a finger when it shows.
    QSizePolicy warningPolicy = _warning->sizePolicy();
    warningPolicy.setRetainSizeWhenHidden(true);
    _warning->setSizePolicy(warningPolicy);
    summaryLayout->addWidget(_warning);
    layout->addWidget(summary);

    auto *quick = new QHBoxLayout;
    quick->setSpacing(8);
    for (const int amount : {20, 50, 100, 500, 1000}) {
        auto *button = posButton(QStringLiteral("+") + QString::number(amount), PosButtonKind::Outline, 42);
        button->setObjectName(QStringLiteral("CashQuick_") + QString::number(amount));
        button->setFocusPolicy(Qt::NoFocus);
        // The amount is captured by value, because the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, amount] { addQuickAmount(amount); });
        quick->addWidget(button, 1);
    }
    layout->addLayout(quick);

    auto *pad = new QGridLayout;
    pad->setSpacing(8);
    const QStringList keys{"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "DEL"};
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        const QString label = key == QLatin1String("DEL") ? QString(QChar(kBackspaceIcon)) : key;
        auto *button = padKey(key, label, key == QLatin1String("C"));
        connect(button, &QPushButton::clicked, this, [this, key] { onNumPadPress(key); });
        // Three keys to a row: "0" at index 10 lands in row 3, column 1, below the 8, and "DEL" at
        // index 11 in column 2.
        pad->addWidget(button, i / 3, i % 3);
    }
    layout->addLayout(pad);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *exact = posButton(QStringLiteral("จ่ายพอดี"), PosButtonKind::Outline, 52);
    exact->setObjectName(QStringLiteral("CashExactButton"));
    _confirm = posButton(QStringLiteral("ยืนยัน"), PosButtonKind::Green, 52);
    _confirm->setObjectName(QStringLiteral("CashConfirmButton"));
    buttons->addWidget(exact, 1);
    buttons->addWidget(_confirm, 2);
    layout->addLayout(buttons);

    // Closes without an amount, which show() reports as an empty optional.
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Returns the total itself, satang included, whatever has been keyed in. This is how a total
    // such as 180.50 is paid exactly, since the pad enters whole baht only.
    connect(exact, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json(_entry.total())); });
    connect(_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // Enter has two ways in, this callback from the body and keyPressEvent() below; both end in
    // confirm(), so the same check applies.
    body->setOnEnter([this] { confirm(); });
    setFocusPolicy(Qt::StrongFocus);
    // Must come after the labels and the confirm button exist, as it writes to all of them. It
    // also sets the opening state: for a total above zero, "0" received, "-" as change and confirm
    // disabled.
    refresh();
}

void CashModal::confirm()
{
    // Checked again here because Enter calls this directly, without passing through the button
    // that refresh() disables.
    if (_entry.canConfirm())
        ResponsiveModal::pop(this, Json(_entry.received()));
}

void CashModal::onNumPadPress(const QString &key)
{
    _entry.press(key);
    refresh();
}

void CashModal::addQuickAmount(int amount)
{
    // An amount that would pass the limit is ignored by the entry: with 9,999,500 received, +1000
    // leaves the number as it was, and the refresh shows the same figures.
    _entry.addQuick(amount);
    refresh();
}

int CashModal::heightForWidth(int width) const
{
    // Asks the body rather than this widget's own layout, which holds only the scroll area and so
    // does not know how tall the content wants to be.
    return _body->hasHeightForWidth() ? _body->heightForWidth(width) : _body->sizeHint().height();
}

void CashModal::keyPressEvent(QKeyEvent *event)
{
    // A keyboard works like the numpad.
    const QString text = event->text();
    // isDigit() also accepts digits of other scripts, such as Thai ones; the entry converts them
    // to ASCII. Backspace drops one digit, while Delete clears the whole amount. Keys not handled
    // here go to QWidget, which lets them travel on to the parent.
    if (text.size() == 1 && text.at(0).isDigit())
        onNumPadPress(text);
    else if (event->key() == Qt::Key_Backspace)
        onNumPadPress(QStringLiteral("DEL"));
    else if (event->key() == Qt::Key_Delete)
        onNumPadPress(QStringLiteral("C"));
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        confirm();
    else
        QWidget::keyPressEvent(event);
}

// Redraws everything that depends on the entry, so it has to follow every change to it. With a
// total of 180.50, 100 received is orange with "-" as change; 200 is green with 19.50 back; 1500
// would give 1319.50 back, above the 999.75 limit, so the change turns red, the warning shows and
// confirm is disabled.
void CashModal::refresh()
{
    _received->setText(_entry.receivedText());
    _received->setStyleSheet(QStringLiteral("color: %1;").arg((_entry.enough() ? PosColors::green : PosColors::orange).name()));
    if (_entry.enough()) {
        _change->setText(CurrencyHelper::format(_entry.change()));
        _change->setStyleSheet(QStringLiteral("color: %1;").arg((_entry.overLimit() ? PosColors::red : PosColors::green).name()));
    } else {
        _change->setText(QStringLiteral("-"));
        _change->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::textMuted.name()));
    }
    _warning->setVisible(_entry.overLimit());
    _confirm->setEnabled(_entry.canConfirm());
}

QCoro::Task<std::optional<double>> CashModal::show(QWidget *context, int people, double total)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [people, total] { return new CashModal(people, total); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    // Only a number counts as a payment; any other result means the dialog was left without one.
    // The caller must therefore test the optional before using the amount.
    if (!result.is_number())
        co_return std::nullopt;
    co_return result.get<double>();
}

} // namespace app::pos
