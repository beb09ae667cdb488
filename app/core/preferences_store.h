#pragma once

#include <QString>
#include <QStringList>

#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace app {

class PreferencesWriter;

// The device's key-value preferences: one JSON file, rewritten atomically after every change, so a crash
// never leaves half a file; a value set again unchanged writes nothing. The file is written on a thread of
// its own (a write waits for the disk); reads come from memory. An unset key stays apart from false, 0 and
// "". Process-wide; called from the UI thread only.
class PreferencesStore {
public:
    static PreferencesStore &instance();

    // Tests and tools point the store at a file of their own; "" goes back to the default file.
    void setFilePath(const QString &path);
    QString filePath() const { return _path; }

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    bool containsKey(const QString &key) const;
    QStringList keys() const;

    // The value is kept for this process at once and the file written behind. Each returns false when the
    // last write that had finished when it was called failed (the file is known not to hold what was set);
    // flush() tells for sure.
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    bool clear();

    // Waits until the file holds every value set so far; false when its last write failed (logged, and
    // tried again with the next change).
    bool flush();
    // The same, awaited: the calling thread goes on meanwhile.
    QCoro::Task<bool> flushed();
    // Writes what is pending and ends the writer's thread; later changes are written at once. Called as
    // the application object is destroyed, before what the thread uses is torn down.
    void finishWriting();
    // Tests: while held, the writer writes nothing until flush() or finishWriting(), which write what is
    // pending.
    void holdWrites(bool held);

    // Reads the file again (another process or a test changed it), after the writes asked so far. A file
    // that is not empty and holds no readable map is moved aside to "<name>-damaged-<UTC time>.json" before
    // anything can replace it.
    void reload();
    // Where the last damaged file was kept, given once ("" when none).
    QString takeDamagedCopy();
    // The last read found the file damaged, told once: what it held (which database this till had opened)
    // is unknown, not absent.
    bool takeLostValues() { return std::exchange(_lostValues, false); }

    // Writes of the file asked for since the start (an unchanged value asks for none).
    quint64 fileWrites() const { return _fileWrites; }

private:
    PreferencesStore();
    ~PreferencesStore();
    bool set(const QString &key, Json value);
    bool save();
    // Logs a write failure the writer has seen and not told yet.
    void tellFailure();

    QString _path;
    Json _values = Json::object();
    quint64 _fileWrites = 0;
    std::unique_ptr<PreferencesWriter> _writer;
    QString _damagedCopy;
    bool _lostValues = false;
};

} // namespace app
