#include "engine/engine.h"
#include "tests/support/test_main.h"

#include <QtTest>

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void loadsTheModuleFromTheDataFolderAndRunsItsEntry()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QVERIFY(QFile::copy(QStringLiteral(PROBE_MODULE), dir.filePath(QStringLiteral("data/app.so"))));
        const QString out = dir.filePath(QStringLiteral("probe.txt"));
        qputenv("PLATTERA_PROBE_OUT", out.toUtf8());

        engine::EngineProject project(dir.filePath(QStringLiteral("data")));
        project.setEntrypointArguments({"a b", ""});
        auto created = engine::Engine::create(project);
        QVERIFY(created);
        QCOMPARE(engine::Engine::current(), created.get());
        engine::EngineView *view = created->createView(640, 480);
        QVERIFY(view);
        QVERIFY(!created->createView(640, 480)); // one view per engine

        bool framed = false;
        view->requestFrameCallback([&] { framed = true; });
        view->forceRedraw();
        created->run();
        // The frame waits for the module's root widget, then the callbacks run once.
        QTRY_VERIFY(framed);
        QVERIFY(view->rootWidget());
        QFile args(out + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("a b\n\n"));
    }

    // Start-up work waits for the first frame on screen, but not for a window that is never shown.
    void workAfterTheFirstFrameWaitsForItsPaint()
    {
        engine::EngineView view;
        view.resize(320, 240);
        QObject context;
        int ran = 0;
        view.whenFirstFramePresented(&context, [&] { ++ran; });
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(ran, 1);
        QVERIFY(view.firstFramePresented());
        view.whenFirstFramePresented(&context, [&] { ++ran; });
        QCOMPARE(ran, 1); // never inside the caller
        QTRY_COMPARE(ran, 2);
        QTest::qWait(engine::EngineView::kPresentLimitMs + 50);
        QCOMPARE(ran, 2); // the time limit runs nothing twice
    }

    void workAfterTheFirstFrameRunsAnywayWhenNothingIsPainted()
    {
        engine::EngineView hidden;
        int ran = 0;
        auto gone = std::make_unique<QObject>();
        QObject context;
        hidden.whenFirstFramePresented(gone.get(), [&] { ran += 10; });
        hidden.whenFirstFramePresented(&context, [&] { ++ran; });
        gone.reset();
        QTest::qWait(engine::EngineView::kPresentLimitMs / 2);
        QCOMPARE(ran, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ran, 1, engine::EngineView::kPresentLimitMs * 4);
    }

    // The app may move its first root into the tree that replaces it (a splash handed over): the view
    // deletes a replaced root only if it is still its own.
    void aReplacedRootIsDeletedUnlessTheAppMovedIt()
    {
        engine::EngineView view;
        QWidget app;
        QPointer<QWidget> moved = new QWidget;
        view.setRootWidget(moved);
        moved->setParent(&app);
        view.setRootWidget(new QWidget);
        QPointer<QWidget> replaced = view.rootWidget();
        view.setRootWidget(new QWidget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(moved);
        QVERIFY(!replaced);
    }

    void aMissingModuleOrEntryGivesNoEngine()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!engine::Engine::create(engine::EngineProject(dir.path()), &error));
        QVERIFY(!error.isEmpty());
        // A shared library without the entry symbol.
        QVERIFY(QFile::copy(QStringLiteral(ENGINE_LIBRARY), dir.filePath(QStringLiteral("app.so"))));
        error.clear();
        QVERIFY(!engine::Engine::create(engine::EngineProject(dir.path()), &error));
        QVERIFY2(error.contains(QStringLiteral("plattera_app_main")), qPrintable(error));
    }
};

PLATTERA_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
