#pragma once

#include <QString>
#include <QStringList>

#include "engine/json.h"

#include <optional>

namespace app {

// The device's key-value preferences: one JSON file, rewritten atomically on every change, so a crash
// never leaves half a file; a value set again unchanged writes nothing. An unset key stays apart from
// false, 0 and "". Process-wide; UI thread only.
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

    // Each returns false when the file could not be written (the value is still kept for this process);
    // a value unchanged returns whether the last write succeeded.
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);
    bool clear();

    // Reads the file again (another process or a test changed it). A file that is not empty and holds no
    // readable map is moved aside to "<name>-damaged-<UTC time>.json" before anything can replace it.
    void reload();
    // Where the last damaged file was kept, given once ("" when none).
    QString takeDamagedCopy();

    // Writes of the file asked for since the start (an unchanged value asks for none).
    quint64 fileWrites() const { return _fileWrites; }

private:
    PreferencesStore();
    bool set(const QString &key, Json value);
    bool save();

    QString _path;
    Json _values = Json::object();
    quint64 _fileWrites = 0;
    bool _lastWriteFailed = false;
    QString _damagedCopy;
};

} // namespace app
