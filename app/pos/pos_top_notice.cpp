/*
 * Shows one notice at a time over a screen: toast picks colour and icon, show puts the card into
 * the screen's overlay and starts a single-shot timer, and the timer, a tap or a newer notice
 * takes it down through hide.
 */
#include "app/pos/pos_top_notice.h"

#include "app/kit/app_overlay.h"
#include "app/pos/pos_style.h"

namespace app::pos {

void PosTopNotice::placeIn(const QRect &area)
{
    ToastCard::placeIn(area.adjusted(0, kTopGap - ToastCard::kTopGap, 0, 0));
}

PosNotices::PosNotices(QWidget *screen) : QObject(screen), _screen(screen)
{
    _timer.setSingleShot(true);
    _timer.setInterval(kDurationMs);
    connect(&_timer, &QTimer::timeout, this, &PosNotices::hide);
}

PosNotices::~PosNotices()
{
    hide();
}

void PosNotices::show(const QColor &colour, char16_t icon, const QString &message)
{
    if (!_screen || !_screen->isVisible())
        return;
    AppOverlay *overlay = AppOverlay::of(_screen);
    if (!overlay)
        return;
    // Goes first so that the old card leaves the overlay and its timer stops, giving the new
    // notice its full 2200 ms.
    hide();
    auto *entry = new PosTopNotice(message, colour, icon);
    entry->setObjectName(QStringLiteral("PosTopNotice"));
    connect(entry, &AnimatedOverlayEntry::tapped, this, &PosNotices::hide);
    _entry = entry;
    overlay->insert(entry);
    _timer.start();
}

void PosNotices::toast(const QString &message, bool isSuccess, char16_t icon)
{
    const char16_t glyph = icon ? icon : (isSuccess ? PosIcons::checkCircle : PosIcons::errorOutline);
    show(isSuccess ? PosColors::noticeSuccess : PosColors::noticeError, glyph, message);
}

void PosNotices::hide()
{
    _timer.stop();
    if (_entry)
        _entry->remove();
    _entry = nullptr;
}

} // namespace app::pos
