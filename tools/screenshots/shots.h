#pragma once

// Renders what a user sees to PNG files, offscreen, against the demo back end. Each subsystem adds its
// screens in a file of its own here with a ShotRegistrar.
//   screenshots [--out DIR] [--only NAME]

#include "tests/support/await.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <source_location>

namespace shots {

struct Shot {
    QString name;
    QSize size;
    std::function<QWidget *()> build;            // a top-level widget to grab
    std::function<void(QWidget *)> after = {};   // runs once the widget is shown and settled
    int settleMs = 400;
    QString folder = {};                         // below --out
};

// Adds a group of shots; a file-scope `static const ShotRegistrar` runs it before main(). The shot files
// compile in batches, so each registrar and file-level helper needs a name of its own; helpers that
// several files use are declared here.
struct ShotRegistrar {
    explicit ShotRegistrar(std::function<QList<Shot>()> group,
                           std::source_location where = std::source_location::current());
    // In the order of the files' names (and of the registrars within a file), whatever order the build
    // links the files in: later shots find the demo back end as earlier ones left it.
    static QList<Shot> all();
};

// The demo owner's store in the devserver's demo data.
inline const QString kDemoStore = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
// The store of the printing shots, which ask no back end.
inline const QString kPrintStore = QStringLiteral("demo-store");

// Runs the event loop for `ms`.
void settle(int ms);
// Runs `task` to its end; the event loop runs meanwhile.
template <typename T>
T run(QCoro::Task<T> &&task)
{
    return testing::await(std::move(task));
}
// Signs the demo owner in on the devserver, the session kept as the app keeps it, with `brandId` chosen.
void signInDemoOwner(const QString &brandId = kDemoStore);
// signInDemoOwner(), then the application root showing `page`.
QWidget *signedInAppWith(const std::function<QWidget *()> &page);
// The application root opened at `route`.
QWidget *appAt(const QString &route);
// The application root showing `page` as a pushed page, so overlays and the theme are the real ones.
QWidget *appWith(const std::function<QWidget *()> &page);
// A mouse press and release at (10, 10) of `widget`.
void tap(QWidget *widget);

} // namespace shots
