#include "app/core/preferences_store.h"

#include "app/core/safe_file_name.h"

#include "engine/json_decode.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace app {

// The file's writer: one thread, the newest content wins (a write not yet begun is replaced by a newer
// one, which holds it too), so the file only ever moves forward and never waits behind stale content.
class PreferencesWriter {
public:
    PreferencesWriter() : _thread([this] { run(); }) {}

    ~PreferencesWriter() { finish(); }

    void post(const QString &path, QByteArray content)
    {
        std::unique_lock lock(_mutex);
        if (_finished) {
            // The thread has ended (the process is ending): the caller writes.
            lock.unlock();
            const QString error = write(Job{path, std::move(content)});
            lock.lock();
            noteResult(path, error);
            return;
        }
        _pending = Job{path, std::move(content)};
        lock.unlock();
        _wake.notify_all();
    }

    // True when what was posted is on disk.
    bool waitUntilWritten()
    {
        std::unique_lock lock(_mutex);
        if (_held) {
            // Asked to be sure: a held writer would never get there.
            _held = false;
            _wake.notify_all();
        }
        _settled.wait(lock, [this] { return !_pending && !_writing; });
        return !_lastFailed;
    }

    // Writes what is pending and ends the thread, before anything it could use is torn down; later posts
    // are written on the caller's thread.
    void finish()
    {
        {
            const std::lock_guard lock(_mutex);
            if (_finished)
                return;
            _stopping = true;
        }
        _wake.notify_all();
        _thread.join();
        const std::lock_guard lock(_mutex);
        _finished = true;
    }

    // While held the thread takes no job: what is posted stays pending until release or finish().
    void hold(bool held)
    {
        {
            const std::lock_guard lock(_mutex);
            _held = held;
        }
        _wake.notify_all();
    }

    bool lastFailed() const
    {
        const std::lock_guard lock(_mutex);
        return _lastFailed;
    }

    // The failure that began a failing spell and has not been told yet ("" when none). The thread never
    // logs itself: at the end of the process the logging it would reach may already be gone.
    QString takeFailureToTell()
    {
        const std::lock_guard lock(_mutex);
        return std::exchange(_failureToTell, QString());
    }

private:
    struct Job {
        QString path;
        QByteArray content;
    };

    void run()
    {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return (_pending && !_held) || _stopping; });
            if (!_pending) {
                _settled.notify_all();
                return;
            }
            Job job = std::move(*_pending);
            _pending.reset();
            _writing = true;
            lock.unlock();
            const QString error = write(job);
            lock.lock();
            _writing = false;
            noteResult(job.path, error);
            if (!_pending)
                _settled.notify_all();
        }
    }

    // Under the lock. Told once per failing spell, not once per change.
    void noteResult(const QString &path, const QString &error)
    {
        if (!error.isEmpty() && !_lastFailed)
            _failureToTell = path + QStringLiteral(": ") + error;
        _lastFailed = !error.isEmpty();
    }

    // "" when the file now holds the job's content.
    static QString write(const Job &job)
    {
        QDir().mkpath(QFileInfo(job.path).absolutePath());
        QSaveFile file(job.path);
        if (!file.open(QIODevice::WriteOnly))
            return file.errorString();
        if (file.write(job.content) != job.content.size() || !file.commit())
            return file.errorString();
        return QString();
    }

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _settled;
    std::optional<Job> _pending;
    bool _writing = false;
    bool _stopping = false;
    bool _finished = false;
    bool _held = false;
    bool _lastFailed = false;
    QString _failureToTell;
    std::thread _thread;
};

static QString defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

PreferencesStore &PreferencesStore::instance()
{
    static PreferencesStore store;
    return store;
}

namespace {

// Runs while the application object is destroyed, when the process ends through its event loop: the
// writer finishes there, while logging and the rest of Qt still stand.
void finishWritingAtExit()
{
    PreferencesStore::instance().finishWriting();
}

} // namespace

PreferencesStore::PreferencesStore() : _path(defaultPath()), _writer(std::make_unique<PreferencesWriter>())
{
    qAddPostRoutine(finishWritingAtExit);
    reload();
}

// A process that ends without its application object still writes its last values; what fails then is
// said on the standard error, as logging may be gone by now.
PreferencesStore::~PreferencesStore()
{
    _writer->finish();
    const QString failure = _writer->takeFailureToTell();
    if (!failure.isEmpty())
        std::fprintf(stderr, "[Prefs] cannot write %s\n", failure.toLocal8Bit().constData());
}

void PreferencesStore::finishWriting()
{
    _writer->finish();
    tellFailure();
}

void PreferencesStore::holdWrites(bool held)
{
    _writer->hold(held);
}

void PreferencesStore::tellFailure()
{
    const QString failure = _writer->takeFailureToTell();
    if (!failure.isEmpty())
        qWarning().noquote() << "[Prefs] cannot write" << failure;
}

bool PreferencesStore::flush()
{
    const bool written = _writer->waitUntilWritten();
    tellFailure();
    return written;
}

QCoro::Task<bool> PreferencesStore::flushed()
{
    PreferencesWriter *writer = _writer.get(); // lives as long as the process
    const bool written = co_await QtConcurrent::run([writer] { return writer->waitUntilWritten(); });
    tellFailure();
    co_return written;
}

void PreferencesStore::setFilePath(const QString &path)
{
    flush();
    _path = path.isEmpty() ? defaultPath() : path;
    reload();
}

void PreferencesStore::reload()
{
    flush();
    _values = Json::object();
    _lostValues = false;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    Json parsed = jsondecode::decodeOrDiscarded(text.toStdString());
    if (parsed.is_object()) {
        _values = std::move(parsed);
        return;
    }
    if (text.trimmed().isEmpty())
        return; // an empty file holds nothing to keep
    _lostValues = true;
    // The next write would replace it: the settings it held are kept aside for whoever can mend them.
    const QString copy = freeSiblingPath(_path, QStringLiteral("damaged"), QDateTime::currentDateTimeUtc());
    if (QFile::rename(_path, copy) || QFile::copy(_path, copy)) {
        _damagedCopy = copy;
        qWarning().noquote() << "[Prefs] damaged preferences file kept as" << copy;
    } else {
        qWarning().noquote() << "[Prefs] damaged preferences file could not be kept aside:" << _path;
    }
}

QString PreferencesStore::takeDamagedCopy()
{
    return std::exchange(_damagedCopy, QString());
}

bool PreferencesStore::save()
{
    ++_fileWrites;
    // Read before this content is handed over: what the set says then does not depend on how fast the
    // writer is.
    const bool lastFailed = _writer->lastFailed();
    _writer->post(_path, QByteArray::fromStdString(_values.dump(1)));
    tellFailure();
    return !lastFailed;
}

bool PreferencesStore::set(const QString &key, Json value)
{
    const std::string name = key.toStdString();
    const auto found = _values.find(name);
    // The same value again (of the same type: 7 and 7.0 read apart) leaves the file alone.
    if (found != _values.end() && found->type() == value.type() && *found == value)
        return !_writer->lastFailed();
    _values[name] = std::move(value);
    return save();
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    const auto it = _values.find(key.toStdString());
    if (it == _values.end() || !it->is_array())
        return std::nullopt;
    QStringList list;
    for (const Json &item : *it)
        if (item.is_string())
            list << QString::fromStdString(item.get<std::string>());
    return list;
}

bool PreferencesStore::containsKey(const QString &key) const
{
    return _values.contains(key.toStdString());
}

QStringList PreferencesStore::keys() const
{
    QStringList list;
    for (const auto &item : _values.items())
        list << QString::fromStdString(item.key());
    return list;
}

bool PreferencesStore::setString(const QString &key, const QString &value) { return set(key, value.toStdString()); }
bool PreferencesStore::setBool(const QString &key, bool value) { return set(key, value); }
bool PreferencesStore::setInt(const QString &key, qint64 value) { return set(key, value); }
bool PreferencesStore::setDouble(const QString &key, double value) { return set(key, value); }

bool PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    Json list = Json::array();
    for (const QString &item : value)
        list.push_back(item.toStdString());
    return set(key, std::move(list));
}

bool PreferencesStore::remove(const QString &key)
{
    if (_values.erase(key.toStdString()) == 0)
        return true;
    return save();
}

bool PreferencesStore::clear()
{
    _values = Json::object();
    return save();
}

} // namespace app
