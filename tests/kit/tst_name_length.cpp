// A name field takes at most 100 UTF-16 units, as the back end keeps them, and cuts pasted or typed text
// only between whole characters: a Thai consonant keeps its vowel and tone marks, an emoji stays whole.
#include "app/core/field_limits.h"
#include "app/core/text_cut.h"
#include "app/kit/name_length.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

class TestNameLength : public QObject {
    Q_OBJECT

private slots:
    // Where a text may be cut (a name at its cap, a printed line shortened with "..."): never between a
    // consonant and its marks, nor between the halves of an emoji, after Thai text too.
    void textsAreCutOnlyBetweenWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("ends");
        QTest::newRow("emoji after Thai") << QStringLiteral("กก😀ข") << QList<qsizetype>{1, 2, 4, 5};
        QTest::newRow("emoji after Latin") << QStringLiteral("ab😀") << QList<qsizetype>{1, 2, 4};
        QTest::newRow("consonant with vowel and tone") << QStringLiteral("กี้ข") << QList<qsizetype>{3, 4};
        QTest::newRow("empty") << QString() << QList<qsizetype>{};
    }
    void textsAreCutOnlyBetweenWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, ends);
        QCOMPARE(app::characterEnds(text), ends);
    }

    void pastedNamesAreCutBetweenCharacters_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QString ninetyNine(99, QLatin1Char('a'));
        const QString ka = QStringLiteral("ก");
        QTest::newRow("consonant and tone across the cap") << ninetyNine + QStringLiteral("ก่") << ninetyNine;
        QTest::newRow("consonant, vowel and tone across the cap") << QString(98, QLatin1Char('a')) + QStringLiteral("กี้")
                                                                  << QString(98, QLatin1Char('a'));
        QTest::newRow("whole cluster ends at the cap") << ninetyNine.left(98) + QStringLiteral("ก่") + QStringLiteral("ขค")
                                                       << ninetyNine.left(98) + QStringLiteral("ก่");
        QTest::newRow("emoji across the cap") << ninetyNine + QStringLiteral("😀") << ninetyNine;
        QTest::newRow("emoji after Thai across the cap") << QString(99, ka.at(0)) + QStringLiteral("😀") << QString(99, ka.at(0));
        QTest::newRow("plain text") << QString(150, QLatin1Char('b')) << QString(100, QLatin1Char('b'));
        QTest::newRow("short Thai name kept") << QStringLiteral("ร้านป้าแดง") << QStringLiteral("ร้านป้าแดง");
        QTest::newRow("exactly at the cap") << QString(100, ka.at(0)) << QString(100, ka.at(0));
    }

    void pastedNamesAreCutBetweenCharacters()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QLineEdit field;
        app::capNameLength(&field);
        field.insert(pasted); // as a paste lands
        QCOMPARE(field.text(), kept);
        QLineEdit set;
        app::capNameLength(&set);
        set.setText(pasted); // as a stored name is shown
        QCOMPARE(set.text(), kept);
    }

    // Typing on at the cap adds nothing, and a tone mark typed onto the last consonant drops the pair,
    // never leaving a bare mark or a consonant that lost its tone.
    void typingAtTheCapAddsNothing()
    {
        QLineEdit field;
        app::capNameLength(&field);
        field.show();
        QTest::keyClicks(&field, QString(app::kNameMaxLength, QLatin1Char('x')));
        QTest::keyClicks(&field, QStringLiteral("yz"));
        QCOMPARE(field.text(), QString(app::kNameMaxLength, QLatin1Char('x')));
        field.setText(QString(app::kNameMaxLength - 1, QLatin1Char('x')) + QStringLiteral("ก"));
        field.end(false);
        QKeyEvent tone(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("่")); // a Thai keyboard's tone key
        QApplication::sendEvent(&field, &tone);
        QCOMPARE(field.text(), QString(app::kNameMaxLength - 1, QLatin1Char('x')));
    }
};

PLATTERA_TEST_MAIN(TestNameLength)
#include "tst_name_length.moc"
