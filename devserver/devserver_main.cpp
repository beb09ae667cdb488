#include "devserver/dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the store back end, with a demo café."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                      QStringLiteral("port"), QStringLiteral("8787")});
    parser.process(application);

    devserver::DevServer server;
    if (!server.listen(parser.value(QStringLiteral("port")).toUShort())) {
        QTextStream(stderr) << "devserver: cannot listen on 127.0.0.1:" << parser.value(QStringLiteral("port")) << "\n";
        return 1;
    }
    QTextStream(stdout) << "devserver listening on " << server.baseUrl().toString() << Qt::endl;
    return application.exec();
}
