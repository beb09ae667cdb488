// The probe's socket name comes from the environment: it replaces a socket an earlier probe left, and
// refuses a name that holds anything else, which stays as it was.
#include "app/shell/automation_probe.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file with nobody listening, as a probe that ended without removing it leaves one.
bool leaveSocketFile(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so the copied path ends in a null byte without one being written.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The comparison is >= because the null byte needs room as well: with a sun_path of 108 bytes,
    // the longest path that fits has 107.
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind() creates the file. Closing the descriptor does not remove it, which leaves a name that
    // nobody answers.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class TestAutomationProbe : public QObject {
    Q_OBJECT

private slots:
    void aNameHoldingSomethingElseIsRefused_data()
    {
        // "found" names what lies at the probe's path before it listens; "listens" is the result
        // expected from listen().
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("listens");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a socket an earlier probe left") << "socket" << true;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a link to a file") << "link" << false;
    }
    void aNameHoldingSomethingElseIsRefused()
    {
        QFETCH(QString, found);
        QFETCH(bool, listens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe"));
        const QString target = dir.filePath(QStringLiteral("notes.txt"));
        QFile notes(target);
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("kept") == 4);
        notes.close();
        // The row "nothing" matches no branch, so the name stays free.
        if (found == "socket")
            QVERIFY(leaveSocketFile(path));
        else if (found == "file")
            QVERIFY(QFile::copy(target, path));
        else if (found == "folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("probe")));
        else if (found == "link")
            QVERIFY(QFile::link(target, path));

        // Given to the probe as its root and declared before it, so it outlives the probe.
        QWidget root;
        app::AutomationProbe probe(&root, nullptr);
        // Announces the warning before listen() gives it. QtTest also fails the test if an
        // announced message never comes, so the refusal has to be reported.
        if (!listens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exists and is no socket")));
        QCOMPARE(probe.listen(path), listens);
        // The target is read back in each row. For the link this shows that listen() neither wrote
        // through it nor removed what it points to.
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        // The copy still has the four bytes of "kept".
        if (found == "file")
            QCOMPARE(QFileInfo(path).size(), qint64(4));
        if (found == "folder")
            QVERIFY(QFileInfo(path).isDir());
        // isSymLink() asks about the name itself, not its target, so a link replaced by a socket
        // or a plain file would fail here.
        if (found == "link")
            QVERIFY(QFileInfo(path).isSymLink());
        // Listening is proved by a real connection, not just by the return value.
        if (listens) {
            QLocalSocket client;
            client.connectToServer(path);
            QVERIFY(client.waitForConnected(5000));
        }
    }
};

PLATTERA_TEST_MAIN(TestAutomationProbe)
#include "tst_automation_probe.moc"
