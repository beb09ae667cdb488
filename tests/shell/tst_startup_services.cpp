/*
 * Runs the start-up services through steps that record their names, then compares the whole
 * recorded list, so a missing, extra or misplaced step fails the test. The list is shared by the
 * tests and emptied before each one. A last test pins the names and order of the default steps.
 */
#include "tests/shell/recording_steps.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::StartupServices;
using testing::startedServices;

// The background services of a start: their order and what a failing step leaves running.
class TestStartupServices : public QObject {
    Q_OBJECT
private slots:
    void init() { startedServices().clear(); }

    void aFailingPushSetUpLeavesTheStoreServicesRunning()
    {
        testing::await(StartupServices::run(QStringLiteral("b1"), testing::recordingSteps()));
        QCOMPARE(startedServices(),
                 (QStringList{"env", "firebase", "push", "print queue b1", "keep-alive b1", "auto-sync"}));
    }

    void withoutAStoreOnlyTheDeviceServicesStart()
    {
        // An empty store id drops the three steps that "b1" gets after "push".
        testing::await(StartupServices::run(QString(), testing::recordingSteps()));
        QCOMPARE(startedServices(), (QStringList{"env", "firebase", "push"}));
    }

    void theDefaultOrder()
    {
        QStringList names;
        // A star marks a per-store step, so one comparison checks order and scope together.
        for (const auto &step : StartupServices::defaultSteps())
            names << QString::fromLatin1(step.name) + (step.perStore ? "*" : "");
        QCOMPARE(names, (QStringList{"environment file", "Firebase", "push messages", "automatic print queue*",
                                     "printer keep-alive*", "auto-sync*"}));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestStartupServices)
#include "tst_startup_services.moc"
