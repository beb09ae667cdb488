// The invoice as a file: the PDF's pages, fonts and Thai text, and the number kept with the sale.
#include "app/core/currency_helper.h"
#include "app/core/preferences_store.h"
#include "app/core/save_or_share_file.h"
#include "app/kit/app_overlay.h"
#include "app/receipts/tax_invoice_a4_dialog.h"
#include "app/receipts/tax_invoice_number_store.h"
#include "app/receipts/tax_invoice_page_painter.h"
#include "tests/data/db_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using app::TaxInvoiceDocument;
using app::TaxInvoiceNumberStore;

namespace {

// Builds the sale shared by the PDF, picture and dialog tests: fifteen rows, enough for ten on the
// first page and five on the second. Names repeat every five rows, quantities alternate between 1
// and 2 and prices run from 40 to 54, so a row that is lost or lands on the wrong page changes the
// sum carried forward.
Json fifteenItemSale()
{
    Json items = Json::array();
    const char *names[] = {"กาแฟเย็น", "ชาไทยปั่น", "ข้าวกะเพราไก่ไข่ดาว", "ครัวซองต์เนยสด", "น้ำผึ้งมะนาว"};
    for (int i = 0; i < 15; ++i)
        items.push_back({{"product_name", names[i % 5]}, {"quantity", 1 + i % 2}, {"price", 40 + i}});
    return {{"order_id", "c0ffee00-0000-4000-8000-00000000abcd"},
            {"brand_id", "brand-1"},
            {"brand_name", "บ้านสวนคาเฟ่"},
            {"created_at", "2025-03-05T03:15:00.000Z"},
            {"cashier_name", "สมชาย ใจดี"},
            {"payment_method", "CASH"},
            {"vat_rate", 7},
            {"vat_mode", "included"},
            {"items", items}};
}

// Runs a tool to its end and returns its standard output, waiting at most 60 seconds. A tool that
// cannot start, takes longer or exits with a code other than 0 gives an empty string, so a caller
// notices the failure only by checking for text that must be there. Leaving on a timeout destroys
// the QProcess, which kills the tool.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and two things pass from one test to the
// next: the files in _work and the replaced TaxInvoiceDocument::clock. The number test leaves the
// clock at 11:00 on 5 March, and the dialog test after it runs with that time.
class TestTaxInvoiceExport : public QObject {
    Q_OBJECT

    QTemporaryDir _work;
    // Made anew before each test and dropped after it; the number test counts rows and expects
    // just the three it caused.
    std::unique_ptr<dbtest::DatabaseFolder> _folder;

private slots:
    void initTestCase()
    {
        app::PreferencesStore::instance().setFilePath(_work.filePath(QStringLiteral("prefs.json")));
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(14, 30)); };
    }

    void init() { _folder = std::make_unique<dbtest::DatabaseFolder>(); }
    void cleanup() { _folder.reset(); }

    void aFifteenItemInvoiceIsTwoPdfPagesInSarabun()
    {
        // A missing tool fails the test instead of skipping it. Only pdftoppm is looked up, since
        // pdffonts, pdfinfo and pdftotext come in the same package.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QFAIL("pdftoppm (poppler-utils) is missing: scripts/setup installs it");
        TaxInvoiceDocument document(fifteenItemSale(), Json::object(), app::BuyerTaxInfo{QStringLiteral("บริษัท สยาม ฟู๊ด จำกัด")},
                                    QStringLiteral("INV-250305-ABCD"));
        const auto pages = document.pages();
        QCOMPARE(pages.size(), 2);
        const QByteArray pdf = app::writeTaxInvoicePdf(document, pages, TaxInvoiceDocument::clock());
        const QString pdfPath = _work.filePath(QStringLiteral("invoice.pdf"));
        QFile file(pdfPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing writes out what QFile still buffers. The tools below open the file by its path
        // and could otherwise read a cut-off PDF.
        file.close();

        const QString fonts = run(QStringLiteral("pdffonts"), {pdfPath});
        QVERIFY2(fonts.contains(QStringLiteral("Sarabun")), qPrintable(fonts));
        for (const QString &line : fonts.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("Sarabun")))
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line)); // embedded

        const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))), qPrintable(info));
        // A4 in points: 210 / 25.4 * 72 = 595.276 and 297 / 25.4 * 72 = 841.89. The pair rounded
        // to whole points is accepted as well.
        QVERIFY2(info.contains(QStringLiteral("595.276 x 841.89")) || info.contains(QStringLiteral("595 x 842")),
                 qPrintable(info));

        // The text layer carries the page blocks: page 1 ends with the carried-forward box, page 2 goes on at 11.
        const QString page1 = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                                QStringLiteral("1"), QStringLiteral("-layout"), pdfPath,
                                                                QStringLiteral("-")});
        // The same number after -f and -l picks a single page, and the closing - sends the text to
        // standard output, where run() reads it.
        const QString page2 = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                                QStringLiteral("2"), QStringLiteral("-layout"), pdfPath,
                                                                QStringLiteral("-")});
        // Summed with the document's own rowAmount over the items pages() put on page 1, so the
        // expected figure follows the split and is not written out by hand.
        double firstTen = 0;
        for (const Json &item : pages[0].items)
            firstTen += TaxInvoiceDocument::rowAmount(item);
        QVERIFY2(page1.contains(QStringLiteral("Continued on Page 2")), qPrintable(page1));
        QVERIFY2(page1.contains(QStringLiteral("Carried Forward): ") + app::CurrencyHelper::format(firstTen)) ||
                     page1.contains(app::CurrencyHelper::format(firstTen)),
                 qPrintable(page1));
        // This tells something only after the checks above: an empty page1 from a failed pdftotext
        // would pass here, but it has already failed on the carried-forward text.
        QVERIFY(!page1.contains(QStringLiteral("Grand Total")));
        // The 11 must have white space around it, so digits inside an amount or the invoice number
        // do not pass for the row number.
        QVERIFY2(page2.contains(QRegularExpression(QStringLiteral("(^|\\s)11\\s"))), qPrintable(page2));
        QVERIFY(page2.contains(QStringLiteral("Grand Total")));
        QVERIFY(page2.contains(QStringLiteral("INV-250305-ABCD")));

        const QString prefix = _work.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdfPath, prefix});
        // pdftoppm writes each page to a file named after the prefix, so its work is judged by the
        // files found and not by what run() returns. The list is sorted by name, which puts page 1
        // first.
        const QStringList rendered = QDir(_work.path()).entryList({QStringLiteral("page-*.png")});
        QCOMPARE(rendered.size(), 2);
        const QImage first(_work.filePath(rendered.first()));
        QVERIFY(!first.isNull());
        QCOMPARE(first.width(), 496); // 210 mm at 60 dpi
        // Set the variable to a file path to keep the PDF after _work is removed. QFile::copy does
        // not overwrite, so a file already at that path stays as it was.
        if (!qEnvironmentVariableIsEmpty("PLATTERA_KEEP_INVOICE_PDF"))
            QFile::copy(pdfPath, qEnvironmentVariable("PLATTERA_KEEP_INVOICE_PDF"));
    }

    void theSamePictureComesOutAtThreeTimesThePage()
    {
        TaxInvoiceDocument document(fifteenItemSale(), Json::object(), app::BuyerTaxInfo{QStringLiteral("ลูกค้า")});
        const QImage picture = app::renderTaxInvoicePage(document, document.pages().at(1), 3.0, TaxInvoiceDocument::clock());
        QCOMPARE(picture.size(), QSize(1785, 2526));
        // The page index counts from 0 and the name from 1: index 1 of 3 gives page2, while a
        // single page gets no suffix. The slash in the number becomes an underscore, as it would
        // otherwise split the name into a folder and a file.
        QCOMPARE(app::TaxInvoiceA4Dialog::imageFileName(QStringLiteral("INV-A/12"), 1, 3),
                 QStringLiteral("TaxInvoice_INV-A_12_page2.png"));
        QCOMPARE(app::TaxInvoiceA4Dialog::imageFileName(QStringLiteral("INV-1"), 0, 1), QStringLiteral("TaxInvoice_INV-1.png"));
        QCOMPARE(app::TaxInvoiceA4Dialog::pdfFileName(QStringLiteral("INV-A/12")), QStringLiteral("TaxInvoice_INV-A_12.pdf"));
    }

    void aSaleKeepsItsNumberOnAnotherDayAndNumbersNeverRepeat()
    {
        // No date on the sale: the derived number would follow the day it is printed.
        const Json undated = {{"order_id", "order-1-aaaa"}, {"total_amount", 100}};
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(10, 0)); };
        const QString first = testing::await(TaxInvoiceNumberStore::numberFor(QStringLiteral("brand-1"), undated));
        // Made of the clock's date as yymmdd and the last four characters of the order id in
        // capitals.
        QCOMPARE(first, QStringLiteral("INV-250305-AAAA"));
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2025, 3, 6), QTime(9, 0)); };
        // Derived again on 6 March it would read INV-250306-AAAA; getting the first number back
        // shows that it was stored with the sale.
        QCOMPARE(testing::await(TaxInvoiceNumberStore::numberFor(QStringLiteral("brand-1"), undated)), first);

        // Another sale of the same day whose id ends alike gets a number of its own.
        TaxInvoiceDocument::clock = [] { return QDateTime(QDate(2025, 3, 5), QTime(11, 0)); };
        const Json sameEnding = {{"order_id", "order-2-aaaa"}};
        const QString second = testing::await(TaxInvoiceNumberStore::numberFor(QStringLiteral("brand-1"), sameEnding));
        QCOMPARE(second, QStringLiteral("INV-250305-AAAA-2"));
        // Another store may use the same number.
        QCOMPARE(testing::await(TaxInvoiceNumberStore::numberFor(QStringLiteral("brand-2"), sameEnding)), first);
        // Two rows for brand-1 and one for brand-2; asking again for the first sale added none.
        QCOMPARE(dbtest::count("tax_invoice_numbers"), 3);
    }

    void aPdfExportFromTheDialogUsesTheStoredNumber()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        app::setSaveFolders(_work.filePath(QStringLiteral("downloads")), _work.filePath(QStringLiteral("tmp")));
        QDir().mkpath(_work.filePath(QStringLiteral("downloads")));
        // Reports success for any program the export asks for, without starting one.
        app::setProgramRunner([](app::ProgramCall) -> QCoro::Task<bool> { co_return true; });
        const Json sale = fifteenItemSale();
        // Stored before the dialog exists, so the dialog has to find this number and not make a
        // second one.
        const QString stored = testing::await(TaxInvoiceNumberStore::numberFor(QStringLiteral("brand-1"), sale));

        auto *dialog = new app::TaxInvoiceA4Dialog(QStringLiteral("brand-1"), app::BuyerTaxInfo{QStringLiteral("ลูกค้า")}, sale);
        // The dialog becomes ready some time after its constructor returns, so the event loop must
        // run before its document is read.
        QTRY_VERIFY(dialog->isReady());
        QCOMPARE(dialog->document().invoiceNo(), stored);
        QCOMPARE(dialog->pageCount(), 2);
        testing::await(dialog->exportAsPdf());
        QVERIFY(QFile::exists(_work.filePath(QStringLiteral("downloads/TaxInvoice_") +
                                             TaxInvoiceDocument::fileNumber(stored) + QStringLiteral(".pdf"))));
        QVERIFY(!dialog->isExporting());
        delete dialog;
        // The overlay is a child of the local window and dies with it, so the root is cleared
        // first and no pointer to it is left behind.
        app::AppOverlay::setRoot(nullptr);
    }
};

PLATTERA_TEST_MAIN(TestTaxInvoiceExport)
#include "tst_tax_invoice_export.moc"
