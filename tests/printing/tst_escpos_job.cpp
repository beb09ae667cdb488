// The printed picture and the ESC/POS job: page size, dithering, row limits, the byte structure of a
// job read back into pictures, the paper size, and the QR code as a phone would scan it.
#include "print_test_env.h"
#include "tests/support/test_main.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using app::PreferencesStore;
using app::PrinterService;
using printing_test::json;

namespace {

// A job read back: its commands as letters (C centre, I bit image, L line feed, X cut) and its pictures.
struct ReadJob {
    // One letter per command in job order. A whole picture with all its bands counts as one I, and
    // its inner line feeds add no L.
    QString commands;
    // One picture for each I, in the same order.
    QList<QImage> images;
    // Empty when the whole job was understood. Otherwise the other fields hold what was read
    // before the fault.
    QString error;
};

// A strict reader: it accepts just the commands these jobs are expected to use and stops at the
// first byte it cannot place, so a stray or missing byte fails the test and is not skipped.
ReadJob readJob(const QByteArray &job)
{
    ReadJob read;
    // Past the end this gives -1, which matches no command byte, so a job cut short ends in an
    // error and not in a read outside the array. The cast to quint8 keeps bytes from 128 up
    // positive.
    auto at = [&](qsizetype i) { return i < job.size() ? int(quint8(job[i])) : -1; };
    qsizetype i = 0;
    while (i < job.size()) {
        // ESC a with the digit 1 centres what follows.
        if (at(i) == 27 && at(i + 1) == 97 && at(i + 2) == 49) {
            read.commands += QLatin1Char('C');
            i += 3;
        } else if (at(i) == 10) {
            read.commands += QLatin1Char('L');
            // Line feeds that close a band are consumed in the picture branch, so those seen here
            // are paper feed.
            i += 1;
        } else if (at(i) == 29 && at(i + 1) == 86 && at(i + 2) == 0) {
            read.commands += QLatin1Char('X');
            i += 3;
        } else if (at(i) == 28 && at(i + 1) == 46 && at(i + 2) == 27 && at(i + 3) == 51 && at(i + 4) == 16) {
            // FS . leaves Kanji mode and ESC 3 16 sets the line spacing. Together they open a
            // picture.
            i += 5;
            QList<QByteArray> bands;
            int width = -1;
            while (at(i) == 27 && at(i + 1) == 42 && at(i + 2) == 33) {
                // The width is sent low byte first: 372 dots arrive as 116 and 1, since 116 + 1 *
                // 256 = 372.
                const int w = at(i + 3) | (at(i + 4) << 8);
                if (width >= 0 && w != width) {
                    read.error = QStringLiteral("band widths differ");
                    return read;
                }
                width = w;
                i += 5;
                // A column is 24 dots high and takes three bytes. The data is taken by length,
                // because picture bytes may have the same values as commands, 10 and 27 among
                // them.
                bands << job.mid(i, 3 * w);
                i += 3 * w;
                // The line feed moves the paper to the next band. Finding it exactly here also
                // proves that the band had the announced length.
                if (at(i) != 10) {
                    read.error = QStringLiteral("band without line feed at %1").arg(i);
                    return read;
                }
                ++i;
            }
            // ESC 2 restores the default line spacing. A width still at -1 means the picture had
            // no band at all.
            if (at(i) != 27 || at(i + 1) != 50 || width < 0) {
                read.error = QStringLiteral("bit image not closed at %1").arg(i);
                return read;
            }
            i += 2;
            QImage image(width, int(bands.size()) * 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            // Bytes run down each column before moving right, with the top dot in the highest bit.
            // The dot at x 2, y 10 is in byte 3 * 2 + 10 / 8 = 7 under mask 0x80 >> 2 = 0x20.
            for (int band = 0; band < bands.size(); ++band)
                for (int x = 0; x < width; ++x)
                    for (int y = 0; y < 24; ++y)
                        if (quint8(bands[band][3 * x + y / 8]) & (0x80 >> (y % 8)))
                            image.setPixel(x, band * 24 + y, qRgb(0, 0, 0));
            read.images << image;
            read.commands += QLatin1Char('I');
        } else {
            read.error = QStringLiteral("unknown byte %1 at %2").arg(at(i)).arg(i);
            return read;
        }
    }
    return read;
}

// Builds a full job for brand b1 and waits for it. Whether it is a kitchen ticket is worked out
// from the map itself. No paper override and an empty one are different inputs, which is why the
// parameter is optional.
QByteArray job(const Json &map, int copies, int feed, std::optional<QString> paper = std::nullopt,
               const QString &settingsPaper = QString())
{
    return testing::await(PrinterService::generateOrderReceipt(map, QStringLiteral("b1"), copies, feed,
                                                               PrinterService::_isKitchenTicket(map), false,
                                                               std::move(paper), settingsPaper));
}

// Finished pages hold pure black and white, so the exact limit does not matter for them.
bool isBlack(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The range includes from and leaves out to; a negative to means the full width.
int blackInRow(const QImage &image, int y, int from = 0, int to = -1)
{
    int count = 0;
    for (int x = from; x < (to < 0 ? image.width() : to); ++x)
        count += isBlack(image, x, y);
    return count;
}

// The neighbours are pure white and leave no rounding error to pass on, so the centre is decided
// by its own value.
QImage greyPatch(QColor centre)
{
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixelColor(2, 2, centre);
    return image;
}

} // namespace

// The tests work at three depths: single drawing steps, the whole picture from _buildOrderImage,
// and the bytes of a finished job read back through readJob.
class TestEscPosJob : public QObject {
    Q_OBJECT
    printing_test::Environment _env;

private slots:
    // Also runs before each data row, which paperSize needs because its rows write the same
    // preference key.
    void init() { _env.reset(); }

    void pageIsWidthByLinesPlusMargins()
    {
        QList<PrinterService::TicketLine> lines;
        for (int i = 0; i < 30; ++i)
            lines << PrinterService::TicketLine::row(QStringLiteral("x"), std::nullopt, 12); // 20 dots each
        const QImage page58 = PrinterService::_renderLines(lines, false);
        // 30 lines of 20 dots make 600, and the remaining 42 are the top and bottom margins.
        QCOMPARE(page58.size(), QSize(372, 642));
        // The second argument selects 80 mm paper, which is 558 dots wide against 372.
        QCOMPARE(PrinterService::_renderLines(lines, true).width(), 558);
        for (int y = 0; y < page58.height(); ++y)
            for (int x = 0; x < page58.width(); ++x)
                QVERIFY(page58.pixel(x, y) == qRgba(0, 0, 0, 255) || page58.pixel(x, y) == qRgba(255, 255, 255, 255));
    }

    void ditheringThresholdIs180()
    {
        // 150 is lighter than middle grey and still has to print black, which a limit of 128 would
        // get wrong.
        QImage mid = greyPatch(QColor(150, 150, 150));
        QVERIFY(isBlack(PrinterService::_thresholdBlackWhite(mid), 2, 2));
        QImage light = greyPatch(QColor(190, 190, 190));
        QVERIFY(!isBlack(PrinterService::_thresholdBlackWhite(light), 2, 2));
        QImage faint = greyPatch(QColor(0, 0, 0, 100)); // too transparent: white whatever its colour
        QVERIFY(!isBlack(PrinterService::_thresholdBlackWhite(faint), 2, 2));

        // Error diffusion keeps the average: a flat grey of 128 comes out about half black.
        QImage flat(100, 100, QImage::Format_ARGB32);
        flat.fill(QColor(128, 128, 128));
        // The result is ignored because the picture is changed in place; the counting below reads
        // flat itself.
        PrinterService::_thresholdBlackWhite(flat);
        int black = 0;
        for (int y = 0; y < 100; ++y)
            black += blackInRow(flat, y);
        // Full black would be 10000 dots and the expected share is (255 - 128) / 255, about 4980.
        // The range leaves room for error lost at the edges.
        QVERIFY2(black > 4500 && black < 5500, qPrintable(QString::number(black)));
    }

    void rowLeftTextStopsBeforeTheAmount()
    {
        // Twenty repeats make the name far too long for the row, so it has to be cut.
        const QList<PrinterService::TicketLine> lines{
            PrinterService::TicketLine::row(QStringLiteral("ข้าวผัด").repeated(20), QStringLiteral("12.00"), 15)};
        const QImage page = PrinterService::_renderLines(lines, false);
        // The line's box is rows 12..35. The name is cut with "..." no closer than 132 dots to the right
        // edge (x 240); the amount ends 22 dots from it (x 350).
        int nameNearLimit = 0, gap = 0, amount = 0, pastAmount = 0;
        // The upper bounds are exclusive, so the name is counted up to x 240 and the amount up to
        // x 350. Columns 241 and 351 are left out as one dot of slack.
        for (int y = 12; y < 35; ++y) {
            nameNearLimit += blackInRow(page, y, 200, 241);
            gap += blackInRow(page, y, 242, 300);
            amount += blackInRow(page, y, 320, 351);
            pastAmount += blackInRow(page, y, 352, 372);
        }
        // Ink close to the limit shows that the name uses the room it has and is not cut much too
        // early.
        QVERIFY(nameNearLimit > 0);
        QCOMPARE(gap, 0);
        QVERIFY(amount > 0);
        QCOMPARE(pastAmount, 0);
    }

    void twoCopyJobReadsBackAsTwoPictures()
    {
        const Json receipt = printing_test::fixture(QStringLiteral("receipt_cash.json"));
        const ReadJob read = readJob(job(receipt, 2, 3));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // Centred once, three line feeds between the copies, one cut at the end.
        QCOMPARE(read.commands, QStringLiteral("CILLLIX"));
        QCOMPARE(read.images.size(), 2);
        for (int copy = 1; copy <= 2; ++copy) {
            // The copy count, copy number and feed lines have to match those given to job above,
            // or the two pictures could differ for reasons that have nothing to do with the
            // encoding.
            const QImage printed = PrinterService::_buildOrderImage(receipt, QStringLiteral("b1"), 2, copy, 3, false,
                                                                    false, false);
            const QImage &sent = read.images[copy - 1];
            QCOMPARE(sent.width(), printed.width());
            // Whole bands of 24 rows; the rows past the picture are white.
            QCOMPARE(sent.height(), (printed.height() + 23) / 24 * 24);
            // Guards the test itself: with a height that is an exact multiple of 24 there would be
            // no padding rows to check.
            QVERIFY(printed.height() % 24 != 0);
            // The job's pictures are the pictures drawn for each copy, bit for bit.
            for (int y = 0; y < sent.height(); ++y)
                for (int x = 0; x < sent.width(); ++x)
                    QCOMPARE(isBlack(sent, x, y), y < printed.height() && isBlack(printed, x, y));
        }
        QVERIFY(!read.images[0].isNull() && read.images[0] != read.images[1]); // the copy marks differ

        const QByteArray single = job(receipt, 1, 0);
        QCOMPARE(readJob(single).commands, QStringLiteral("CIX"));
        // A job always carries a picture: a job of only a cut would count as printed.
        QCOMPARE(readJob(job(receipt, 0, 0)).commands, QStringLiteral("CIX"));
        // Centre, leave Kanji mode, set the line spacing, in this order before the first band.
        QVERIFY(single.startsWith(QByteArray("\x1b\x61\x31\x1c\x2e\x1b\x33\x10", 8)));
        // The last band's line feed, the spacing reset and the cut. The explicit length is needed
        // because the final byte is zero and would otherwise end the string early.
        QVERIFY(single.endsWith(QByteArray("\x0a\x1b\x32\x1d\x56\x00", 6)));
    }

    // The rows fix the order override, map, settings, preference. The first value that is not
    // empty decides, even when it is not a known size.
    void paperSize_data()
    {
        QTest::addColumn<QString>("mapPaper"); // "-" for none
        QTest::addColumn<QString>("override"); // "-" for none
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<bool>("is80mm");
        QTest::newRow("map beats settings") << "80mm" << "-" << "58mm" << "" << true;
        // The odd map value is not skipped: it hides two valid 80mm values behind it and leaves
        // the narrow paper.
        QTest::newRow("a blank is not 80mm") << "80 mm" << "-" << "80mm" << "80mm" << false;
        QTest::newRow("capitals are not 80mm") << "-" << "-" << "80MM" << "" << false;
        QTest::newRow("override beats map") << "80mm" << "58mm" << "" << "" << false;
        QTest::newRow("empty override ignored") << "80mm" << "" << "" << "" << true;
        // The settings value is trimmed before it is compared, and it still beats the preference.
        QTest::newRow("settings trimmed") << "-" << "-" << " 80mm " << "58mm" << true;
        // Here the map has the key with an empty value, unlike "-", where the key is absent. Both
        // let the search go on.
        QTest::newRow("preference last") << "" << "-" << "" << "80mm" << true;
        QTest::newRow("nothing") << "-" << "-" << "" << "" << false;
    }
    void paperSize()
    {
        QFETCH(QString, mapPaper);
        QFETCH(QString, override);
        QFETCH(QString, settings);
        QFETCH(QString, preference);
        QFETCH(bool, is80mm);
        Json receipt = json(R"({"payment_method": "CASH"})");
        if (mapPaper != QLatin1String("-"))
            receipt["paper_size"] = mapPaper.toStdString();
        if (!preference.isEmpty())
            PreferencesStore::instance().setString(QStringLiteral("printer_paper_size_b1"), preference);
        // Keeps "no override" apart from an override that is an empty string, so both reach the
        // job as they are.
        const auto paper = override == QLatin1String("-") ? std::nullopt : std::optional<QString>(override);
        const ReadJob read = readJob(job(receipt, 1, 0, paper, settings));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // The width of the picture actually sent shows which paper was chosen.
        QCOMPARE(read.images.constFirst().width(), is80mm ? 558 : 372);
    }

    void tearMarkOnlyWhenTheDocumentEndsBlank()
    {
        // A cancelled receipt without feed lines ends with a blank line: dashes 4 dots above the edge.
        const Json cancelled = json(R"({"payment_method": "CASH", "is_cancelled": true})");
        const QImage bare = PrinterService::_buildOrderImage(cancelled, QString(), 1, std::nullopt, 0, false, false, false);
        // More than 100 black dots in one row of a 372 dot page can only be the dashes, as the
        // document ends blank there.
        QVERIFY(blackInRow(bare, bare.height() - 4) > 100);
        // With two feed lines the same receipt must leave its last ten rows white.
        const QImage fed = PrinterService::_buildOrderImage(cancelled, QString(), 1, std::nullopt, 2, false, false, false);
        for (int y = fed.height() - 10; y < fed.height(); ++y)
            QCOMPARE(blackInRow(fed, y), 0);
    }

    // The scanner gets the picture rebuilt from the job's bytes, so drawing, dithering and band
    // encoding all have to keep the code readable.
    void printedQrScansAsThePayload()
    {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // The scanner is an outside program, so a machine without it skips the test and does not
        // fail it.
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is not installed");
        const Json request = printing_test::fixture(QStringLiteral("payment_request.json"));
        const ReadJob read = readJob(job(request, 1, 2));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const QString png = _env.dir.filePath(QStringLiteral("sent.png"));
        QVERIFY(read.images.constFirst().save(png));

        QProcess scan;
        // With --raw the output is the bare payload, without the name of the code type in front.
        scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(scan.waitForFinished(30000));
        // zbarimg ends its output with a line break, which trimmed removes before the comparison.
        QCOMPARE(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(),
                 QString::fromStdString(request["promptpay_qr_data"].get<std::string>()));
    }
};

PLATTERA_TEST_MAIN(TestEscPosJob)
#include "tst_escpos_job.moc"
