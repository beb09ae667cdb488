// Latin-1 views cannot hold Thai: a comparison with QLatin1String("ไทย") reads the UTF-8 bytes as Latin-1
// letters and never matches. The tree's own sources are read and every Latin-1 literal checked.
#include "tests/support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Starts from the path the compiler recorded for this source and climbs two folders. It works only
// while the sources are still where they were compiled, and a relative path is resolved against
// the current directory, so the caller checks the result before scanning.
QString sourceRoot()
{
    QDir dir = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir(); // tests/kit
    dir.cdUp();
    dir.cdUp();
    return dir.absolutePath();
}

// An empty text counts as ASCII. The test runs on UTF-16 units, so both halves of an emoji, being
// above 0x7F, make it fail as well.
bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Every "…" given to a Latin-1 view or decoder in `source`, with where it starts.
QList<QPair<int, QString>> latin1Literals(const QString &source)
{
    // Written without raw strings or quote characters: moc reads this file too. \x27 is the apostrophe.
    static const QRegularExpression call(QStringLiteral(
        "(?:QLatin1String(?:View)?|QLatin1Char|fromLatin1)\\s*[({]\\s*(?:u8)?"
        "(\"(?:[^\"\\\\\\n]|\\\\.)*\"|\\x27(?:[^\\x27\\\\\\n]|\\\\.)+\\x27)"));
    // The captured literal keeps its quotes. A backslash takes the next character with it, so an
    // escaped quote does not end the match, and the word boundary keeps out longer suffixes that
    // merely begin with _L1.
    static const QRegularExpression suffix(QStringLiteral("(\"(?:[^\"\\\\\\n]|\\\\.)*\")_L1\\b"));
    QList<QPair<int, QString>> found;
    // Each pattern scans the whole source on its own, so the results are ordered by pattern first
    // and by position second, not in source order.
    for (const QRegularExpression *pattern : {&call, &suffix}) {
        auto matches = pattern->globalMatch(source);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // The position is where the whole match begins, which for a call is its name and not
            // the quote. It counts UTF-16 units, as QStringView::left does.
            found << qMakePair(int(match.capturedStart()), match.captured(1));
        }
    }
    return found;
}

} // namespace

class TestLatin1Literals : public QObject {
    Q_OBJECT

private slots:
    // The check itself finds what it is for, and leaves ASCII alone.
    void theCheckFindsThaiInAnyForm_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("view") << QStringLiteral(R"(if (a == QLatin1String("พนักงาน")))") << true;
        QTest::newRow("view 6.4") << QStringLiteral(R"(x == QLatin1StringView( "ยังไม่ได้ตั้งค่า" ))") << true;
        QTest::newRow("suffix") << QStringLiteral(R"(x == "โต๊ะ"_L1)") << true;
        QTest::newRow("decoder") << QStringLiteral(R"(QString::fromLatin1("บาท"))") << true;
        // Both literals are found here and pass because they are ASCII. The next row passes for
        // another reason: QStringLiteral matches neither pattern, so nothing is found at all.
        QTest::newRow("ascii") << QStringLiteral(R"(x == QLatin1String("system") || y == "cash"_L1)") << false;
        QTest::newRow("Thai in QStringLiteral") << QStringLiteral(R"(x == QStringLiteral("พนักงาน"))") << false;
    }
    void theCheckFindsThaiInAnyForm()
    {
        QFETCH(QString, source);
        QFETCH(bool, flagged);
        bool any = false;
        for (const auto &literal : latin1Literals(source))
            any = any || !isAscii(literal.second);
        QCOMPARE(any, flagged);
    }

    void noLatin1LiteralHoldsNonAsciiText()
    {
        const QString root = sourceRoot();
        // With a wrong root the folders below would yield no files and so no offenders, which is
        // why a known source must exist first.
        QVERIFY2(QFileInfo::exists(root + QStringLiteral("/app/pos/pos_screen.cpp")), qPrintable(root));
        QStringList offenders;
        int files = 0;
        for (const char *folder : {"app", "engine", "host", "plugins", "devserver", "tools", "bench", "tests"}) {
            QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String("/tst_latin1_literals.cpp")))
                    continue; // its own examples
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                // Decoded as UTF-8, a Thai letter becomes one unit above 0x7F, which is what
                // isAscii looks for.
                const QString source = QString::fromUtf8(file.readAll());
                for (const auto &literal : latin1Literals(source))
                    if (!isAscii(literal.second))
                        offenders << QDir(root).relativeFilePath(path) + QLatin1Char(':') +
                                         QString::number(QStringView(source).left(literal.first).count(QLatin1Char('\n')) + 1) +
                                         QStringLiteral(": ") + literal.second;
            }
        }
        // A folder that does not exist gives an empty iteration and no error, so the count has to
        // prove that the tree was really read.
        QVERIFY(files > 100);
        // Offenders are gathered over the whole tree and reported together, one per line, so a
        // single run lists them all.
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestLatin1Literals)
#include "tst_latin1_literals.moc"
