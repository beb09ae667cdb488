#pragma once

// What every printing test starts from: empty preferences in a temporary file, an empty logo folder,
// a fixed "now" and Bangkok time, so the printed texts do not depend on the machine.
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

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

// A store name at the form's 100-character cap that wraps on both papers.
inline QString longStoreName()
{
    return QStringLiteral("ร้านก๋วยเตี๋ยวเรือรสเด็ดเจ้าเก่าสูตรต้นตำรับอยุธยา สาขาตลาดนัดรถไฟศรีนครินทร์ ซอยหกสิบเอ็ด ใกล้ประตูทางเข้าฝั่งตะวันออก")
        .left(100);
}

// Where a printed table line stands, read from the dots: two prints that differ only in the table's digit
// differ first on the rows of that line. On those rows of the long name's print nothing may be black
// outside the columns the same table line takes under a short name. Empty when the line is clear.
inline QString tableLineClash(const std::function<QImage(const QString &name, const QString &table)> &render,
                              const QString &longName)
{
    auto black = [](const QImage &picture, int x, int y) { return qGray(picture.pixel(x, y)) < 128; };
    auto firstDifferingRows = [&](const QImage &a, const QImage &b) {
        int top = -1, bottom = -1;
        for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
            bool differs = false;
            for (int x = 0; x < a.width() && !differs; ++x)
                differs = black(a, x, y) != black(b, x, y);
            if (differs && top < 0)
                top = y;
            if (differs)
                bottom = y;
            else if (top >= 0 && y - bottom > 3)
                break;
        }
        return std::pair{top, bottom};
    };
    const QImage shortFive = render(QStringLiteral("ร้านข้าว"), QStringLiteral("5"));
    const auto [shortTop, shortBottom] = firstDifferingRows(shortFive, render(QStringLiteral("ร้านข้าว"), QStringLiteral("8")));
    if (shortTop < 0)
        return QStringLiteral("the table's digit prints nothing");
    int left = shortFive.width(), right = -1;
    for (int y = shortTop; y <= shortBottom; ++y)
        for (int x = 0; x < shortFive.width(); ++x)
            if (black(shortFive, x, y)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    const QImage longFive = render(longName, QStringLiteral("5"));
    const auto [top, bottom] = firstDifferingRows(longFive, render(longName, QStringLiteral("8")));
    if (top < 0)
        return QStringLiteral("the table's digit prints nothing under the long name");
    int stray = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < longFive.width(); ++x)
            if ((x < left - 2 || x > right + 2) && black(longFive, x, y))
                ++stray;
    if (stray == 0)
        return QString();
    return QStringLiteral("%1 black dots beside the table line (rows %2-%3, the line takes columns %4-%5)")
        .arg(stray)
        .arg(top)
        .arg(bottom)
        .arg(left)
        .arg(right);
}

// The dots, among the last `rows` rows of two prints of one width, that are black on one and white on the
// other. Two prints that differ only above those rows end alike, however much longer one is, but for a few
// dots at the edges of letters, where the dithering carries what was drawn above.
inline int differingEndDots(const QImage &a, const QImage &b, int rows)
{
    int differing = 0;
    for (int i = 1; i <= rows; ++i) {
        const int ya = a.height() - i, yb = b.height() - i;
        for (int x = 0; x < qMax(a.width(), b.width()); ++x) {
            const bool blackA = ya >= 0 && x < a.width() && qGray(a.pixel(x, ya)) < 128;
            const bool blackB = yb >= 0 && x < b.width() && qGray(b.pixel(x, yb)) < 128;
            differing += blackA != blackB;
        }
    }
    return differing;
}

// The black dots on the last `rows` rows.
inline int blackDotsAtTheEnd(const QImage &picture, int rows)
{
    int black = 0;
    for (int y = qMax(0, picture.height() - rows); y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            black += qGray(picture.pixel(x, y)) < 128;
    return black;
}

} // namespace printing_test
