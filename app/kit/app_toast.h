#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {

class ToastCard;

struct ToastOptions {
    bool isSuccess = true;
    std::optional<QColor> color;    // else green for success, red otherwise
    std::optional<char16_t> icon;   // else a check for success, an error mark otherwise
};

// One toast at a time for the whole process: a newer toast replaces the one shown, and each lasts
// kDurationMs from its own start. `context` is the screen asking; when it is gone or hidden the toast goes
// to the application's overlay. Every call returns at once.
class AppToast {
public:
    static constexpr int kDurationMs = 2300;

    static void show(QWidget *context, const QString &message, const ToastOptions &options = {});
    static void success(QWidget *context, const QString &message);
    static void error(QWidget *context, const QString &message);
    static void warning(QWidget *context, const QString &message);
    // Removes the toast shown, if any, and cancels its timer.
    static void hide();

    // The toast on screen, or none.
    static ToastCard *current();

    // Arms the hide timer: runs `fire` after `ms` unless the returned handle is released first. Tests put in
    // one they fire by hand; an empty scheduler goes back to a real timer.
    using Scheduler = std::function<std::shared_ptr<void>(int ms, std::function<void()> fire)>;
    static void setScheduler(Scheduler scheduler);
};

} // namespace app
