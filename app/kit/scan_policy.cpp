/*
 * Keeps a form's scan rules in a ScanPolicy child of its widget: the setters write into it, and a
 * scan refused over the form finds it again through the overlay entry. Lookups create nothing, so
 * null means no rules were set.
 */
#include "app/kit/scan_policy.h"

#include "app/kit/app_overlay.h"

#include <QWidget>

namespace app {

ScanPolicy *ScanPolicy::of(QWidget *widget)
{
    auto *policy = widget->findChild<ScanPolicy *>(QString(), Qt::FindDirectChildrenOnly);
    // Parented to the widget, so the next call finds this same object and it is deleted with the
    // widget.
    return policy ? policy : new ScanPolicy(widget);
}

const ScanPolicy *ScanPolicy::ownOf(const QWidget *widget)
{
    return widget ? widget->findChild<ScanPolicy *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

const ScanPolicy *ScanPolicy::ofEntry(const OverlayEntry *entry)
{
    // Searches all descendants, unlike ownOf: the rules hang on the form, which may sit deep
    // inside the entry.
    return entry ? entry->findChild<ScanPolicy *>() : nullptr;
}

QString ScanPolicy::noticeOf(const ScanPolicy *policy, const QString &otherwise)
{
    // An empty notice counts as unset.
    return policy && !policy->notice.isEmpty() ? policy->notice : otherwise;
}

OverlayEntry *overlayEntryOf(QWidget *widget)
{
    // Starts at `widget` itself, so an entry yields itself.
    for (; widget; widget = widget->parentWidget())
        if (auto *entry = qobject_cast<OverlayEntry *>(widget))
            return entry;
    return nullptr;
}

void refuseScansWith(QWidget *form, const QString &notice)
{
    ScanPolicy::of(form)->notice = notice;
}

void endFormOnScan(QWidget *form, std::function<void()> end)
{
    ScanPolicy::of(form)->end = std::move(end);
}

void letScansThrough(QWidget *form)
{
    ScanPolicy::of(form)->through = true;
}

QString defaultScanRefusal()
{
    return QStringLiteral("สแกนไม่ได้ขณะนี้ ปิดหน้าต่างที่เปิดอยู่ก่อน แล้วจึงสแกนสินค้า");
}

QString menuScanRefusal()
{
    return QStringLiteral("ปิดเมนูก่อน แล้วจึงสแกนสินค้า");
}

QString pageScanRefusal()
{
    return QStringLiteral("หน้านี้สแกนสินค้าไม่ได้ ไปที่หน้าขายก่อน แล้วจึงสแกนสินค้า");
}

} // namespace app
