/*
 * Keeps entries stacked above the pages of a host widget. insert makes an entry a child of the
 * host and records it in _entries; from then on the event filter places the entries again when the
 * host resizes and raises them when another widget joins it. Entries are held by QPointer, so a
 * deleted one drops out. The static lookups climb from a widget through its parents to the nearest
 * overlay.
 */
#include "app/kit/app_overlay.h"

#include "app/kit/press_guard.h"
#include "app/kit/toast_card.h"

#include <algorithm>

#include <QChildEvent>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>

namespace app {

namespace {
QPointer<AppOverlay> g_root;
}

void OverlayEntry::remove()
{
    // Hidden at once but deleted from the event loop, since the call may come from the entry's own
    // press handling. Until then entries() still lists it.
    hide();
    deleteLater();
}

AnimatedOverlayEntry::AnimatedOverlayEntry(int enterMs, QWidget *parent) : OverlayEntry(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    auto *enter = new QVariantAnimation(this);
    enter->setDuration(enterMs);
    enter->setStartValue(0.0);
    enter->setEndValue(1.0);
    // Fast first, then slowing: halfway through the time, progress is 1 - 0.5^3 = 0.875.
    enter->setEasingCurve(QEasingCurve::OutCubic);
    connect(enter, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        update();
    });
    enter->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnimatedOverlayEntry::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // A tap takes the entry away: the partners of that press are not for what it uncovers.
    if (parentWidget())
        refuseSecondPress(window());
    emit tapped();
}

AppOverlay::AppOverlay(QWidget *host) : QObject(host), _host(host)
{
    setObjectName(QStringLiteral("AppOverlay"));
    host->installEventFilter(this);
}

AppOverlay *AppOverlay::find(const QWidget *host)
{
    return host ? host->findChild<AppOverlay *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

OverlayEntry *AppOverlay::keysHolderAbove(const QWidget *within)
{
    const QList<OverlayEntry *> holders = keysHoldersAbove(within);
    return holders.isEmpty() ? nullptr : holders.first();
}

QList<OverlayEntry *> AppOverlay::keysHoldersAbove(const QWidget *within)
{
    QList<OverlayEntry *> holders = entriesAbove(within);
    holders.removeIf([](const OverlayEntry *entry) { return !entry->holdsKeys(); });
    return holders;
}

QList<OverlayEntry *> AppOverlay::entriesAbove(const QWidget *within)
{
    // The climb ends at the first overlay, even an empty one; overlays further out are not asked.
    for (const QWidget *widget = within; widget; widget = widget->parentWidget())
        if (AppOverlay *overlay = find(widget)) {
            QList<OverlayEntry *> entries = overlay->entries(); // raised in this order: the last is on top
            std::reverse(entries.begin(), entries.end());
            return entries;
        }
    return {};
}

AppOverlay *AppOverlay::of(QWidget *context)
{
    if (!context)
        return nullptr;
    for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (AppOverlay *overlay = find(widget))
            return overlay;
        // Tested after find, so an overlay the window already has is reused; a new one belongs to
        // the window and goes with it.
        if (widget->isWindow())
            return new AppOverlay(widget);
    }
    return nullptr;
}

AppOverlay *AppOverlay::root()
{
    return g_root;
}

void AppOverlay::setRoot(AppOverlay *overlay)
{
    g_root = overlay;
}

void AppOverlay::insert(OverlayEntry *entry)
{
    _entries.removeAll(nullptr);
    // setParent hides a widget, so show has to follow it; placing in between gives the entry its
    // size before it appears.
    entry->setParent(_host);
    _entries.append(entry);
    entry->placeIn(_host->rect());
    entry->show();
    entry->raise();
}

QList<OverlayEntry *> AppOverlay::entries() const
{
    QList<OverlayEntry *> list;
    for (const auto &entry : _entries)
        if (entry)
            list << entry.data();
    return list;
}

void AppOverlay::closeAll()
{
    // A dialog's close resumes the code that awaited it at once, which may open another.
    QList<QPointer<OverlayEntry>> dismissed;
    // Each pass works on its own copy of the list, so an entry opened by a dismissal is met in the
    // next pass; a pass that dismisses nothing ends the loop. dismissed is needed because a
    // closing entry stays listed until it is deleted.
    for (bool again = true; again;) {
        again = false;
        for (OverlayEntry *entry : entries()) {
            if (qobject_cast<ToastCard *>(entry) || dismissed.contains(entry))
                continue;
            dismissed << entry;
            entry->dismiss();
            again = true;
        }
    }
}

void AppOverlay::placeAll()
{
    for (OverlayEntry *entry : entries())
        entry->placeIn(_host->rect());
}

void AppOverlay::raiseAll()
{
    _raisePending = false;
    // In insertion order, so the entries keep their stacking among themselves.
    for (OverlayEntry *entry : entries())
        entry->raise();
}

bool AppOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        if (event->type() == QEvent::Resize) {
            placeAll();
        } else if (event->type() == QEvent::ChildAdded && !_raisePending) {
            // A widget added to the host later stacks on top; put the entries back above it.
            auto *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && !qobject_cast<OverlayEntry *>(child)) {
                // The flag folds several widgets added in one turn into a single raise, run from
                // the event loop.
                _raisePending = true;
                QTimer::singleShot(0, this, &AppOverlay::raiseAll);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
