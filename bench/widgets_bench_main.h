#pragma once

// main() of a benchmark that draws the application's widgets: offscreen unless a platform is named, the
// application's theme applied, debug output off.
#include "app/main.h"
#include "app/plattera_app.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLoggingCategory>

inline int runWidgetsBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QApplication application(argc, argv);
    app::PlatteraApp::applyTheme(app::assetsDirectory());
    return runBenchmarks(argc, argv);
}
