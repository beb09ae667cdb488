#pragma once

// Renders what a user sees to PNG files, offscreen, against the demo back end. Each subsystem adds its
// screens in a file of its own here with a ShotRegistrar.
//   screenshots [--out DIR] [--only NAME]

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace shots {

struct Shot {
    QString name;
    QSize size;
    std::function<QWidget *()> build;            // a top-level widget to grab
    std::function<void(QWidget *)> after = {};   // runs once the widget is shown and settled
    int settleMs = 400;
    QString folder = {};                         // below --out
};

// Adds a group of shots; a file-scope `static const ShotRegistrar` runs it before main().
struct ShotRegistrar {
    explicit ShotRegistrar(std::function<QList<Shot>()> group);
    static QList<Shot> all();
};

// Runs the event loop for `ms`.
void settle(int ms);
// The application root opened at `route`.
QWidget *appAt(const QString &route);
// The application root showing `page` as a pushed page, so overlays and the theme are the real ones.
QWidget *appWith(const std::function<QWidget *()> &page);
// A mouse press and release at (10, 10) of `widget`.
void tap(QWidget *widget);

} // namespace shots
