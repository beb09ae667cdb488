/*
 * Checks which environment file is loaded from a folder, on disk in a temporary one, and how the
 * text of such a file is turned into values, on bytes given straight to the parser.
 */
#include "app/core/env_file.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

class TestEnvFile : public QObject {
    Q_OBJECT

    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        // QVERIFY returns from this helper alone; the test is marked as failed, but its caller
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void theFileIsOptionalAndEnvTxtIsTheFallback()
    {
        QTemporaryDir dir;
        QCOMPARE(testing::await(app::EnvFile::loadFromAssets(dir.path())), QString());
        QVERIFY(app::EnvFile::loaded().isEmpty());

        write(dir.filePath(QStringLiteral("env.txt")), "A=from-txt\n");
        QCOMPARE(testing::await(app::EnvFile::loadFromAssets(dir.path())), QStringLiteral("env.txt"));

        // An empty .env counts as missing.
        write(dir.filePath(QStringLiteral(".env")), "  \n");
        QCOMPARE(testing::await(app::EnvFile::loadFromAssets(dir.path())), QStringLiteral("env.txt"));

        // Both files have content now, and .env wins. The value read back shows that its text
        // replaced the from-txt loaded before.
        write(dir.filePath(QStringLiteral(".env")), "A=from-env\n");
        QCOMPARE(testing::await(app::EnvFile::loadFromAssets(dir.path())), QStringLiteral(".env"));
        QCOMPARE(app::EnvFile::loaded().value(QStringLiteral("A")), QStringLiteral("from-env"));
    }

    void parse()
    {
        // Six lines give three entries: the comment, the line without an equals sign and the one
        // without a key are dropped. URL is split at its first equals sign, so a=b stays in the
        // value.
        const auto values = app::EnvFile::parse("# comment\nexport KEY = \"quoted value\"\nEMPTY=\nno equals\n=nokey\nURL=http://x/?a=b\n");
        QCOMPARE(values.value(QStringLiteral("KEY")), QStringLiteral("quoted value"));
        QVERIFY(values.contains(QStringLiteral("EMPTY")));
        QCOMPARE(values.value(QStringLiteral("URL")), QStringLiteral("http://x/?a=b"));
        QCOMPARE(values.size(), 3);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestEnvFile)
#include "tst_env_file.moc"
