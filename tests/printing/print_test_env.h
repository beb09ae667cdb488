#pragma once

// What every printing test starts from: empty preferences in a temporary file, an empty logo folder,
// a fixed "now" and Bangkok time, so the printed texts do not depend on the machine.
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

namespace printing_test {

inline void useBangkokTime()
{
    qputenv("TZ", "Asia/Bangkok");
    tzset();
}

struct Environment {
    QTemporaryDir dir;

    Environment()
    {
        useBangkokTime();
        QDir(dir.path()).mkpath(QStringLiteral("brand_assets"));
        reset();
    }

    void reset()
    {
        app::PreferencesStore::instance().flush(); // a write behind must not bring the file back
        QFile::remove(prefsPath());
        app::PreferencesStore::instance().setFilePath(prefsPath());
        app::PrinterService::setLogoFolder(logoFolder());
        app::PrinterService::_clock = [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4)); };
    }

    QString prefsPath() const { return dir.filePath(QStringLiteral("prefs.json")); }
    QString logoFolder() const { return dir.filePath(QStringLiteral("brand_assets")); }
};

inline Json fixture(const QString &name)
{
    QFile file(QDir(testing::fixturesDirectory()).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return Json::parse(file.readAll().toStdString());
}

inline Json json(const char *text)
{
    return Json::parse(text);
}

} // namespace printing_test
