/*
 * Lets the user choose how many people share a bill and shows what each would pay. The buttons and
 * the first fill all go through setCount, which keeps the count in range and brings labels and
 * button states into line with it. show() opens the dialog as a modal and waits: applying closes
 * it with the count as JSON, cancelling closes it without a value, and show() turns these into a
 * number or nothing. The amount per person is for display and is not returned.
 */
#include "app/pos/split_bill_dialog.h"

#include "app/kit/responsive_modal.h"
#include "app/kit/scan_policy.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

namespace {
// The 24 px radius is half of the 48 px side, which makes the button a circle. The icon family is
// named in the style sheet too, because a font set by an outer sheet would override setFont and
// the glyph would not be drawn as an icon.
QPushButton *roundButton(char16_t glyph, const QString &name)
{
    auto *button = new QPushButton(QString(QChar(glyph)));
    button->setObjectName(name);
    button->setFont(AppFonts::icon(22));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 24px;"
                                         " padding: 0; min-height: 48px; max-height: 48px; font-family: 'Material Icons'; }"
                                         "QPushButton:disabled { background: %2; color: %3; }")
                              .arg(PosColors::ink.name(), AppColors::border.name(), AppColors::textMuted.name()));
    return button;
}
} // namespace

SplitBillDialog::SplitBillDialog(int people, double payableAmount, std::function<QString(double)> formatCurrency,
                                 QWidget *parent)
    : QWidget(parent), _count(qBound(1, people, kMaxPeople)), _payable(payableAmount), _format(std::move(formatCurrency))
{
    setObjectName(QStringLiteral("SplitBillDialog"));
    // While this dialog is open, a scan is answered with this message, which asks to finish or
    // close the split first.
    refuseScansWith(this, QStringLiteral("แบ่งจ่ายให้เสร็จ หรือปิดหน้าต่างก่อน แล้วจึงสแกนสินค้า"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 20), 16, &body);
    layout->addWidget(posDialogHeader(PosIcons::group, QStringLiteral("หารบิลตามจำนวนคน"),
                                      QStringLiteral("เลือกจำนวนลูกค้าที่ต้องการหารเท่ากัน")));

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("SplitCounterCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#SplitCounterCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                            .arg(AppColors::surfaceMuted.name(), AppColors::border.name()));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    _minus = roundButton(PosIcons::remove, QStringLiteral("SplitMinusButton"));
    _plus = roundButton(PosIcons::add, QStringLiteral("SplitPlusButton"));
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    _people = posText(QString(), 24, 800, AppColors::textPrimary);
    _people->setObjectName(QStringLiteral("SplitPeopleLabel"));
    _people->setAlignment(Qt::AlignCenter);
    _each = posText(QString(), 13, 500, AppColors::textSecondary);
    _each->setObjectName(QStringLiteral("SplitEachLabel"));
    _each->setAlignment(Qt::AlignCenter);
    middle->addWidget(_people);
    middle->addWidget(_each);
    row->addWidget(_minus);
    row->addLayout(middle, 1);
    row->addWidget(_plus);
    layout->addWidget(card);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = posButton(QStringLiteral("ยกเลิก"), PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("SplitCancelButton"));
    auto *apply = posButton(QStringLiteral("ใช้จำนวนนี้"), PosButtonKind::Dark);
    apply->setObjectName(QStringLiteral("SplitApplyButton"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);

    // A step past either end is harmless to the count, since setCount clamps it.
    connect(_minus, &QPushButton::clicked, this, [this] { setCount(_count - 1); });
    connect(_plus, &QPushButton::clicked, this, [this] { setCount(_count + 1); });
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    // Shared by the apply button and the Enter key, so both close with the same result. It
    // captures the dialog, not the number, and so reads the count as it stands at that moment.
    auto confirm = [this] { ResponsiveModal::pop(this, Json(_count)); };
    connect(apply, &QPushButton::clicked, this, confirm);
    body->setOnEnter(confirm);
    // The count is already set and in range; this call fills the two empty labels and sets the
    // button states, so it must come after the widgets are built.
    setCount(_count);
}

void SplitBillDialog::setCount(int count)
{
    // Clamps instead of refusing: 0 becomes 1 and 51 becomes 50. The lower bound also keeps the
    // division below from dividing by zero.
    _count = qBound(1, count, kMaxPeople);
    _people->setText(QString::number(_count) + QStringLiteral(" คน"));
    // The share is a plain division with no remainder handed out: 100 among 3 goes to the
    // formatter as 33.333..., and shares shown as 33.33 add up to 99.99. Without a formatter only
    // the leading words appear.
    _each->setText(QStringLiteral("คนละ ") + (_format ? _format(_payable / _count) : QString()));
    _minus->setEnabled(_count > 1);
    _plus->setEnabled(_count < kMaxPeople);
}

QCoro::Task<std::optional<int>> SplitBillDialog::show(QWidget *context, int people, double payableAmount,
                                                      std::function<QString(double)> formatCurrency)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [people, payableAmount, formatCurrency] {
        return new SplitBillDialog(people, payableAmount, formatCurrency);
    };
    const Json result = co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
    // Cancel pops without a value, so anything but an integer is read as no choice made.
    if (!result.is_number_integer())
        co_return std::nullopt;
    co_return result.get<int>();
}

} // namespace app::pos
