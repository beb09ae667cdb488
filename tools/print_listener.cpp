// A network receipt printer without the hardware: listens like a printer on TCP port 9100 and writes every
// job it receives to a folder, as the raw bytes and as the picture a thermal printer would print.
//   print_listener [--host 127.0.0.1] [--port 9100] [--out DIR]
// Port 0 takes one the system gives; the line "printer on HOST:PORT" tells which.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace {

// Jobs larger than this are cut off: a listener must not be filled up by a stray client.
constexpr qint64 kMaxJobBytes = 64 << 20;

// The picture of an ESC/POS job: 24-dot bit-image bands (ESC * 33) stacked, a bare line feed as a blank
// band. Other commands take no room.
QImage decodePicture(const QByteArray &job)
{
    // Works in two passes: the first collects the bands and the greatest width, the second copies
    // them into one picture, whose size is known only then.
    QList<QImage> bands;
    int width = 0;
    // Reads past the end give 0, so a job cut short in the middle of a command or band still
    // decodes, with the absent dots left white.
    const auto byteAt = [&job](qsizetype i) { return i < job.size() ? quint8(job[i]) : 0; };
    // True only directly after a band. The line feed that prints the band then adds no height,
    // while a second one adds a blank band: a 24-dot band followed by two feeds is 48 rows high.
    bool afterBand = false;
    for (qsizetype i = 0; i < job.size();) {
        const quint8 byte = byteAt(i);
        if (byte == 0x1B && byteAt(i + 1) == '*') {
            const int mode = byteAt(i + 2);
            // The column count is stored low byte first: 0x40 0x02 gives 64 + 512 = 576 columns.
            const int columns = byteAt(i + 3) | (byteAt(i + 4) << 8);
            // Modes 32 and 33 have 24 dots in a column, three bytes; the others have 8 dots, one
            // byte.
            const int bytesPerColumn = mode >= 32 ? 3 : 1;
            const qsizetype data = i + 5;
            QImage band(columns, bytesPerColumn * 8, QImage::Format_Grayscale8);
            band.fill(255);
            for (int x = 0; x < columns; ++x)
                for (int part = 0; part < bytesPerColumn; ++part) {
                    // Data runs column by column, top byte first, with the highest bit as the top
                    // dot. Bit 0x80 of the second byte in a column is therefore row 8.
                    const quint8 bits = byteAt(data + qsizetype(x) * bytesPerColumn + part);
                    for (int bit = 0; bit < 8; ++bit)
                        if (bits & (0x80 >> bit))
                            band.scanLine(part * 8 + bit)[x] = 0;
                }
            bands << band;
            width = qMax(width, columns);
            // Jumps over the whole band, since its data may contain bytes that look like commands
            // or line feeds. With 576 columns of 3 bytes that is 5 + 1728 bytes.
            i = data + qsizetype(columns) * bytesPerColumn;
            afterBand = true;
            continue;
        }
        if (byte == '\n') {
            if (!afterBand)
                bands << QImage(); // a feed between copies
            afterBand = false;
            ++i;
            continue;
        }
        afterBand = false;
        if (byte == 0x1B || byte == 0x1D || byte == 0x1C) {
            // ESC a n, ESC 3 n, GS V m take one argument; ESC 2 and FS . none.
            const quint8 command = byteAt(i + 1);
            // The length has to be right, or an argument byte would be read as a line feed or as
            // the start of another command.
            i += (command == '2' || command == '.' || command == '@') ? 2 : 3;
            continue;
        }
        ++i;
    }
    // No band was found, as in a job of plain text; the null image tells save to keep only the raw
    // bytes.
    if (width == 0)
        return {};
    int height = 0;
    for (const QImage &band : bands)
        height += band.isNull() ? 24 : band.height();
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(255);
    int top = 0;
    for (const QImage &band : bands) {
        // Narrower bands are centred: 384 columns in a picture 576 wide start at column 96. Rows
        // are copied one at a time because QImage pads its scan lines, so the rows of a band need
        // not lie directly after one another.
        if (!band.isNull())
            for (int y = 0; y < band.height(); ++y)
                memcpy(picture.scanLine(top + y) + (width - band.width()) / 2, band.constScanLine(y), band.width());
        top += band.isNull() ? 24 : band.height();
    }
    return picture;
}

// Collects the bytes of each connection separately and treats the end of the connection as the end
// of the job. Runs on the event loop of the thread it lives in, so nothing is received until that
// loop is started.
class Listener : public QObject {
public:
    // The log is kept by reference and must outlive the listener.
    Listener(QDir out, QTextStream &log) : _out(std::move(out)), _log(log)
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // Takes all waiting connections, as several may have queued up by the time the signal
            // is handled.
            while (QTcpSocket *socket = _server.nextPendingConnection())
                take(socket);
        });
    }

    bool listen(const QHostAddress &host, quint16 port) { return _server.listen(host, port); }
    QString errorString() const { return _server.errorString(); }
    // The port really in use, which differs from the requested one when that was 0.
    quint16 port() const { return _server.serverPort(); }

private:
    void take(QTcpSocket *socket)
    {
        // Shared by the two handlers below and deleted in the disconnected one, so it lives as
        // long as the connection.
        auto *job = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, socket, [socket, job] {
            job->append(socket->readAll());
            // abort emits disconnected before it returns, so the job has by then been saved as far
            // as it came and deleted. Nothing after this call may use it.
            if (job->size() > kMaxJobBytes)
                socket->abort();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, job] {
            // Picks up bytes that arrived together with the close and have not been read yet.
            job->append(socket->readAll());
            save(*job);
            delete job;
            // Deleted later because this code runs inside a signal of the socket itself.
            socket->deleteLater();
        });
    }

    void save(const QByteArray &job)
    {
        if (job.isEmpty())
            return; // a connection test, not a print
        // The counter keeps jobs apart that arrive within the same second. It is padded to three
        // digits, so the first job of a run ends in -001.
        const QString base = _out.filePath(QStringLiteral("job-%1-%2")
                                               .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
                                               .arg(++_count, 3, 10, QLatin1Char('0')));
        QFile raw(base + QStringLiteral(".bin"));
        if (raw.open(QIODevice::WriteOnly))
            raw.write(job);
        // Decoded after the raw bytes are written, so a job without a picture still leaves its
        // .bin file.
        const QImage picture = decodePicture(job);
        if (!picture.isNull() && picture.save(base + QStringLiteral(".png")))
            _log << "print_listener: " << job.size() << " bytes, picture " << picture.width() << "x"
                 << picture.height() << " in " << base << ".png" << Qt::endl;
        else
            _log << "print_listener: " << job.size() << " bytes in " << base << ".bin (no picture)" << Qt::endl;
    }

    QTcpServer _server;
    QDir _out;
    QTextStream &_log;
    int _count = 0;
};

} // namespace

// Returns 2 for bad arguments and 1 when the port can't be opened; otherwise it runs until the
// event loop ends.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Listens as a network receipt printer and saves each job as "
                                                    "bytes and picture."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("Port to listen on (default 9100; 0 picks a free one)."), QStringLiteral("port"),
         QStringLiteral("9100")},
        {QStringLiteral("out"), QStringLiteral("Folder for the jobs (default: prints)."), QStringLiteral("dir"),
         QStringLiteral("prints")},
    });
    parser.process(application);

    QTextStream log(stdout);
    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    const QHostAddress host(parser.value(QStringLiteral("host")));
    // A text that is no number converts to 0, which would be a valid port, hence the check of ok.
    // The range is checked before the cast to quint16, which would turn 65536 into 0. QHostAddress
    // parses literal addresses and looks up no names, so a host name ends up here too.
    if (!ok || port < 0 || port > 65535 || host.isNull()) {
        QTextStream(stderr) << "print_listener: --host needs an address and --port a number from 0 to 65535"
                            << Qt::endl;
        return 2;
    }
    const QDir out(parser.value(QStringLiteral("out")));
    QDir().mkpath(out.path());
    Listener listener(out, log);
    if (!listener.listen(host, quint16(port))) {
        QTextStream(stderr) << "print_listener: cannot listen on " << host.toString() << ":" << port << " - "
                            << listener.errorString() << Qt::endl;
        return 1;
    }
    // Prints the listener's port rather than the option's, and Qt::endl flushes the line, so a
    // program that started this one with port 0 can read at once where to connect.
    log << "print_listener: printer on " << host.toString() << ":" << listener.port() << ", jobs in "
        << QDir(out).absolutePath() << Qt::endl;
    return application.exec();
}
