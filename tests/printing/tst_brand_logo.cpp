// The store identity at the top of a receipt and the logo picture.
#include "print_test_env.h"
#include "tests/support/test_main.h"

#include <QtTest>

using app::PreferencesStore;
using app::PrinterService;
using printing_test::json;

namespace {

// Fills the picture with one flat colour, so a single sampled pixel later tells which file was
// read. The format is forced to PNG whatever the path's suffix says; without it Qt would choose
// the format from the suffix. A failed QVERIFY returns from this helper but not from the calling
// test.
void writePicture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

// ReadWrite opens the file without truncating it, which WriteOnly alone would do. The file has to
// be open before setFileTime can change its date.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestBrandLogo : public QObject {
    Q_OBJECT
    printing_test::Environment _env;

    // Builds a path inside the logo folder without creating anything there.
    QString logoPath(const QString &name) const { return QDir(_env.logoFolder()).filePath(name); }

private slots:
    // Qt Test runs this before each test function. The folder is emptied and then made again,
    // because QImage::save and QFile do not create missing directories.
    void init()
    {
        _env.reset();
        QDir(_env.logoFolder()).removeRecursively();
        QDir().mkpath(_env.logoFolder());
    }

    // The same field is given a different value at each level, so the value that comes back names
    // the level it was read from.
    void mapWinsOverCachedSettings()
    {
        auto &prefs = PreferencesStore::instance();
        // The tax number is 111 at the top and 222 in config, and the address differs in the same
        // way. The blanks around 02 and 222 show that values are trimmed.
        prefs.setString(QStringLiteral("cached_brand_settings_b1"),
                        QStringLiteral(R"({"name": "Cached", "tax_id": "111", "company_name": "Cached Co",
                                           "branch_type": "head_office", "address": "Top address", "phone": " 02 ",
                                           "config": {"tax_id": " 222 ", "address": "Config address"}})"));
        const auto fromMap = PrinterService::_loadBrandTaxInfo(
            QStringLiteral("b1"), json(R"({"brand_name": "Shop", "tax_id": "999", "company_name": "Map Co",
                                           "branch_type": "branch", "branch_number": "00003"})"));
        QCOMPARE(fromMap.brandName, QStringLiteral("Shop"));
        QCOMPARE(fromMap.taxId, QStringLiteral("999"));
        QCOMPARE(fromMap.companyName, QStringLiteral("Map Co"));
        // The map's branch type also has to beat the head_office in the cached settings.
        QVERIFY(!fromMap.isHeadOffice);
        QCOMPARE(fromMap.branchNumber, QStringLiteral("00003"));

        // Config before settings for the tax data; settings before config for address and phone.
        const auto cached = PrinterService::_loadBrandTaxInfo(QStringLiteral("b1"), Json::object());
        QCOMPARE(cached.brandName, QStringLiteral("Cached"));
        QCOMPARE(cached.taxId, QStringLiteral("222"));
        QCOMPARE(cached.address, QStringLiteral("Top address"));
        QCOMPARE(cached.phone, QStringLiteral("02"));
        QVERIFY(cached.isHeadOffice);
        // No source gives a branch number here, so a head office gets 00000.
        QCOMPARE(cached.branchNumber, QStringLiteral("00000"));
    }

    // Goes down the chain step by step: no data at all, then unreadable settings with single
    // preferences behind them, then a map without a brand id.
    void fallbacksWhenNothingIsKnown()
    {
        auto &prefs = PreferencesStore::instance();
        // This call has to come before the preferences below are written, or the defaults would
        // not show.
        const auto nothing = PrinterService::_loadBrandTaxInfo(QStringLiteral("b1"), Json::object());
        QCOMPARE(nothing.brandName, QStringLiteral("ร้านค้า"));
        QVERIFY(!nothing.hasTaxId());
        QVERIFY(nothing.address.isEmpty());
        QVERIFY(nothing.isHeadOffice);

        // Text that does not parse as JSON must count as no settings, so that the lookup goes on
        // to the brand_..._b1 preferences.
        prefs.setString(QStringLiteral("cached_brand_settings_b1"), QStringLiteral("[not a map"));
        prefs.setString(QStringLiteral("brand_tax_id_b1"), QStringLiteral(" 0105 "));
        prefs.setString(QStringLiteral("brand_address_b1"), QStringLiteral("Pref address"));
        // The type is found under the camel case key, and " HEAD " still means head office despite
        // capitals and blanks. A branch number of one blank counts as missing and becomes 00000.
        const auto fromPrefs = PrinterService::_loadBrandTaxInfo(QStringLiteral("b1"),
                                                                 json(R"({"branchType": " HEAD ", "branch_number": " "})"));
        QCOMPARE(fromPrefs.taxId, QStringLiteral("0105"));
        QCOMPARE(fromPrefs.address, QStringLiteral("Pref address"));
        QVERIFY(fromPrefs.isHeadOffice);
        QCOMPARE(fromPrefs.branchNumber, QStringLiteral("00000"));

        // A branch without a number gets 00001, not the head office's 00000.
        const auto branch = PrinterService::_loadBrandTaxInfo(QString(), json(R"({"branch_type": "branch"})"));
        QCOMPARE(branch.branchNumber, QStringLiteral("00001"));
    }

    // The steps build on each other: the preference set to false stays in force for the later
    // calls, so each logo that appears after it proves a stronger source.
    void logoIsShownByTheFlagsAndPreference()
    {
        auto &prefs = PreferencesStore::instance();
        const Json receipt = Json::object();
        // No brand: no logo unless the map asks; a brand shows it unless switched off.
        QVERIFY(PrinterService::_loadReceiptLogo(QString(), receipt, false).isNull());
        QVERIFY(!PrinterService::_loadReceiptLogo(QStringLiteral("b1"), receipt, false).isNull());
        prefs.setBool(QStringLiteral("show_receipt_logo_b1"), false);
        QVERIFY(PrinterService::_loadReceiptLogo(QStringLiteral("b1"), receipt, false).isNull());
        QVERIFY(!PrinterService::_loadReceiptLogo(QStringLiteral("b1"), json(R"({"showReceiptLogo": true})"), false)
                     .isNull());
        // The cached settings now say true while the preference still says false, so the settings
        // win.
        prefs.setString(QStringLiteral("cached_brand_settings_b1"), QStringLiteral(R"({"show_receipt_logo": true})"));
        QVERIFY(!PrinterService::_loadReceiptLogo(QStringLiteral("b1"), receipt, false).isNull());
        // A kitchen ticket never has one.
        QVERIFY(PrinterService::_loadReceiptLogo(QStringLiteral("b1"), json(R"({"show_receipt_logo": true})"), true)
                    .isNull());
    }

    // The picture's size tells which source was used, so the built-in logo is measured first,
    // before a store path is set.
    void storeLogoOrTheBuiltInOne()
    {
        const QImage builtIn = PrinterService::_loadReceiptLogo(QStringLiteral("b1"), Json::object(), false);
        const QImage source(PrinterService::builtInLogoPath());
        QVERIFY(!source.isNull());
        QCOMPARE(builtIn.width(), 108);
        // The height follows the source's proportions and is rounded to whole pixels.
        QCOMPARE(builtIn.height(), qRound(108.0 * source.height() / source.width()));

        // The store's file, whatever its extension says, scaled to 108 pixels wide.
        const QString stored = logoPath(QStringLiteral("logo_b1.webp"));
        // PNG bytes under a .webp name: decoding has to go by the content. 200 by 50 becomes 108
        // by 50 * 108 / 200 = 27.
        writePicture(stored, {200, 50}, Qt::red);
        PreferencesStore::instance().setString(QStringLiteral("store_logo_path_b1"), stored);
        const QImage logo = PrinterService::_loadReceiptLogo(QStringLiteral("b1"), Json::object(), false);
        QCOMPARE(logo.size(), QSize(108, 27));
        QCOMPARE(logo.pixelColor(50, 10), QColor(Qt::red));

        // A missing file falls back to the built-in logo; bytes that are no picture give none.
        const QImage missing =
            PrinterService::_loadReceiptLogo(QStringLiteral("b1"), json(R"({"logo_path": "/no/such/logo.png"})"), false);
        // The preference still names the red picture, yet the built-in size is expected: a missing
        // path in the map does not lead back to the store's own file.
        QCOMPARE(missing.size(), builtIn.size());
        const QString broken = logoPath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing flushes the bytes to disk before the logo is loaded from the same path.
        file.close();
        Json withBroken = Json::object();
        withBroken["receipt_logo_path"] = broken.toStdString();
        QVERIFY(PrinterService::_loadReceiptLogo(QStringLiteral("b1"), withBroken, false).isNull());
    }

    // Three ways to name one picture: its direct path, a link inside the folder, and a path that
    // climbs out with "..".
    void logoPathsOutsideTheLogoFolderDoNotPrint()
    {
        // A picture the back end names by path, outside the store's logo folder, is never read.
        const QString outside = _env.dir.filePath(QStringLiteral("secret.png"));
        writePicture(outside, {100, 100}, Qt::blue);
        const QString link = logoPath(QStringLiteral("link.png"));
        // The link itself lies in the logo folder, so its target has to be resolved before the
        // location is judged.
        QVERIFY(QFile::link(outside, link));
        // This path begins with the folder's own name, so comparing prefixes without normalising
        // would accept it.
        const QString sneaky = _env.logoFolder() + QStringLiteral("/../secret.png");
        for (const QString &path : {outside, link, sneaky}) {
            Json receipt = Json::object();
            receipt["logo_path"] = path.toStdString();
            const QImage logo = PrinterService::_loadReceiptLogo(QStringLiteral("b1"), receipt, false);
            // The outside picture is square and would come out as 108 by 108. This check needs a
            // built-in logo of another shape.
            QVERIFY2(logo.size() != QSize(108, 108), qPrintable(path));
            QVERIFY(!logo.isNull()); // the built-in logo instead
        }
    }

    // Covers both sides of the cache: an unchanged file is reused, and a rewritten one is read
    // again although path and preference stay the same.
    void aChangedLogoFilePrintsWithoutARestart()
    {
        const QString stored = logoPath(QStringLiteral("logo_b2.webp"));
        writePicture(stored, {200, 100}, Qt::red);
        // Dated a minute back, so that the second write gets a clearly different time even where
        // file times are coarse.
        setModified(stored, QDateTime::currentDateTime().addSecs(-60));
        PreferencesStore::instance().setString(QStringLiteral("store_logo_path_b2"), stored);

        const QImage first = PrinterService::_loadReceiptLogo(QStringLiteral("b2"), Json::object(), false);
        const QImage again = PrinterService::_loadReceiptLogo(QStringLiteral("b2"), Json::object(), false);
        // Copies of one QImage share their cache key, while a second decoding would produce a new
        // one.
        QCOMPARE(again.cacheKey(), first.cacheKey()); // decoded once

        writePicture(stored, {200, 200}, Qt::green);
        const QImage changed = PrinterService::_loadReceiptLogo(QStringLiteral("b2"), Json::object(), false);
        // The first picture scaled to 108 by 54, so both the size and the colour show that the new
        // file was read.
        QCOMPARE(changed.size(), QSize(108, 108));
        QCOMPARE(changed.pixelColor(50, 50), QColor(Qt::green));
    }
};

PLATTERA_TEST_MAIN(TestBrandLogo)
#include "tst_brand_logo.moc"
