// The local database is checked before the till opens it: a damaged file is never used, never deleted and
// never silently replaced. What SQLite can still read of its unsynced sales is carried into a new file.
#include "app/data/database_recovery.h"

#include "app/core/preferences_store.h"
#include "app/core/safe_file_name.h"
#include "app/data/database_helper.h"
#include "app/data/sql_exception.h"
#include "engine/json_decode.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include <utility>
#include <vector>

namespace app {

namespace {

// Sales past a damaged page are looked up one id at a time; a queue is never near this long.
constexpr sqlite3_int64 kMaxQueueProbes = 200000;

struct ReadConnection {
    sqlite3 *db = nullptr;
    ~ReadConnection() { sqlite3_close_v2(db); }
};

struct PreparedQuery {
    sqlite3_stmt *statement = nullptr;
    PreparedQuery(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
        }
    }
    ~PreparedQuery() { sqlite3_finalize(statement); }
    PreparedQuery(const PreparedQuery &) = delete;
    PreparedQuery &operator=(const PreparedQuery &) = delete;
};

std::optional<sqlite3_int64> recoveryScalar(sqlite3 *db, const char *sql)
{
    PreparedQuery query(db, sql);
    if (!query.statement || sqlite3_step(query.statement) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(query.statement, 0);
}

bool isDamageCode(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

enum class FileHealth { sound, damaged, unknown };

// SQLite's quick check. Only corruption counts as damage: a busy or unreadable file is not judged.
FileHealth quickCheck(sqlite3 *db)
{
    PreparedQuery query(db, "PRAGMA quick_check");
    if (!query.statement)
        return isDamageCode(sqlite3_errcode(db)) ? FileHealth::damaged : FileHealth::unknown;
    bool ok = false;
    for (int rows = 0;; ++rows) {
        const int rc = sqlite3_step(query.statement);
        if (rc == SQLITE_DONE)
            return ok && rows == 1 ? FileHealth::sound : FileHealth::damaged;
        if (rc != SQLITE_ROW)
            return isDamageCode(rc) || isDamageCode(sqlite3_errcode(db)) ? FileHealth::damaged : FileHealth::unknown;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query.statement, 0));
        ok = rows == 0 && text && std::strcmp(text, "ok") == 0;
    }
}

std::string columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// One queue row as read, or null when what was read is no sale (its payload no JSON object).
Json queueRowOf(sqlite3_stmt *statement)
{
    const std::string payload = columnText(statement, 2);
    if (sqlite3_column_type(statement, 1) != SQLITE_TEXT || !jsondecode::decodeOrDiscarded(payload).is_object())
        return Json();
    Json row = Json::object();
    row["id"] = sqlite3_column_int64(statement, 0);
    row["type"] = columnText(statement, 1);
    row["payload"] = payload;
    row["status"] = sqlite3_column_type(statement, 3) == SQLITE_TEXT ? columnText(statement, 3) : "pending";
    return row;
}

struct QueueSalvage {
    bool tableFound = false;
    std::vector<Json> rows;
    std::optional<int> unreadable;
};

QueueSalvage salvageQueue(sqlite3 *db)
{
    QueueSalvage salvage;
    // Without it SQLite refuses a file shorter than its header says before reading any page of it.
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    const auto tables = recoveryScalar(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sync_queue'");
    if (!tables)
        return salvage; // the schema itself cannot be read: how many sales it held is unknown
    if (*tables == 0) {
        salvage.unreadable = 0;
        return salvage;
    }
    salvage.tableFound = true;

    std::map<sqlite3_int64, Json> found;
    int garbled = 0;
    bool complete = false;
    sqlite3_int64 lastId = 0;
    {
        PreparedQuery scan(db, "SELECT id, type, payload, status FROM sync_queue ORDER BY id");
        while (scan.statement) {
            const int rc = sqlite3_step(scan.statement);
            if (rc == SQLITE_DONE)
                complete = true;
            if (rc != SQLITE_ROW)
                break;
            lastId = sqlite3_column_int64(scan.statement, 0);
            if (Json row = queueRowOf(scan.statement); row.is_object())
                found[lastId] = std::move(row);
            else
                ++garbled;
        }
    }
    if (!complete) {
        // The scan stopped at a damaged page; rows in the pages after it may still be reached by id.
        const sqlite3_int64 highest =
            std::max(recoveryScalar(db, "SELECT seq FROM sqlite_sequence WHERE name = 'sync_queue'").value_or(0),
                     recoveryScalar(db, "SELECT MAX(id) FROM sync_queue").value_or(0));
        PreparedQuery probe(db, "SELECT id, type, payload, status FROM sync_queue WHERE id = ?");
        for (sqlite3_int64 id = lastId + 1; probe.statement && id <= std::min(highest, lastId + kMaxQueueProbes); ++id) {
            sqlite3_reset(probe.statement);
            sqlite3_bind_int64(probe.statement, 1, id);
            if (sqlite3_step(probe.statement) == SQLITE_ROW)
                if (Json row = queueRowOf(probe.statement); row.is_object())
                    found[id] = std::move(row);
        }
    }
    for (auto &[id, row] : found)
        salvage.rows.push_back(std::move(row));
    if (complete)
        salvage.unreadable = garbled;
    else if (const auto counted = recoveryScalar(db, "SELECT COUNT(*) FROM sync_queue"))
        salvage.unreadable = int(std::max<sqlite3_int64>(0, *counted - sqlite3_int64(salvage.rows.size())));
    return salvage;
}

void putBigEndian(QByteArray &bytes, int at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

enum class JournalMode { legacy, writeAheadLog };

// The 100-byte file header of a database of fileSize bytes in pages of pageSize, with no free-page list.
QByteArray freshHeader(qint64 fileSize, int pageSize, JournalMode mode = JournalMode::legacy)
{
    QByteArray header(100, '\0');
    std::memcpy(header.data(), "SQLite format 3", 16);
    putBigEndian(header, 16, pageSize == 65536 ? 1 : quint32(pageSize), 2);
    // Write and read versions: in the legacy mode no log is looked for.
    header[18] = mode == JournalMode::legacy ? 1 : 2;
    header[19] = header[18];
    header[21] = 64; // payload fractions, fixed by the format
    header[22] = 32;
    header[23] = 32;
    putBigEndian(header, 24, 1, 4); // change counter
    putBigEndian(header, 28, quint32(fileSize / pageSize), 4);
    putBigEndian(header, 40, 1, 4); // schema cookie
    putBigEndian(header, 44, 4, 4); // schema format
    putBigEndian(header, 56, 1, 4); // UTF-8
    putBigEndian(header, 92, 1, 4); // the page count above is valid for this change counter
    putBigEndian(header, 96, SQLITE_VERSION_NUMBER, 4);
    return header;
}

constexpr qint64 kLogHeaderSize = 32;
constexpr qint64 kFrameHeaderSize = 24;

quint32 bigEndianWord(const char *at)
{
    return qFromBigEndian<quint32>(at);
}

// SQLite's running checksum of a write-ahead log, over words in the byte order the log's magic gives.
struct LogChecksum {
    bool bigEndian = true;
    quint32 s0 = 0;
    quint32 s1 = 0;
    void add(const char *data, qsizetype size)
    {
        for (qsizetype at = 0; at + 8 <= size; at += 8) {
            const quint32 first = bigEndian ? bigEndianWord(data + at) : qFromLittleEndian<quint32>(data + at);
            const quint32 second =
                bigEndian ? bigEndianWord(data + at + 4) : qFromLittleEndian<quint32>(data + at + 4);
            s0 += first + s1;
            s1 += second + s0;
        }
    }
    bool matches(const char *stored) const { return bigEndianWord(stored) == s0 && bigEndianWord(stored + 4) == s1; }
};

struct LogRead {
    int pageSize = 0;   // 0: the log's header cannot be read, so none of its frames can
    bool whole = false; // every frame written since its last reset is readable
};

// What SQLite can take from a write-ahead log: it reads frames up to the first whose checksum fails and
// drops the rest. Frames of an earlier round of the log (other salts) are dropped too, rightly; one of
// this round among the dropped ones means sales written in it are out of reach.
LogRead readLog(const QString &log)
{
    LogRead read;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const QByteArray header = file.read(kLogHeaderSize);
    if (header.size() < kLogHeaderSize || (bigEndianWord(header.constData()) & 0xFFFFFFFE) != 0x377F0682)
        return read;
    LogChecksum sum;
    sum.bigEndian = header[3] & 1;
    sum.add(header.constData(), 24);
    const quint32 pageSize = bigEndianWord(header.constData() + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || !sum.matches(header.constData() + 24))
        return read;
    read.pageSize = int(pageSize);
    bool chainHolds = true;
    for (QByteArray frame; (frame = file.read(kFrameHeaderSize + pageSize)).size() == kFrameHeaderSize + pageSize;) {
        const bool thisRound = frame.mid(8, 8) == header.mid(16, 8);
        if (chainHolds) {
            sum.add(frame.constData(), 8);
            sum.add(frame.constData() + kFrameHeaderSize, pageSize);
            chainHolds = thisRound && bigEndianWord(frame.constData()) != 0 && sum.matches(frame.constData() + 16);
        }
        if (!chainHolds && thisRound)
            return read;
    }
    read.whole = true;
    return read;
}

// The copy a salvage reads, with its log and shared memory: none before it, removed after it.
struct SalvageCopy {
    const QString path;
    const QString log = path + QStringLiteral("-wal");
    explicit SalvageCopy(const QString &original) : path(original + QStringLiteral(".salvage")) { remove(); }
    ~SalvageCopy() { remove(); }
    void remove() const
    {
        for (const QString &file : {path, log, path + QStringLiteral("-shm")})
            QFile::remove(file);
    }
    SalvageCopy(const SalvageCopy &) = delete;
    SalvageCopy &operator=(const SalvageCopy &) = delete;
};

// Reads the copy with its log. Opened for writing, as SQLite builds the log's index in a file beside it;
// nothing is written into the copy itself: no checkpoint on close.
QueueSalvage salvageWithLog(const SalvageCopy &copy)
{
    ReadConnection read;
    if (sqlite3_open_v2(QFile::encodeName(copy.path).constData(), &read.db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        return {};
    sqlite3_db_config(read.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return salvageQueue(read.db);
}

// A file whose header alone was overwritten still holds its tables: a copy with a header written anew is
// read instead, beside a copy of its log (logPage: its page size, 0 for none to read), whose pages are
// newer than the file's: the sales since the last checkpoint are there only. With no log, each page size
// the file may have used is tried.
QueueSalvage salvageUnderNewHeader(const QString &path, int logPage)
{
    const SalvageCopy copy(path);
    if (!QFile::copy(path, copy.path))
        return {};
    const qint64 size = QFileInfo(copy.path).size();
    const bool withLog = logPage > 0 && QFile::copy(path + QStringLiteral("-wal"), copy.log);
    const std::vector<int> pageSizes =
        withLog ? std::vector<int>{logPage} : std::vector<int>{4096, 1024, 2048, 8192, 16384, 32768, 65536};
    QueueSalvage salvage;
    for (const int pageSize : pageSizes) {
        if (size < pageSize)
            continue;
        QFile file(copy.path);
        if (!file.open(QIODevice::ReadWrite) ||
            file.write(freshHeader(size, pageSize, withLog ? JournalMode::writeAheadLog : JournalMode::legacy)) != 100)
            break;
        file.close();
        if (withLog) {
            salvage = salvageWithLog(copy);
            break;
        }
        ReadConnection read;
        const QByteArray uri =
            "file:" + QUrl::fromLocalFile(copy.path).path(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &read.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            continue;
        salvage = salvageQueue(read.db);
        if (salvage.tableFound)
            break;
    }
    if (logPage > 0 && !withLog)
        salvage.unreadable.reset(); // the log could not be copied: what it held was not read
    return salvage;
}

// A file emptied under its log: SQLite deletes the log beside an empty file on its first read, so the log
// is read beside a copy of one page with a header of its own; every page the log holds (the tables' first
// page among them, when it was written since the last checkpoint) is read from the log, whose pages are
// of pageSize (0: the log cannot be read).
QueueSalvage salvageFromLog(const QString &path, int pageSize)
{
    if (pageSize == 0)
        return {};
    const SalvageCopy copy(path);
    QByteArray page = freshHeader(pageSize, pageSize, JournalMode::writeAheadLog);
    page.append(QByteArray(pageSize - page.size(), '\0'));
    {
        QFile base(copy.path);
        if (!base.open(QIODevice::WriteOnly) || base.write(page) != pageSize)
            return {};
    }
    if (!QFile::copy(path + QStringLiteral("-wal"), copy.log))
        return {};
    return salvageWithLog(copy);
}

// Moves the database and its log and shared memory aside. The log goes first and the file last: a log
// left beside a missing file would be replayed into the new database. When one move fails, what had moved
// is put back, so the files are never split.
void moveAside(const QString &path, const QString &kept)
{
    const std::pair<QString, QString> moves[] = {{path + QStringLiteral("-wal"), kept + QStringLiteral("-wal")},
                                                 {path + QStringLiteral("-shm"), kept + QStringLiteral("-shm")},
                                                 {path, kept}};
    std::vector<std::pair<QString, QString>> moved;
    for (const auto &[from, to] : moves) {
        if (!QFileInfo::exists(from))
            continue;
        if (!QFile::rename(from, to)) {
            for (auto back = moved.rbegin(); back != moved.rend(); ++back)
                QFile::rename(back->second, back->first);
            throw SqlException(SQLITE_IOERR, "cannot move " + from.toStdString() + " to " + to.toStdString());
        }
        moved.emplace_back(from, to);
    }
}

} // namespace

DatabaseCheckResult checkDatabaseFile(const QString &path, const QDateTime &now, bool opened)
{
    const QFileInfo info(path);
    const bool logHoldsPages = QFileInfo(path + QStringLiteral("-wal")).size() > kLogHeaderSize;
    if (!info.exists() && !logHoldsPages) {
        // Removed with its log: nothing is left to read, but a till that had it lost what it held.
        DatabaseCheckResult result;
        result.lost = opened;
        return result;
    }

    QueueSalvage salvage;
    if (info.size() == 0) {
        // SQLite makes a new database as an empty file, and writes its first page when the tables are made.
        // Empty after that, or with a log beside it (with or without the file), the file lost what it held;
        // SQLite must not open it here: it would delete the log, or play it into a new file.
        if (!logHoldsPages && !opened)
            return {};
    } else {
        ReadConnection check;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &check.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return {}; // the open proper reports why
        sqlite3_busy_timeout(check.db, 5000);
        // The damaged file is kept as it was found: no checkpoint writes the log into it on close.
        sqlite3_db_config(check.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (quickCheck(check.db) != FileHealth::damaged)
            return {};
        salvage = salvageQueue(check.db);
    }
    // Looked at only now that the file is known damaged: a sound one is opened as it is.
    const LogRead log = logHoldsPages ? readLog(path + QStringLiteral("-wal")) : LogRead();
    if (info.size() == 0 && logHoldsPages)
        salvage = salvageFromLog(path, log.pageSize);
    if (!salvage.tableFound && info.size() >= 512) {
        QueueSalvage underNewHeader = salvageUnderNewHeader(path, log.pageSize);
        if (underNewHeader.tableFound)
            salvage = std::move(underNewHeader);
    }
    // Sales stored since the last checkpoint are in the log alone: a log that could not be read whole may
    // have held some, whatever the file gave. It may also have held the sending of sales the file still
    // queues, and which of them cannot be told.
    const bool logMissed = logHoldsPages && !log.whole;
    if (logMissed)
        salvage.unreadable.reset();

    DatabaseCheckResult result;
    result.keptFile = freeSiblingPath(path, QStringLiteral("damaged"), now);
    result.recoveredRows = std::move(salvage.rows);
    result.unreadable = salvage.unreadable;
    result.maybeSent = logMissed && !result.recoveredRows.empty();
    moveAside(path, result.keptFile);
    qWarning().noquote() << "[SQLITE] damaged local database moved to" << result.keptFile << "-"
                         << result.recoveredRows.size() << "unsynced sales read from it";
    return result;
}

namespace {

// How each part of the notice begins; a kept notice whose parts begin otherwise was not written whole.
const QString kLostOpening = QStringLiteral("ไม่พบฐานข้อมูลเดิมในเครื่อง");
const QString kDamagedOpening = QStringLiteral("ฐานข้อมูลในเครื่องเสียหาย");
const QString kPreferencesOpening = QStringLiteral("ไฟล์การตั้งค่าของเครื่องเสียหาย");
const QString kUnreadableOpening = QStringLiteral("มีการแจ้งเรื่องข้อมูลในเครื่องเสียหายค้างไว้");
const QString kUnreadableNotice =
    kUnreadableOpening + QStringLiteral(" แต่อ่านรายละเอียดไม่ได้ โปรดแจ้งผู้ดูแลระบบ");

} // namespace

QString localDataNotice(const std::optional<DatabaseCheckResult> &database, const QString &keptPreferences)
{
    QStringList parts;
    if (database && database->lost && database->keptFile.isEmpty())
        parts << kLostOpening + QStringLiteral(" (ไฟล์ถูกลบหรือย้ายไป) ระบบเริ่มฐานข้อมูลใหม่แล้ว "
                                               "ยอดขายที่ยังไม่ได้ส่งขึ้นระบบในไฟล์เดิมอาจสูญหาย โปรดแจ้งผู้ดูแลระบบ");
    else if (database && database->damaged()) {
        const int recovered = int(database->recoveredRows.size());
        QString text = kDamagedOpening + QStringLiteral(" ระบบเก็บไฟล์เดิมไว้เป็น %1 และเริ่มฐานข้อมูลใหม่แล้ว")
                                             .arg(QFileInfo(database->keptFile).fileName());
        if (recovered > 0 && database->maybeSent)
            text += QStringLiteral("\nกู้คืนยอดขายที่ค้างส่งในไฟล์เดิมได้ %1 รายการ ระบบจะส่งขึ้นให้เอง "
                                   "แต่บางรายการอาจส่งขึ้นระบบไปแล้วก่อนไฟล์เสียหาย โปรดตรวจยอดขายในระบบว่าไม่มีรายการซ้ำ")
                        .arg(recovered);
        else if (recovered > 0)
            text += QStringLiteral("\nกู้คืนยอดขายที่ยังไม่ได้ส่งขึ้นระบบได้ %1 รายการ ระบบจะส่งขึ้นให้เอง").arg(recovered);
        // A count unknown is never told as none: sales may still be in the file kept aside.
        if (!database->unreadable)
            text += recovered == 0
                        ? QStringLiteral("\nอาจมียอดขายที่ค้างส่งอยู่ในไฟล์เดิม แต่อ่านออกมาไม่ได้ จำนวนไม่ทราบแน่ชัด "
                                         "โปรดแจ้งผู้ดูแลระบบและเก็บไฟล์เดิมไว้")
                        : QStringLiteral("\nอ่านยอดขายที่ยังไม่ได้ส่งจากไฟล์เดิมไม่ได้ทั้งหมด จำนวนที่อ่านไม่ได้ไม่ทราบแน่ชัด "
                                         "โปรดแจ้งผู้ดูแลระบบและเก็บไฟล์เดิมไว้");
        else if (*database->unreadable > 0)
            text += QStringLiteral("\nยอดขายที่ยังไม่ได้ส่ง %1 รายการอ่านจากไฟล์เดิมไม่ได้ โปรดแจ้งผู้ดูแลระบบและเก็บไฟล์เดิมไว้")
                        .arg(*database->unreadable);
        else if (recovered == 0)
            text += QStringLiteral("\nไม่มียอดขายที่ค้างส่งในไฟล์เดิม");
        parts << text;
    }
    if (!keptPreferences.isEmpty())
        parts << kPreferencesOpening + QStringLiteral(" ระบบเก็บสำเนาไว้เป็น %1 และเริ่มการตั้งค่าใหม่ "
                                                      "โปรดตรวจการตั้งค่า เช่น เครื่องพิมพ์ อีกครั้ง")
                     .arg(QFileInfo(keptPreferences).fileName());
    return parts.join(QStringLiteral("\n\n"));
}

namespace {

const QString kNoticePartBreak = QStringLiteral("\n\n");

QString noticeFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("local_data_notice.txt"));
}

// Far above any notice this program writes: a start never reads more than this.
constexpr qint64 kNoticeMaxBytes = 64 * 1024;

bool isOwnNotice(const QString &text)
{
    for (const QString &part : text.split(kNoticePartBreak)) {
        const bool known = part.startsWith(kLostOpening) || part.startsWith(kDamagedOpening) ||
                           part.startsWith(kPreferencesOpening) || part.startsWith(kUnreadableOpening);
        if (!known)
            return false;
    }
    return true;
}

} // namespace

QString pendingLocalDataNotice(const QString &folder)
{
    QFile file(noticeFile(folder));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    // Read bounded: a file grown huge must not hold up every start.
    const QByteArray bytes = file.read(kNoticeMaxBytes + 1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (bytes.isEmpty())
        return QString();
    // Something is waiting to be told, but not what this program wrote: the cashier hears that much, never
    // the file's raw bytes.
    if (bytes.size() > kNoticeMaxBytes || utf8.hasError() || !isOwnNotice(text))
        return kUnreadableNotice;
    return text;
}

void keepLocalDataNotice(const QString &folder, const QString &text, const QString &replacing)
{
    QString notice = pendingLocalDataNotice(folder);
    const qsizetype at = replacing.isEmpty() ? -1 : notice.lastIndexOf(replacing);
    if (at >= 0)
        notice.replace(at, replacing.size(), text);
    else if (!notice.contains(text))
        notice += (notice.isEmpty() ? QString() : kNoticePartBreak) + text;
    QDir().mkpath(folder);
    const QString path = noticeFile(folder);
    if (const QFileInfo taken(path); taken.exists() && !taken.isFile()) {
        // Something else has the notice's name (a folder made by hand): it is kept beside, the notice written.
        const QString aside = freeSiblingPath(path, QStringLiteral("moved"), QDateTime::currentDateTimeUtc());
        if (!QFile::rename(path, aside))
            qWarning().noquote() << "[SQLITE] the notice's place is taken and cannot be freed:" << path;
    }
    // Written whole or not at all, and through to the disk: the damaged file is already gone from its place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(notice.toUtf8()) < 0 || !file.commit())
        qWarning().noquote() << "[SQLITE] the notice of damaged local data could not be kept:" << file.errorString();
}

bool keptAsideByAnEarlierCheck(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() > 0)
        return false;
    const QString notice = pendingLocalDataNotice(info.absolutePath());
    if (notice.isEmpty())
        return false;
    const QStringList kept = info.dir().entryList({info.completeBaseName() + QStringLiteral("-damaged-*")}, QDir::Files);
    return std::any_of(kept.begin(), kept.end(), [&notice](const QString &name) { return notice.contains(name); });
}

void forgetLocalDataNotice(const QString &folder, const QString &shown)
{
    if (pendingLocalDataNotice(folder) == shown)
        QFile::remove(noticeFile(folder));
}

QCoro::Task<QString> checkLocalDataAtStart()
{
    try {
        co_await DatabaseHelper::instance().database();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[SQLITE] the local database could not be opened at start:" << error.what();
    }
    // The database's part was kept on disk by its check; the preferences' is kept now.
    const QString folder = DatabaseHelper::databaseDirectory();
    const QString preferences = localDataNotice(std::nullopt, PreferencesStore::instance().takeDamagedCopy());
    if (!preferences.isEmpty())
        keepLocalDataNotice(folder, preferences);
    co_return pendingLocalDataNotice(folder);
}

} // namespace app
