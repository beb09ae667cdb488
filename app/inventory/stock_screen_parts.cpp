/*
 * Builds widgets for the stock screens and feeds scanned codes to a handler one at a time. Enter
 * in the code field goes through take into _waiting, and run awaits the handler for each code in
 * turn. Beside that, typing restarts the _typing timer; a handler about to open a sheet can await
 * untilNoScanIsTyped, which waits on _typed until Enter, an emptied field or the timer wakes it.
 */
#include "app/inventory/stock_screen_parts.h"

#include "app/core/entry_rules.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/card.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/scan_field.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace app {

using theme::AppColors;

StockTabs stockTabs(char16_t scanIcon, const QString &scanLabel)
{
    // Made without a parent, so the caller has to place it; the layout makes both buttons its
    // children.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("StockTabBar"));
    bar->setStyleSheet(QStringLiteral("#StockTabBar { background: %1; border-radius: 14px; }").arg(AppColors::divider.name()));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto *scan = new StockTabButton(scanIcon, scanLabel);
    scan->setObjectName(QStringLiteral("ScanTab"));
    auto *review = new StockTabButton(inventory_icons::listAlt, QStringLiteral("ตรวจสอบ"));
    review->setObjectName(QStringLiteral("ReviewTab"));
    layout->addWidget(scan);
    layout->addWidget(review);
    return {bar, scan, review};
}

QLineEdit *scanCodeField(char16_t icon, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("ScanField"));
    typeScansInto(field);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(48);
    field->setFont(theme::AppFonts::ui(17, QFont::Medium));
    field->setTextMargins(30, 0, 0, 0);
    auto *glyph = new QLabel(QString(QChar(icon)), field);
    glyph->setFont(theme::AppFonts::icon(20));
    setTextColour(glyph, AppColors::textMuted);
    // Clicks on the icon fall through to the field beneath it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setGeometry(14, 0, 26, 48);
    return field;
}

ScanQueue::ScanQueue(QLineEdit *field, Handler handle)
    : QObject(field), _handle(std::move(handle)), _typing(new QTimer(this))
{
    _typing->setSingleShot(true);
    _typing->setInterval(kTypingPauseMs);
    connect(_typing, &QTimer::timeout, this, [this] { _typed.resumeAll(); });
    // textEdited reports the user's edits but not clear(), so the Enter handling below calls
    // typingEnded itself.
    connect(field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            typingEnded();
        else
            _typing->start();
    });
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
        const QString code = field->text();
        if (code.trimmed().isEmpty())
            return;
        // The field is emptied and the timer stopped before take, because take may run the handler
        // at once, and a handler awaiting untilNoScanIsTyped would otherwise find the timer still
        // active.
        field->clear();
        typingEnded();
        take(code);
    });
}

// Runs while _typed still exists, so no waiter is left on a destroyed list.
ScanQueue::~ScanQueue()
{
    // From the event loop, once the screen is gone: what waited sees that and ends.
    while (_typed.resumeNextLater()) {
    }
}

void ScanQueue::typingEnded()
{
    _typing->stop();
    // Not inside the key's own handling: the sheet that waited opens from the event loop.
    QMetaObject::invokeMethod(this, [this] { _typed.resumeAll(); }, Qt::QueuedConnection);
}

QCoro::Task<> ScanQueue::untilNoScanIsTyped()
{
    QPointer<ScanQueue> self(this);
    // Tests again after each wake, since another scan may have begun meanwhile. self comes first:
    // once the queue is gone, _typing may not be read.
    while (self && _typing->isActive()) {
        WaitList::Wait wait = _typed.wait();
        co_await wait;
    }
}

void ScanQueue::take(const QString &code)
{
    _waiting.push_back(code);
    if (!_running)
        run();
}

QCoro::Task<> ScanQueue::run()
{
    QPointer<ScanQueue> self(this);
    _running = true;
    while (!_waiting.empty()) {
        const QString code = _waiting.front();
        // Taken out before the wait, so waiting() does not count the code in hand.
        _waiting.pop_front();
        QCoro::Task<> handling = _handle(code);
        try {
            co_await std::move(handling);
        } catch (const std::exception &error) {
            // The screen reports its own failures; one that slipped through does not hold up the scans after it.
            qWarning() << "[Scan]" << error.what();
        }
        // The screen may have closed during the await and taken the queue with it, and then the
        // members below no longer exist.
        if (!self)
            co_return;
    }
    _running = false;
}

QWidget *summaryCard(const QString &leftLabel, QWidget *leftValue, const QString &rightLabel, QWidget *rightValue)
{
    auto *card = new Card;
    card->setBackground(AppColors::darkTile);
    auto *layout = new QHBoxLayout(card);
    for (const auto &[label, value] : {std::pair{leftLabel, leftValue}, std::pair{rightLabel, rightValue}}) {
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(textLabel(label, 13, QFont::Medium, AppColors::textMuted));
        column->addWidget(value);
        layout->addLayout(column, 1);
    }
    return card;
}

QWidget *stockBottomBar(QPushButton *button)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("StockBottomBar"));
    // Without it the palette colour set below is not painted.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, AppColors::surface);
    bar->setPalette(palette);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 14);
    button->setMinimumHeight(48);
    layout->addWidget(button);
    return bar;
}

int parseCount(const QString &text)
{
    const std::optional<qint64> value = parseEntryWhole(text);
    // The range is checked before narrowing: 3000000000 exceeds INT_MAX and gives 0 instead of a
    // wrapped number. A typed 0 gives the same result as unreadable text.
    return value && *value >= INT_MIN && *value <= INT_MAX ? int(*value) : 0;
}

} // namespace app
