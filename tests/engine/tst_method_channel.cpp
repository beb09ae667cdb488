/*
 * Checks the channels that carry calls and events between a caller and a handler set for a channel
 * name. The method tests set a handler, invoke it, wait for its task and look at the answer or
 * exception that comes back. The stream tests subscribe, push events through the sink the handler
 * was given and drop the subscription. Two tests replace a handler while it is still at work,
 * since what it captured has to live until it is done.
 */
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QCoroTimer>
#include <QtTest>

using engine::MethodCall;
using engine::MethodChannel;

class TestMethodChannel : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function. A new object with the same name can clear the handler because
    // handlers belong to the name, not to the object; without this, one test's handler would stay
    // for the next.
    void cleanup()
    {
        MethodChannel(QStringLiteral("test/echo")).setMethodCallHandler({});
    }

    void aChannelNobodyAnswersFailsWithMissingPlugin()
    {
        MethodChannel channel(QStringLiteral("test/nobody"));
        try {
            testing::await(channel.invokeMethod(QStringLiteral("getInitialLink")));
            QFAIL("expected MissingPluginException");
        } catch (const engine::MissingPluginException &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("getInitialLink")));
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("test/nobody")));
        }
    }

    void handlersAnswerAcrossAnAwaitAndReportErrors()
    {
        MethodChannel channel(QStringLiteral("test/echo"));
        channel.setMethodCallHandler([](const MethodCall &call) -> QCoro::Task<Json> {
            // The sleep suspends the handler, so both the answer and the exception come from a
            // task that was resumed later.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            if (call.method == QLatin1String("fail"))
                throw engine::PlatformException("duplicate-app", "exists", Json{{"name", "[DEFAULT]"}});
            co_return Json{{"method", call.method.toStdString()}, {"args", call.arguments}};
        });
        const Json reply = testing::await(channel.invokeMethod(QStringLiteral("echo"), Json{{"n", 7.0}}));
        // Comparing text also fixes two traits of Json: keys stay in the order they were added,
        // and 7.0 is not shortened to 7.
        QCOMPARE(reply.dump(), std::string(R"({"method":"echo","args":{"n":7.0}})"));
        try {
            testing::await(channel.invokeMethod(QStringLiteral("fail")));
            QFAIL("expected PlatformException");
        } catch (const engine::PlatformException &error) {
            QCOMPARE(error.code(), std::string("duplicate-app"));
            QCOMPARE(error.details().value("name", std::string()), std::string("[DEFAULT]"));
        }
    }

    void replacingAHandlerWhileACallRunsKeepsTheRunningOneAlive()
    {
        MethodChannel channel(QStringLiteral("test/echo"));
        const auto marker = std::make_shared<int>(42);
        channel.setMethodCallHandler([marker](const MethodCall &) -> QCoro::Task<Json> {
            // The coroutine reads marker through its lambda object. If clearing the handler
            // destroyed that object, the resume after 5 ms would read freed memory.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return *marker;
        });
        auto running = channel.invokeMethod(QStringLiteral("slow"));
        channel.setMethodCallHandler({});
        QCOMPARE(testing::await(std::move(running)).get<int>(), 42);
    }

    void eventStreamsDeliverUntilTheSubscriptionGoes()
    {
        engine::EventChannel channel(QStringLiteral("test/events"));
        QVERIFY_THROWS_EXCEPTION(engine::MissingPluginException, channel.receiveBroadcastStream());
        std::vector<std::shared_ptr<engine::EventSink>> sinks;
        int cancelled = 0;
        // The sinks are kept beyond the subscription, so that a late event can be sent below.
        channel.setStreamHandler({[&](const Json &, std::shared_ptr<engine::EventSink> sink) { sinks.push_back(sink); },
                                  [&](const Json &) { ++cancelled; }});
        auto subscription = channel.receiveBroadcastStream();
        QSignalSpy spy(subscription.get(), &engine::EventSubscription::event);
        sinks.front()->success(Json::array({"wifi"}));
        QCOMPARE(spy.count(), 1);
        subscription.reset();
        QCOMPARE(cancelled, 1);
        QVERIFY(!sinks.front()->isActive());
        sinks.front()->success(Json::array({"none"})); // no listener, no crash
        channel.setStreamHandler({});
    }

    // A lazily loaded plug-in's stand-in replaces itself while it runs; what it captured must outlive the call.
    void aStreamHandlerMayReplaceItselfWhileItRuns()
    {
        // Static, so that the local struct's destructor and the handler reach them without a
        // capture.
        static bool ownerGone;
        static bool goneWhileRunning;
        struct Owner {
            ~Owner() { ownerGone = true; }
        };
        ownerGone = false;
        // Starts as true, so the test fails if the handler never runs.
        goneWhileRunning = true;
        engine::EventChannel channel(QStringLiteral("test/self-replacing"));
        {
            // The scope drops the test's own reference and leaves the handler as the owner's last
            // holder.
            auto owner = std::make_shared<Owner>();
            channel.setStreamHandler({[owner, channel](const Json &, std::shared_ptr<engine::EventSink>) {
                channel.setStreamHandler({});
                goneWhileRunning = ownerGone;
            }});
        }
        auto subscription = channel.receiveBroadcastStream();
        QVERIFY(!goneWhileRunning);
        QVERIFY(ownerGone);
        QVERIFY(!channel.hasStreamHandler());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
