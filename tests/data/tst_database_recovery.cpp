// A damaged local database at start: the file is kept aside as it was found, the unsynced sales SQLite can
// still read are carried into a new database that works, and the cashier gets a Thai notice with the counts.
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/data/database_recovery.h"
#include "app/data/payment_repository.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <QtTest>

using app::DatabaseHelper;
using namespace dbtest;

namespace {

constexpr int kPage = 4096;
constexpr int kSales = 5;

// Five unsynced sales, then a catalogue large enough that they sit in the file's first half.
void writeTill()
{
    queueSales(kSales);
    auto db = testing::await(DatabaseHelper::instance().database());
    auto fill = [](app::SqlExecutor &executor) {
        for (int i = 0; i < 3000; ++i)
            executor.insert("products", Json{{"id", "p" + std::to_string(i)},
                                             {"brand_id", "brand-1"},
                                             {"name", "ข้าวผัดกะเพราหมูกรอบไข่ดาว " + std::to_string(i)},
                                             {"price", 60}});
    };
    testing::await(db->transaction(std::move(fill)));
    // Closing the last connection folds the write-ahead log into the file.
    testing::await(DatabaseHelper::instance().closeDatabase());
}

QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(7);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// The page that holds the queued payload of one sale.
qint64 pageOfSale(const QByteArray &file, const std::string &orderId)
{
    const qsizetype at = file.indexOf(QByteArray::fromStdString("{\"newOrderData\":{\"id\":\"" + orderId + "\""));
    return at < 0 ? -1 : at / kPage;
}

QStringList keptFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("plattera_offline-damaged-*.db")}, QDir::Files);
}

// A till with `pending` unsynced sales that uploaded one more (its rows deleted, their room left in the
// pages) and closed; started again and killed right after a sale "o-killed" that fits in that room. The
// sale is only in the log the till left, and the log does not hold the file's first page (its header).
void tillKilledAfterASale(const DatabaseFolder &folder, int pending)
{
    queueSales(pending);
    const Sale uploaded = makeSale("o-upload", 1);
    testing::await(app::PaymentRepository(DatabaseHelper::instance())
                       .savePaymentToLocal(uploaded.items, uploaded.order, uploaded.payment, uploaded.sync));
    auto db = testing::await(DatabaseHelper::instance().database());
    auto upload = [](app::SqlExecutor &tx) {
        const SqlArgs order{Json("o-upload")};
        tx.deleteRows("order_items", "order_id = ?", order);
        tx.deleteRows("pai_orders", "order_id = ?", order);
        tx.deleteRows("orders", "id = ?", order);
        tx.deleteRows("sync_queue", "payload LIKE '%o-upload%'");
    };
    testing::await(db->transaction(std::move(upload)));
    testing::await(DatabaseHelper::instance().closeDatabase());
    saveInAKilledTill(folder.path(), QStringLiteral("o-killed"), 1);
}

// Where each frame of a write-ahead log starts, and the page it holds.
std::vector<std::pair<qsizetype, quint32>> logFrames(const QByteArray &log)
{
    const auto word = [&log](qsizetype at) { return qFromBigEndian<quint32>(log.constData() + at); };
    std::vector<std::pair<qsizetype, quint32>> frames;
    const qsizetype frameSize = 24 + word(8);
    for (qsizetype at = 32; at + frameSize <= log.size(); at += frameSize)
        frames.emplace_back(at, word(at));
    return frames;
}

// The file's header overwritten, and its log damaged by `logDamage`: "header" changes a salt (SQLite then
// takes the log for an empty one), "frame" a byte of the last frame's page, "" nothing. The log as left;
// empty when it could not be rewritten.
QByteArray overwriteHeaders(const QString &path, const QString &logDamage)
{
    QFile wal(path + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadWrite))
        return {};
    QByteArray log = wal.readAll();
    const auto frames = logFrames(log);
    if (logDamage == "header" && log.size() > 32)
        log[16] = char(~log[16]);
    else if (logDamage == "frame" && !frames.empty())
        log[frames.back().first + 24 + 100] = char(~log[frames.back().first + 24 + 100]);
    QFile file(path);
    if (!wal.seek(0) || wal.write(log) != log.size() || !file.open(QIODevice::ReadWrite) ||
        file.write(garbage(100)) != 100)
        return {};
    return log;
}

} // namespace

class TestDatabaseRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFolder> folder;
    QTemporaryDir prefsDir;

private slots:
    void init()
    {
        folder = std::make_unique<DatabaseFolder>();
        app::PreferencesStore::instance().setFilePath(prefsDir.filePath(QStringLiteral("prefs.json")));
    }
    void cleanup()
    {
        folder.reset();
        app::PreferencesStore::instance().takeDamagedCopy();
        app::PreferencesStore::instance().setFilePath(QString());
    }

    void damagedFileIsKeptAndItsSalesCarriedOver_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("recovered");   // order ids whose queued sale is in the new database
        QTest::addColumn<bool>("lossKnown");          // the notice can tell how many were lost
        const QStringList all{"sale-1", "sale-2", "sale-3", "sale-4", "sale-5"};
        QTest::newRow("truncated to half") << "half" << all << true;
        QTest::newRow("garbage header") << "header" << all << true;
        QTest::newRow("4 kB of garbage in the middle") << "middle" << all << true;
        QTest::newRow("4 kB of garbage on a sale's page") << "sale page" << QStringList() << false;
    }
    void damagedFileIsKeptAndItsSalesCarriedOver()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, recovered);
        QFETCH(bool, lossKnown);
        writeTill();
        const QString path = folder->databaseFile();
        const std::vector<Json> before = readDatabaseFile(path, "SELECT id, type, payload, status FROM sync_queue ORDER BY id");
        QCOMPARE(int(before.size()), kSales);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QVERIFY2(bytes.size() > 40 * kPage, "the catalogue fills the second half");
        if (damage == "half") {
            bytes.truncate(bytes.size() / 2);
        } else if (damage == "header") {
            bytes.replace(0, 100, garbage(100));
        } else if (damage == "middle") {
            bytes.replace((bytes.size() / 2 / kPage) * kPage, kPage, garbage(kPage));
        } else {
            // The page of the third sale; whatever else shares it is lost with it.
            const qint64 page = pageOfSale(bytes, "sale-3");
            QVERIFY(page > 0);
            for (int i = 1; i <= kSales; ++i)
                if (pageOfSale(bytes, "sale-" + std::to_string(i)) != page)
                    recovered << QStringLiteral("sale-%1").arg(i);
            QVERIFY(recovered.size() < kSales);
            bytes.replace(page * kPage, kPage, garbage(kPage));
        }
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
        file.close();

        const QString notice = testing::await(app::checkLocalDataAtStart());

        // The damaged file is kept beside, exactly as it was found.
        const QStringList kept = keptFiles(folder->path());
        QCOMPARE(kept.size(), 1);
        QFile keptFile(QDir(folder->path()).filePath(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), bytes);

        // The new database works and holds the sales that could be read, as they were queued.
        QCOMPARE(query("PRAGMA quick_check").front().begin()->get<std::string>(), std::string("ok"));
        const SqlRows after = query("SELECT id, type, payload, status FROM sync_queue ORDER BY id");
        QStringList carried;
        for (const Json &row : after) {
            const auto original = std::find(before.begin(), before.end(), row);
            QVERIFY2(original != before.end(), row.dump().c_str());
            carried << QString::fromStdString(
                Json::parse(row.at("payload").get<std::string>()).at("newOrderData").at("id").get<std::string>());
        }
        QCOMPARE(carried, recovered);
        const Sale next = makeSale("after-recovery", 1);
        testing::await(app::PaymentRepository(DatabaseHelper::instance())
                           .savePaymentToLocal(next.items, next.order, next.payment, next.sync));
        QCOMPARE(count("sync_queue"), qint64(recovered.size() + 1));

        // The cashier is told, in Thai, where the file went and how many sales came back.
        QVERIFY2(notice.contains(QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย")), qPrintable(notice));
        QVERIFY2(notice.contains(kept.first()), qPrintable(notice));
        if (!recovered.isEmpty())
            QVERIFY2(notice.contains(QStringLiteral("กู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ %1 รายการ").arg(recovered.size())),
                     qPrintable(notice));
        QCOMPARE(notice.contains(QStringLiteral("ไม่ทราบแน่ชัด")), !lossKnown);
        // Told again until the cashier has seen it, then never.
        QCOMPARE(testing::await(app::checkLocalDataAtStart()), notice);
        app::forgetLocalDataNotice(DatabaseHelper::databaseDirectory(), notice);
        QVERIFY(testing::await(app::checkLocalDataAtStart()).isEmpty());
    }

    // A till killed after a sale, its file's header overwritten: the sale is only in the log kept beside it,
    // read with the file under a new header, and carried over once beside the sales the file held (the
    // queue's page is in both, newer in the log). With the log damaged too, what it held is out of reach and
    // the notice says so, never that there was nothing; nor that the sales the file gave are all unsent, as
    // the log may have held their upload.
    void salesInTheLogAreCarriedOver_data()
    {
        QTest::addColumn<int>("pending");           // unsynced sales the file held before the sale
        QTest::addColumn<QString>("logDamage");     // "", "header" or "frame"
        QTest::addColumn<QStringList>("recovered"); // order ids in the new queue
        const QStringList inFile{"sale-1"};
        QTest::newRow("the queue empty in the file") << 0 << "" << QStringList{"o-killed"};
        QTest::newRow("the queue's page in the file and the log") << 1 << "" << inFile + QStringList{"o-killed"};
        QTest::newRow("the log's header damaged") << 0 << "header" << QStringList();
        QTest::newRow("the log's header damaged, a sale in the file") << 1 << "header" << inFile;
        QTest::newRow("the sale's last frame damaged") << 1 << "frame" << inFile;
    }
    void salesInTheLogAreCarriedOver()
    {
        QFETCH(int, pending);
        QFETCH(QString, logDamage);
        QFETCH(QStringList, recovered);
        tillKilledAfterASale(*folder, pending);
        if (QTest::currentTestFailed())
            return;
        const QString path = folder->databaseFile();
        const QByteArray log = overwriteHeaders(path, logDamage);
        const auto frames = logFrames(log);
        QVERIFY(!frames.empty());
        QVERIFY2(std::none_of(frames.begin(), frames.end(), [](const auto &frame) { return frame.second == 1; }),
                 "the log holds the file's header: SQLite would read the file as sound");

        const QString notice = testing::await(app::checkLocalDataAtStart());

        const QStringList kept = keptFiles(folder->path());
        QCOMPARE(kept.size(), 1);
        QFile keptLog(QDir(folder->path()).filePath(kept.first() + QStringLiteral("-wal")));
        QVERIFY(keptLog.open(QIODevice::ReadOnly));
        QCOMPARE(keptLog.readAll(), log);
        QStringList carried;
        for (const Json &row : query("SELECT payload, status FROM sync_queue ORDER BY id")) {
            QCOMPARE(row.at("status"), Json("pending"));
            carried << QString::fromStdString(
                Json::parse(row.at("payload").get<std::string>()).at("newOrderData").at("id").get<std::string>());
        }
        QCOMPARE(carried, recovered);

        QVERIFY2(!notice.contains(QStringLiteral("ไม่มียอดขายที่ค้างส่งในไฟล์เดิม")), qPrintable(notice));
        const QString recoveredLine = logDamage.isEmpty() ? QStringLiteral("กู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ %1 รายการ")
                                                          : QStringLiteral("กู้คืนยอดขายที่ค้างส่งในไฟล์เดิมได้ %1 รายการ");
        if (!recovered.isEmpty())
            QVERIFY2(notice.contains(recoveredLine.arg(recovered.size())), qPrintable(notice));
        QCOMPARE(notice.contains(QStringLiteral("บางรายการอาจส่งขึ้นระบบไปแล้ว")), !logDamage.isEmpty() && !recovered.isEmpty());
        QCOMPARE(notice.contains(QStringLiteral("ไม่ทราบแน่ชัด")), !logDamage.isEmpty());
        if (recovered.isEmpty())
            QVERIFY2(notice.contains(QStringLiteral("อาจมียอดขายที่ค้างส่งอยู่ในไฟล์เดิม")) && notice.contains(kept.first()),
                     qPrintable(notice));
    }

    // Two sales queued in the file; since its last checkpoint the log holds the upload of one (its row
    // deleted). With the file's header and the log's both garbled the file is read alone and gives both
    // back, the one sent among them: the notice never counts them as unsent.
    void aSaleSentSinceTheCheckpointIsNotCountedAsUnsent()
    {
        const QString path = folder->databaseFile();
        queueSales(2);
        testing::await(DatabaseHelper::instance().closeDatabase());
        auto db = testing::await(DatabaseHelper::instance().database());
        auto upload = [](app::SqlExecutor &tx) { tx.deleteRows("sync_queue", "payload LIKE '%\"sale-1\"%'"); };
        testing::await(db->transaction(std::move(upload)));
        // The files as a till stopped now leaves them: a close would fold the log into the file.
        const QString stopped = path + QStringLiteral(".stopped");
        QVERIFY(QFile::copy(path, stopped) && QFile::copy(path + QStringLiteral("-wal"), stopped + QStringLiteral("-wal")));
        db.reset();
        testing::await(DatabaseHelper::instance().closeDatabase());
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(path + suffix);
            QVERIFY(!QFile::exists(stopped + suffix) || QFile::rename(stopped + suffix, path + suffix));
        }
        QVERIFY(overwriteHeaders(path, QStringLiteral("header")).size() > 32);

        const QString notice = testing::await(app::checkLocalDataAtStart());

        QCOMPARE(count("sync_queue"), qint64(2));
        QVERIFY2(!notice.contains(QStringLiteral("ยังไม่ได้ส่งขึ้นระบบได้")), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("กู้คืนยอดขายที่ค้างส่งในไฟล์เดิมได้ 2 รายการ")) &&
                     notice.contains(QStringLiteral("บางรายการอาจส่งขึ้นระบบไปแล้ว")),
                 qPrintable(notice));
    }

    // A sound file, or an empty one (what SQLite makes of a new database), opens as it is, without a word.
    void soundOrEmptyFileOpensSilently_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("sound") << false;
        QTest::newRow("0 bytes") << true;
    }
    void soundOrEmptyFileOpensSilently()
    {
        QFETCH(bool, empty);
        if (empty) {
            QFile file(folder->databaseFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            writeTill();
        }
        QCOMPARE(testing::await(app::checkLocalDataAtStart()), QString());
        QVERIFY(keptFiles(folder->path()).isEmpty());
        QCOMPARE(count("sync_queue"), qint64(empty ? 0 : kSales));
    }

    // A file the till had opened with its tables and that is now empty lost what it held: it is kept, the
    // sales its log still holds come back, and the cashier is told. With no log the loss cannot be counted.
    void emptiedFileIsDamage_data()
    {
        QTest::addColumn<bool>("withLog");
        QTest::newRow("0 bytes, nothing beside") << false;
        QTest::newRow("0 bytes, its log holding the sales") << true;
    }
    void emptiedFileIsDamage()
    {
        QFETCH(bool, withLog);
        const QString path = folder->databaseFile();
        queueSales(kSales);
        QFile wal(path + QStringLiteral("-wal"));
        QVERIFY(wal.open(QIODevice::ReadOnly));
        const QByteArray log = wal.readAll();
        wal.close();
        QVERIFY(log.size() > 32);
        testing::await(DatabaseHelper::instance().closeDatabase());
        QVERIFY(QFile::resize(path, 0));
        if (withLog) {
            QVERIFY(wal.open(QIODevice::WriteOnly));
            QCOMPARE(wal.write(log), log.size());
            wal.close();
        }

        const QString notice = testing::await(app::checkLocalDataAtStart());
        const QStringList kept = keptFiles(folder->path());
        QCOMPARE(kept.size(), 1);
        const QString keptPath = QDir(folder->path()).filePath(kept.first());
        QCOMPARE(QFileInfo(keptPath).size(), qint64(0));
        QCOMPARE(QFileInfo::exists(keptPath + QStringLiteral("-wal")), withLog);
        QCOMPARE(count("sync_queue"), qint64(withLog ? kSales : 0));
        QVERIFY2(notice.contains(QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย")) && notice.contains(kept.first()),
                 qPrintable(notice));
        QCOMPARE(notice.contains(QStringLiteral("กู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ %1 รายการ").arg(kSales)), withLog);
        QCOMPARE(notice.contains(QStringLiteral("ไม่ทราบแน่ชัด")), !withLog);
    }

    // Both damaged at once: one notice tells both.
    void noticeTellsOfThePreferencesToo()
    {
        app::PreferencesStore::instance().flush(); // a write behind must not replace the damaged file
        QFile prefs(prefsDir.filePath(QStringLiteral("prefs.json")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("{\"printer_ip_b1\": \"192.168.1.");
        prefs.close();
        app::PreferencesStore::instance().reload();
        const QString notice = testing::await(app::checkLocalDataAtStart());
        QVERIFY2(notice.contains(QStringLiteral("ไฟล์การตั้งค่าของเครื่องเสียหาย")), qPrintable(notice));
        QVERIFY(!notice.contains(QStringLiteral("ฐานข้อมูล")));
    }

    // The kept notice is this program's own text or nothing of it: a folder in its place is moved aside so
    // the notice is still kept; a file too large, not UTF-8 or not of its parts is told as a notice that
    // cannot be read (never shown raw) and, once seen, forgotten.
    void aKeptNoticeIsReadOnlyAsItsOwnText_data()
    {
        QTest::addColumn<QByteArray>("found"); // what lies at the notice's place; "dir" for a folder
        QTest::addColumn<bool>("readable");    // the part written afterwards is shown as it is
        const QByteArray part = QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย ระบบเก็บไฟล์เดิมไว้").toUtf8();
        QTest::newRow("a folder") << QByteArray("dir") << true;
        QTest::newRow("1 MB of a notice") << part + QByteArray(1 << 20, 'x') << false;
        QTest::newRow("random bytes") << garbage(300) << false;
        QTest::newRow("cut inside a character") << part.left(part.size() - 1) << false;
        QTest::newRow("another text") << QByteArray("rm -rf /") << false;
    }
    void aKeptNoticeIsReadOnlyAsItsOwnText()
    {
        QFETCH(QByteArray, found);
        QFETCH(bool, readable);
        const QString at = QDir(folder->path()).filePath(QStringLiteral("local_data_notice.txt"));
        if (found == "dir") {
            QVERIFY(QDir().mkpath(at + QStringLiteral("/inside")));
        } else {
            QFile file(at);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(found) == found.size());
        }
        const QString part = QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย ระบบเก็บไฟล์เดิมไว้เป็น plattera_offline-damaged-1.db");
        app::keepLocalDataNotice(folder->path(), part);
        const QString notice = app::pendingLocalDataNotice(folder->path());
        if (readable) {
            QCOMPARE(notice, part);
        } else {
            QVERIFY2(notice.startsWith(QStringLiteral("มีการแจ้งเรื่องข้อมูลในเครื่องเสียหายค้างไว้ แต่อ่านรายละเอียดไม่ได้")),
                     qPrintable(notice.left(200)));
            QVERIFY2(notice.size() < 1000, qPrintable(QString::number(notice.size())));
        }
        app::forgetLocalDataNotice(folder->path(), notice);
        QCOMPARE(app::pendingLocalDataNotice(folder->path()), QString());
    }
};

PLATTERA_TEST_MAIN(TestDatabaseRecovery)
#include "tst_database_recovery.moc"
