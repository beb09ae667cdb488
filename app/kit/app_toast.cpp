/*
 * Shows one toast at a time, kept in g_current with its running timer in g_timer. show finds an
 * overlay, clears the old toast, inserts a new card and starts the timer; a tap, the timeout and
 * the next show all end in hide, which drops both.
 */
#include "app/kit/app_toast.h"

#include "app/kit/app_overlay.h"
#include "app/kit/toast_card.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace app {

using theme::AppColors;
namespace icons = theme::MaterialIcons;

namespace {

QPointer<ToastCard> g_current;
std::shared_ptr<void> g_timer;
AppToast::Scheduler g_scheduler;

std::shared_ptr<void> startTimer(int ms, std::function<void()> fire)
{
    if (g_scheduler)
        return g_scheduler(ms, std::move(fire));
    // Owned by the application, so one left at exit goes with it.
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
    timer->start();
    // Released from inside its own timeout, so it goes later.
    auto *handle = new QPointer<QTimer>(timer);
    // Letting go of the handle cancels the timer. The QPointer covers a timer that the application
    // deleted first: then there is nothing left to stop.
    return std::shared_ptr<void>(handle, [](void *p) {
        auto *pointer = static_cast<QPointer<QTimer> *>(p);
        if (*pointer) {
            (*pointer)->stop();
            (*pointer)->deleteLater();
        }
        delete pointer;
    });
}

AppOverlay *resolveOverlay(QWidget *context)
{
    // A hidden context is passed over, so a toast from a page no longer shown goes to the root
    // overlay, or failing that to the one around the root navigator.
    if (context && context->isVisible())
        if (AppOverlay *overlay = AppOverlay::of(context))
            return overlay;
    if (AppOverlay *overlay = AppOverlay::root())
        return overlay;
    if (Navigator *navigator = Navigator::root())
        return AppOverlay::of(navigator);
    return nullptr;
}

} // namespace

void AppToast::show(QWidget *context, const QString &message, const ToastOptions &options)
{
    AppOverlay *overlay = resolveOverlay(context);
    if (!overlay) {
        qDebug().noquote() << "[AppToast] Unable to resolve OverlayState to show toast: " + message;
        return;
    }
    // Comes after the overlay is found, so a failed call leaves the current toast up, and before
    // the new card, so the old timer cannot close it.
    hide();
    const QColor colour = options.color.value_or(options.isSuccess ? AppColors::success : AppColors::error);
    const char16_t icon = options.icon.value_or(options.isSuccess ? icons::checkCircle : icons::errorOutline);
    auto *card = new ToastCard(message, colour, icon);
    QObject::connect(card, &ToastCard::tapped, card, [] { hide(); });
    overlay->insert(card);
    g_current = card;
    g_timer = startTimer(kDurationMs, [] { hide(); });
}

void AppToast::success(QWidget *context, const QString &message)
{
    show(context, message, ToastOptions{true, AppColors::success, icons::checkCircle});
}

void AppToast::error(QWidget *context, const QString &message)
{
    show(context, message, ToastOptions{false, AppColors::error, icons::errorOutline});
}

void AppToast::warning(QWidget *context, const QString &message)
{
    // Both colour and icon are given, so the false here does not select the error look.
    show(context, message, ToastOptions{false, AppColors::warning, icons::infoOutline});
}

void AppToast::hide()
{
    g_timer.reset();
    if (g_current) {
        // Leaves at once, without animation.
        g_current->remove();
        // remove deletes later, so without this current() would still return the leaving card.
        g_current = nullptr;
    }
}

ToastCard *AppToast::current()
{
    return g_current;
}

void AppToast::setScheduler(Scheduler scheduler)
{
    // Applies from the next toast; one already showing keeps its timer.
    g_scheduler = std::move(scheduler);
}

} // namespace app
