#pragma once

#include <QString>
#include <QStringList>

#include "engine/json.h"

#include <memory>
#include <optional>

namespace app {

class PreferencesFileWriter;

// The device's key-value preferences: one JSON file, rewritten atomically on every change, so a crash
// never leaves half a file. A value set again unchanged writes nothing; a change is written by a thread of
// its own, so the UI never waits for the disk (a burst of changes is one write of the latest values).
// An unset key stays apart from false, 0 and "". Process-wide; UI thread only.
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

    // Each returns false when the last write of the file failed (the value is still kept for this process
    // and written with the next change).
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    bool clear();

    // Reads the file again (another process or a test changed it).
    void reload();

    // Waits until every change made so far is on disk.
    void flush();
    // Writes of the file asked for since the start (an unchanged value asks for none).
    quint64 fileWrites() const { return _fileWrites; }

private:
    PreferencesStore();
    ~PreferencesStore();
    bool set(const QString &key, Json value);
    bool save();

    QString _path;
    Json _values = Json::object();
    std::unique_ptr<PreferencesFileWriter> _writer;
    quint64 _fileWrites = 0;
};

} // namespace app
