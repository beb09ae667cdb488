/*
 * Checks how the tutorial flags of a store are filled from a server configuration and read back.
 * Each test puts a starting state into PreferencesStore, awaits a BrandTutorialService call and
 * compares the flags left behind. The helper flags() turns them into one line of text, which keeps
 * unset, false and true apart. All tests share the one PreferencesStore instance, so init()
 * empties it before every test row.
 */
#include "app/session/brand_tutorial_service.h"
#include "app/core/preferences_store.h"
#include "app/session/storage_service.h"
#include "tests/session/session_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::BrandTutorialService;
using app::PreferencesStore;

namespace {
// Lists the flags of one store in the order of BrandTutorialService::modules, with "-" for a flag
// that was not stored. A store with just pos set to true gives "true - -".
QString flags(const QString &brandId)
{
    QStringList values;
    for (const QString &module : BrandTutorialService::modules) {
        const auto flag = PreferencesStore::instance().getBool(QStringLiteral("brand_tutorial_%1_%2").arg(module, brandId));
        values << (flag ? (*flag ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("-"));
    }
    return values.join(QLatin1Char(' '));
}
} // namespace

class TestBrandTutorialService : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void initTestCase()
    {
        // Data and preferences are pointed into the temporary folder before the first service
        // call, to keep the user's own files out of the run.
        qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
    }

    void init()
    {
        testing::await(app::StorageService::clearAll());
        PreferencesStore::instance().clear();
    }

    void syncMarksFinishedModulesOnly_data()
    {
        QTest::addColumn<QString>("before"); // pos menu theme: true, false or - (unset)
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("after");
        QTest::newRow("member and progress") << "- - -" << QByteArray(R"({"tutorial_pos":true,"tutorial_progress":{"menu":true}})") << "true true -";
        QTest::newRow("false never unmarks") << "true - -" << QByteArray(R"({"tutorial_pos":false})") << "true - -";
        QTest::newRow("false is not written") << "- - -" << QByteArray(R"({"tutorial_theme":false})") << "- - -";
        // A boolean member settles the matter even when it is false: progress says true for pos,
        // yet it is not followed, and the false itself is not stored.
        QTest::newRow("the member wins over progress") << "- - -" << QByteArray(R"({"tutorial_pos":false,"tutorial_progress":{"pos":true}})") << "- - -";
        // Neither the text nor the number 1 is a JSON true, so both count as no answer.
        QTest::newRow("text \"true\" is no answer") << "- - -" << QByteArray(R"({"tutorial_theme":"true","tutorial_progress":{"theme":1}})") << "- - -";
        QTest::newRow("progress not an object") << "- - -" << QByteArray(R"({"tutorial_progress":["pos"]})") << "- - -";
        QTest::newRow("no config") << "- - -" << QByteArray("null") << "- - -";
    }

    void syncMarksFinishedModulesOnly()
    {
        QFETCH(QString, before);
        QFETCH(QByteArray, config);
        QFETCH(QString, after);
        const QStringList values = before.split(QLatin1Char(' '));
        for (int i = 0; i < values.size(); ++i)
            if (values[i] != QLatin1String("-"))
                PreferencesStore::instance().setBool(QStringLiteral("brand_tutorial_%1_b1").arg(BrandTutorialService::modules[i]),
                                                     values[i] == QLatin1String("true"));
        // The blanks around the id must be trimmed before the key is built; otherwise flags("b1")
        // would not find the new flag.
        testing::await(BrandTutorialService::syncFromServerConfig(Json::parse(config.toStdString()), QStringLiteral(" b1 ")));
        QCOMPARE(flags(QStringLiteral("b1")), after);
    }

    void emptyBrandMeansTheSignedInStore()
    {
        const Json config = Json{{"tutorial_menu", true}};
        testing::await(BrandTutorialService::syncFromServerConfig(config, QString()));
        QVERIFY(PreferencesStore::instance().keys().isEmpty()); // nobody signed in
        QVERIFY(!testing::await(BrandTutorialService::isCompleted()));

        testing::await(app::StorageService::saveBrandId(QStringLiteral(" b2 ")));
        // A blank id counts as empty and falls back to the saved store. That one was saved as " b2
        // ", and the flag must still end up under the bare b2.
        testing::await(BrandTutorialService::syncFromServerConfig(config, QStringLiteral("  ")));
        QCOMPARE(flags(QStringLiteral("b2")), QStringLiteral("- true -"));
    }

    void isCompletedAsksTheCachedSettingsOnce_data()
    {
        QTest::addColumn<QString>("flag"); // true, false or -
        QTest::addColumn<QByteArray>("settings"); // "" for none
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("flagAfter");
        // The stored false wins although the settings say true: the settings matter only while the
        // flag is unset.
        QTest::newRow("flag set") << "false" << QByteArray(R"({"config":{"tutorial_theme":true}})") << false << "false";
        QTest::newRow("from the settings member") << "-" << QByteArray(R"({"config":{"tutorial_theme":true}})") << true << "true";
        // Here a false is written back, unlike in syncFromServerConfig(): the flag goes from "-"
        // to "false", which counts as an answer from then on.
        QTest::newRow("from progress, false stored") << "-" << QByteArray(R"({"config":{"tutorial_progress":{"theme":false}}})") << false << "false";
        QTest::newRow("settings without an answer") << "-" << QByteArray(R"({"config":{"tutorial_pos":true}})") << false << "-";
        QTest::newRow("config not an object") << "-" << QByteArray(R"({"config":"x"})") << false << "-";
        QTest::newRow("no settings") << "-" << QByteArray() << false << "-";
        QTest::newRow("unreadable settings") << "-" << QByteArray("{oops") << false << "-";
    }

    void isCompletedAsksTheCachedSettingsOnce()
    {
        QFETCH(QString, flag);
        QFETCH(QByteArray, settings);
        QFETCH(bool, completed);
        QFETCH(QString, flagAfter);
        auto &prefs = PreferencesStore::instance();
        if (flag != QLatin1String("-"))
            prefs.setBool(QStringLiteral("brand_tutorial_theme_b1"), flag == QLatin1String("true"));
        if (!settings.isEmpty())
            prefs.setString(QStringLiteral("cached_brand_settings_b1"), QString::fromUtf8(settings));
        testing::LogCapture log;
        QCOMPARE(testing::await(BrandTutorialService::isCompleted(QStringLiteral("b1"))), completed);
        // isCompleted() goes by the theme module, the third word of the line: "- - true" gives
        // "true".
        QCOMPARE(flags(QStringLiteral("b1")).section(QLatin1Char(' '), 2), flagAfter);
        // Text that cannot be parsed is logged once, while a config of the wrong type is passed
        // over without this log line.
        QCOMPARE(log.lines.filter(QStringLiteral("[BrandTutorialService] isCompleted error: ")).size(),
                 settings.startsWith("{oops") ? 1 : 0);
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestBrandTutorialService)
#include "tst_brand_tutorial_service.moc"
