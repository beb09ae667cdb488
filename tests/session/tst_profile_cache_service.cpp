/*
 * Checks how profiles are cached per store: merging a new profile over the cached one, finding out
 * whose profile is held, and keeping the picture file on disk. The tests put entries straight into
 * PreferencesStore under "cached_profile_" keys, call ProfileCacheService, and compare the
 * returned profile with what was stored. Pictures come from a local development server whose
 * replies are scripted per path. Preferences, picture folder and server scripts outlive a single
 * test, so init() resets all of them before each row.
 */
#include "app/core/preferences_store.h"
#include "app/session/profile_cache_service.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PreferencesStore;
using app::ProfileCacheService;
using devserver::Reply;

class TestProfileCacheService : public QObject {
    Q_OBJECT
    QTemporaryDir _dir;
    // Started once in initTestCase() and kept for the whole run; pictureUrl() needs it to be
    // running.
    std::unique_ptr<devserver::DevServer> _server;

    // An empty text gives a null Json, because Json::parse() would reject it as invalid.
    static Json parse(const QByteArray &text) { return text.isEmpty() ? Json() : Json::parse(text.toStdString()); }
    QString pictureUrl(const char *path) const { return _server->baseUrl().toString() + QLatin1String(path); }
    // Reads the entry past the service, to see what was really stored. It dereferences the result
    // of getString(), so the entry has to exist when this is called.
    static Json stored(const char *brandId)
    {
        return Json::parse(PreferencesStore::instance().getString(QStringLiteral("cached_profile_") + QLatin1String(brandId))->toStdString());
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
        PreferencesStore::instance().setFilePath(_dir.filePath(QStringLiteral("prefs.json")));
        _server = testing::startDevServer();
    }

    void init()
    {
        PreferencesStore::instance().clear();
        // Pictures are files and survive PreferencesStore::clear(), so a copy left by an earlier
        // row has to be removed separately.
        QDir(ProfileCacheService::imagesDirectory()).removeRecursively();
        _server->clearScripts();
        _server->clearRequests();
    }

    void saveMerges_data()
    {
        QTest::addColumn<QByteArray>("cached");   // "" for none
        QTest::addColumn<QByteArray>("incoming");
        QTest::addColumn<QByteArray>("expected"); // members of the stored map
        // Names that arrive in neither map are stored as explicit nulls, so readers find the
        // member present. The check below tells a null member from a missing one.
        QTest::newRow("first save; missing names become null")
            << QByteArray() << QByteArray(R"({"full_name":"สมชาย","phone":"081"})")
            << QByteArray(R"({"full_name":"สมชาย","phone":"081","email":null,"role":null,"avatar_base64":null,"local_avatar_path":null})");
        QTest::newRow("merged over the cached map")
            << QByteArray(R"({"full_name":"A","phone":"1","role":"owner"})") << QByteArray(R"({"phone":"2"})")
            << QByteArray(R"({"full_name":"A","phone":"2","role":"owner"})");
        // The text "NULL" is treated as a missing name, not as a name, so it must not overwrite
        // "A".
        QTest::newRow("name \"NULL\" keeps the cached name")
            << QByteArray(R"({"full_name":"A"})") << QByteArray(R"({"full_name":"NULL"})") << QByteArray(R"({"full_name":"A"})");
        QTest::newRow("blank e-mail and null role keep the cached ones")
            << QByteArray(R"({"email":"a@x","role":"cashier"})") << QByteArray(R"({"email":"  ","role":null})")
            << QByteArray(R"({"email":"a@x","role":"cashier"})");
        // For the picture an empty value is a statement, unlike for the e-mail above: it means the
        // picture was removed. The embedded copy and the file path go with the address, or the old
        // picture would still be shown from them.
        QTest::newRow("avatar \"\" clears the picture members")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA","local_avatar_path":"/p/avatar.png"})")
            << QByteArray(R"({"avatar_url":""})")
            << QByteArray(R"({"avatar_url":null,"avatar_base64":null,"local_avatar_path":null})");
        // The word is recognised after trimming and in any mix of case, as this spelling and these
        // blanks show.
        QTest::newRow("avatar \" Null \" clears them too")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA"})") << QByteArray(R"({"avatar_url":" Null "})")
            << QByteArray(R"({"avatar_url":null,"avatar_base64":null,"local_avatar_path":null})");
        // A member that is present with the value null clears the picture; a member that is
        // absent, as two rows further down, keeps it.
        QTest::newRow("avatar null value clears them")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA"})") << QByteArray(R"({"avatar_url":null})")
            << QByteArray(R"({"avatar_url":null,"avatar_base64":null})");
        // The base64 copy stays here because the merged map has an address to go with it; compare
        // the last row, where there is none.
        QTest::newRow("avatar trimmed; not http: nothing downloaded")
            << QByteArray() << QByteArray(R"({"avatar_url":"  files/a.png  ","avatar_base64":"AAAA"})")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA"})");
        QTest::newRow("no avatar member keeps the cached picture")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA","local_avatar_path":"/p"})")
            << QByteArray(R"({"full_name":"B"})")
            << QByteArray(R"({"avatar_url":"files/a.png","avatar_base64":"AAAA","local_avatar_path":"/p","full_name":"B"})");
        // An embedded picture without an address in either map belongs to nothing known, so it is
        // dropped even though the incoming profile did not mention it.
        QTest::newRow("no avatar anywhere: base64 dropped")
            << QByteArray(R"({"avatar_base64":"AAAA"})") << QByteArray(R"({"full_name":"B"})")
            << QByteArray(R"({"avatar_base64":null,"local_avatar_path":null})");
    }

    void saveMerges()
    {
        QFETCH(QByteArray, cached);
        QFETCH(QByteArray, incoming);
        QFETCH(QByteArray, expected);
        if (!cached.isEmpty())
            PreferencesStore::instance().setString(QStringLiteral("cached_profile_b1"), QString::fromUtf8(cached));

        // Saved under " b1 " but looked up under "b1" below, so the id has to be trimmed before it
        // becomes part of the key.
        const Json merged = testing::await(ProfileCacheService::save(QStringLiteral(" b1 "), parse(incoming)));
        const Json members = parse(expected);
        // Goes through the expected members alone, so a row may leave out what it does not care
        // about. contains() comes first so that a missing member fails with a message and is not
        // taken for a null.
        for (const auto &[key, value] : members.items())
            QVERIFY2(merged.contains(key) && merged[key] == value, (key + " = " + merged.value(key, Json()).dump()).c_str());
        // The returned map, the stored text and what load() gives must agree, or a caller would go
        // on with a profile that differs from the one read at the next start.
        QCOMPARE(stored("b1"), merged);
        QCOMPARE(*testing::await(ProfileCacheService::load(QStringLiteral("b1"))), merged);
    }

    void emptyBrandOrUnreadableCache()
    {
        const Json profile = Json{{"full_name", "null"}};
        // Without a store there is no key to save under: the profile comes back as it was, even
        // with its "null" name, and nothing is written.
        QCOMPARE(testing::await(ProfileCacheService::save(QStringLiteral("  "), profile)), profile);
        QVERIFY(PreferencesStore::instance().keys().isEmpty());
        QCOMPARE(testing::await(ProfileCacheService::load(QString())), std::nullopt);

        PreferencesStore::instance().setString(QStringLiteral("cached_profile_b1"), QStringLiteral("{broken"));
        QCOMPARE(testing::await(ProfileCacheService::load(QStringLiteral("b1"))), std::nullopt);
        // Valid JSON is not enough; an array is no profile and is treated like an unreadable
        // entry.
        PreferencesStore::instance().setString(QStringLiteral("cached_profile_b1"), QStringLiteral("[1]"));
        QCOMPARE(testing::await(ProfileCacheService::load(QStringLiteral("b1"))), std::nullopt);
        // The entry still holds "[1]" at this point. Saving must start afresh from an empty map
        // instead of failing on it, or a damaged entry could not be replaced.
        const Json merged = testing::await(ProfileCacheService::save(QStringLiteral("b1"), Json{{"role", "owner"}}));
        QCOMPARE(merged.value("role", Json()), Json("owner"));
    }

    // Whose profile of a store the terminal holds, from the preferences alone: an entry's account must be the
    // profile's own id (the store-wide entry of older releases names it by that id alone), and two people's
    // leave it unknown.
    void heldAccount_data()
    {
        QTest::addColumn<QStringList>("entries"); // "<key suffix>=<profile>"
        QTest::addColumn<QString>("held");        // "" for none
        QTest::newRow("one account") << QStringList{R"(b1_u1={"id":"u1","full_name":"A"})"} << "u1";
        QTest::newRow("another store's only") << QStringList{R"(b2_u1={"id":"u1"})"} << "";
        // For store b1 the rest of this key is "x_u1", which differs from the id "u1". Comparing
        // the whole rest, not just its end, keeps store b1_x apart from store b1.
        QTest::newRow("a store whose id goes on with _") << QStringList{R"(b1_x_u1={"id":"u1"})"} << "";
        QTest::newRow("the store-wide entry of older releases") << QStringList{R"(b1={"id":"u1"})"} << "u1";
        QTest::newRow("the same account in both") << QStringList{R"(b1={"id":"u1"})", R"(b1_u1={"id":"u1"})"} << "u1";
        // The key names no account here, so without an id in the profile there is nothing to tell
        // whose it is.
        QTest::newRow("the store-wide entry without its id") << QStringList{R"(b1={"full_name":"A"})"} << "";
        // Both entries are valid by themselves, but they name u1 and u2, and the result must be
        // unknown rather than the first one found.
        QTest::newRow("another account per account") << QStringList{R"(b1={"id":"u1"})", R"(b1_u2={"id":"u2"})"} << "";
        QTest::newRow("profile without its id") << QStringList{R"(b1_u1={"full_name":"A"})"} << "";
        QTest::newRow("two people's") << QStringList{R"(b1_u1={"id":"u1"})", R"(b1_u2={"id":"u2"})"} << "";
        QTest::newRow("unreadable") << QStringList{R"(b1_u1={broken)"} << "";
    }
    void heldAccount()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, held);
        // Splits at the first "=" and keeps everything after it, so a profile text may itself
        // contain that sign. "b1_u1={...}" is stored under cached_profile_b1_u1.
        for (const QString &entry : entries)
            PreferencesStore::instance().setString(QStringLiteral("cached_profile_") + entry.section(QLatin1Char('='), 0, 0),
                                                   entry.section(QLatin1Char('='), 1));
        QCOMPARE(ProfileCacheService::heldAccount(QStringLiteral(" b1 ")).value_or(QString()), held);
    }

    void pictureFileStaysInsideItsFolder_data()
    {
        QTest::addColumn<QString>("brandId");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder"); // "" when the brand id must not name the folder
        QTest::addColumn<QString>("fileName");
        const QString b = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");
        QTest::newRow("jpeg kept") << b << "https://h/p/pic.jpeg" << b << "avatar.jpeg";
        QTest::newRow("letter case kept") << b << "https://h/p/pic.PNG?v=2" << b << "avatar.PNG";
        // The dot counts towards the length: ".abcde" has 6 characters and is kept, ".abcdef" in
        // the next row has 7 and becomes ".jpg".
        QTest::newRow("6 characters") << b << "https://h/p/pic.abcde" << b << "avatar.abcde";
        QTest::newRow("7 characters") << b << "https://h/p/pic.abcdef" << b << "avatar.jpg";
        // The dot belongs to the folder "p.d", not to the file name, so it must not be taken for
        // an extension.
        QTest::newRow("no extension") << b << "https://h/p.d/pic" << b << "avatar.jpg";
        QTest::newRow("dot file") << b << "https://h/p/.png" << b << "avatar.jpg";
        // Decoded, this would read "pic.a/../b". An extension holding a separator would change the
        // path, so the default takes its place.
        QTest::newRow("encoded slash") << b << "https://h/p/pic.a%2F..%2Fb" << b << "avatar.jpg";
        QTest::newRow("query tries a path") << b << "https://h/p/pic?x=/../../a.sh" << b << "avatar.jpg";
        // From here on the id cannot serve as a folder name. The extension is still taken from the
        // address, as the expected "avatar.png" shows.
        QTest::newRow("parent folder") << "../../outside" << "https://h/a.png" << "" << "avatar.png";
        QTest::newRow("two dots") << ".." << "https://h/a.png" << "" << "avatar.png";
        QTest::newRow("absolute") << "/etc" << "https://h/a.png" << "" << "avatar.png";
        QTest::newRow("separator") << "a/b" << "https://h/a.png" << "" << "avatar.png";
        QTest::newRow("backslash") << "a\\..\\b" << "https://h/a.png" << "" << "avatar.png";
        QTest::newRow("hidden") << ".cache" << "https://h/a.png" << "" << "avatar.png";
    }

    void pictureFileStaysInsideItsFolder()
    {
        QFETCH(QString, brandId);
        QFETCH(QString, url);
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        const QFileInfo file(ProfileCacheService::avatarFilePath(brandId, url));
        QCOMPARE(file.fileName(), fileName);
        // The folder is looked at as a file entry of its own: fileName() gives its name,
        // absolutePath() the directory around it.
        const QFileInfo parent(file.absolutePath());
        if (!folder.isEmpty())
            QCOMPARE(parent.fileName(), folder);
        else
            QVERIFY(parent.fileName().startsWith(QLatin1String("brand-")));
        // The folder must lie directly in the images directory, one level down. This is what would
        // fail if "../../outside" or "/etc" were joined to the path as it is.
        QCOMPARE(parent.absolutePath(), QDir::cleanPath(ProfileCacheService::imagesDirectory()));
        // Two unsafe ids never share a folder.
        QVERIFY(ProfileCacheService::avatarFilePath(brandId + QLatin1Char('x'), url) != file.filePath());
    }

    void pictureIsDownloadedAndFailuresKeepThePreviousCopy()
    {
        _server->script(QStringLiteral("GET"), QStringLiteral("/files/me.png"), Reply::text("PNG-BYTES"));
        // An id that is unfit as a folder name, so the real download goes through the same path
        // rules as the rows above.
        const QString brandId = QStringLiteral("../../b1");
        // The file is complete by the time save() ends: the path is in the returned map and the
        // file is read right below.
        Json merged = testing::await(ProfileCacheService::save(brandId, Json{{"avatar_url", pictureUrl("/files/me.png").toStdString()}}));
        const QString path = QString::fromStdString(merged.value("local_avatar_path", std::string()));
        QCOMPARE(path, ProfileCacheService::avatarFilePath(brandId, pictureUrl("/files/me.png")));
        QVERIFY(path.startsWith(ProfileCacheService::imagesDirectory() + QLatin1Char('/')));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PNG-BYTES"));

        // 404, an empty body and no answer all leave the stored path alone.
        _server->script(QStringLiteral("GET"), QStringLiteral("/files/empty.png"), Reply::text(""));
        // A reply marked as dropped makes the server give no answer, which takes the network error
        // path rather than the HTTP status path.
        Reply drop;
        drop.drop = true;
        _server->script(QStringLiteral("GET"), QStringLiteral("/files/gone.png"), drop);
        // No reply is scripted for none.png, which gives the 404. The rounds build on each other,
        // so the path has to survive three failures in a row.
        for (const char *missing : {"/files/none.png", "/files/empty.png", "/files/gone.png"}) {
            merged = testing::await(ProfileCacheService::save(brandId, Json{{"avatar_url", pictureUrl(missing).toStdString()}}));
            QCOMPARE(QString::fromStdString(merged.value("local_avatar_path", std::string())), path);
            // The address moves on to the new one although the file is still the old picture; the
            // two members may therefore disagree after a failed download.
            QCOMPARE(merged.value("avatar_url", std::string()), pictureUrl(missing).toStdString());
        }
    }

    void clearRemovesOnlyProfileKeysAndPictures_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("removed");
        QTest::newRow("cached_profile") << "cached_profile" << true;
        QTest::newRow("cached_profile_ + brand") << "cached_profile_b1" << true;
        QTest::newRow("user_avatar_base64") << "user_avatar_base64" << true;
        QTest::newRow("user_avatar_base64_ + brand") << "user_avatar_base64_b1" << true;
        // Begins with "cached_profile" but is another key. A key is removed when it is the bare
        // name or continues with an underscore, so a plain prefix test would delete too much.
        QTest::newRow("cached_profiles") << "cached_profiles" << false;
        QTest::newRow("user_avatar_base64x") << "user_avatar_base64x" << false;
        QTest::newRow("cached_brand_settings_") << "cached_brand_settings_b1" << false;
        QTest::newRow("brand_tutorial_pos_") << "brand_tutorial_pos_b1" << false;
    }

    void clearRemovesOnlyProfileKeysAndPictures()
    {
        QFETCH(QString, key);
        QFETCH(bool, removed);
        PreferencesStore::instance().setString(key, QStringLiteral("value"));
        // Gives the images directory a subfolder, so that clear() has to remove a tree and not
        // merely an empty directory.
        QVERIFY(QDir().mkpath(ProfileCacheService::imagesDirectory() + QStringLiteral("/b1")));
        testing::await(ProfileCacheService::clear());
        QCOMPARE(PreferencesStore::instance().containsKey(key), !removed);
        QVERIFY(!QDir(ProfileCacheService::imagesDirectory()).exists());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestProfileCacheService)
#include "tst_profile_cache_service.moc"
