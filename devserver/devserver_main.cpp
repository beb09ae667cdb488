/*
 * Starts the local back end and its realtime companion in one process and keeps both on one event
 * loop. The options are read first, then the HTTP server listens, then the realtime server, and
 * only then are the two joined by attachRealtime. A port that cannot be opened ends the program
 * with exit code 1 before the event loop starts.
 */
#include "devserver/dev_server.h"
#include "devserver/realtime_server.h"
#include "devserver/routes_pos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the store back end, with a demo café. It "
                                                    "says the addresses it listens on, the ports picked for 0 "
                                                    "included, on its output."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                      QStringLiteral("port"), QStringLiteral("8787")});
    parser.addOption({QStringLiteral("realtime-port"),
                      QStringLiteral("Port on 127.0.0.1 of the realtime stand-in (0 picks a free one)."),
                      QStringLiteral("port"), QStringLiteral("8788")});
    parser.addOption({QStringLiteral("demo"),
                      QStringLiteral("Demo mode: answer the developer calls (/dev/app-version) from this machine "
                                     "without a token.")});
    parser.process(application);

    devserver::DevServer server;
    server.setDemoMode(parser.isSet(QStringLiteral("demo")));
    // toUShort() gives 0 for text that is not a number from 0 to 65535, so "abc" or "70000" asks
    // for a free port just as "0" does.
    if (!server.listen(parser.value(QStringLiteral("port")).toUShort())) {
        QTextStream(stderr) << "devserver: cannot listen on 127.0.0.1:" << parser.value(QStringLiteral("port")) << "\n";
        return 1;
    }
    // Qt::endl flushes, so a process reading this output through a pipe learns the picked port at
    // once.
    QTextStream(stdout) << "devserver listening on " << server.baseUrl().toString() << Qt::endl;

    devserver::RealtimeServer realtime;
    if (!realtime.listen(parser.value(QStringLiteral("realtime-port")).toUShort())) {
        QTextStream(stderr) << "devserver: cannot listen on 127.0.0.1:" << parser.value(QStringLiteral("realtime-port"))
                            << " for realtime\n";
        return 1;
    }
    // Comes after both listens succeeded and before exec(), so no request is handled before the
    // two are joined.
    devserver::attachRealtime(server, &realtime);
    QTextStream(stdout) << "realtime listening on " << realtime.url().toString() << devserver::RealtimeServer::path
                        << " (PLATTERA_REALTIME_HOST=" << realtime.url().toString() << ")" << Qt::endl;
    return application.exec();
}
