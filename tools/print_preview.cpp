// Prints a receipt or kitchen-ticket JSON file without a printer: writes the 1-bit picture of every
// copy as PNG and the ESC/POS job bytes, exactly as the printer would get them.
//   print_preview [--paper 58mm|80mm] [--copies N] [--feed N] [--kitchen|--receipt] [--reprint]
//                 [--brand ID] [--prefs FILE] [--logo-folder DIR] [--out DIR] [--lines] receipt.json
#include "app/core/preferences_store.h"
#include "app/printing/printer_service.h"
#include "engine/json_decode.h"
#include "tests/support/test_support.h" // testing::await runs the job's coroutine to its end

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

using app::PrinterService;

namespace {

// Turns one receipt file into the two outputs a printer job has: pictures and bytes. main checks
// the arguments and the file first, points the preferences and logo settings at the chosen places,
// and only then calls PrinterService. The line list of each copy is built, optionally described as
// text, and rendered to a PNG. The byte job is then generated separately from the same receipt and
// options, not from those pictures. Refusals and caught exceptions go through fail, which writes
// to stderr and gives exit code 1.
int fail(const QString &message)
{
    QTextStream(stderr) << "print_preview: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is built, so it must be set first. A
    // value already in the environment wins, which lets the tool run on a real platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the printed picture (PNG) and the ESC/POS bytes of a "
                                                    "receipt or kitchen-ticket JSON file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The receipt or kitchen-ticket JSON."));
    parser.addOptions({
        {QStringLiteral("paper"), QStringLiteral("Paper size: 58mm or 80mm (default: the file's paper_size, else 58mm)."),
         QStringLiteral("size")},
        {QStringLiteral("copies"), QStringLiteral("Copies in the job (default 1)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("feed"), QStringLiteral("Feed lines before the tear (default 2)."), QStringLiteral("n"),
         QStringLiteral("2")},
        {QStringLiteral("kitchen"), QStringLiteral("Print as a kitchen ticket (default: decided from the data).")},
        {QStringLiteral("receipt"), QStringLiteral("Print as a receipt (default: decided from the data).")},
        {QStringLiteral("reprint"), QStringLiteral("Title the receipt as a reprint.")},
        {QStringLiteral("brand"), QStringLiteral("Brand id whose preferences are read."), QStringLiteral("id")},
        {QStringLiteral("prefs"), QStringLiteral("Preferences file to read (default: none)."), QStringLiteral("file")},
        {QStringLiteral("logo-folder"), QStringLiteral("Folder whose logo files may print."), QStringLiteral("dir")},
        {QStringLiteral("out"), QStringLiteral("Output folder (default: the current folder)."), QStringLiteral("dir"),
         QStringLiteral(".")},
        {QStringLiteral("lines"), QStringLiteral("Also print the line list as text.")},
    });
    // On --help or an unknown option, process ends the program itself, so the code below sees only
    // options that were declared.
    parser.process(application);
    // Exactly one file is accepted. With none or several, showHelp prints the usage and exits with
    // code 2, distinct from the 1 that fail returns.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const QString input = parser.positionalArguments().constFirst();
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + input);
    // A file of exactly kMaxBytes still passes. The cast keeps the comparison signed, as
    // QFile::size() is.
    if (file.size() > qint64(jsondecode::kMaxBytes)) // the decoder would refuse it after reading it all
        return fail(input + QStringLiteral(" is too large for a receipt"));
    // One check covers both text that does not decode and valid JSON with another top-level type,
    // such as an array.
    const Json receipt = jsondecode::decodeOrDiscarded(file.readAll().toStdString());
    if (!receipt.is_object())
        return fail(input + QStringLiteral(" is not a JSON object"));

    // Without --prefs nothing of this machine's settings is read or written.
    QTemporaryDir scratch;
    // The path is set before the first PrinterService call. The scratch folder is a local of main,
    // so it exists until main returns and is then deleted with whatever was stored in it.
    app::PreferencesStore::instance().setFilePath(parser.isSet(QStringLiteral("prefs"))
                                                      ? parser.value(QStringLiteral("prefs"))
                                                      : scratch.filePath(QStringLiteral("prefs.json")));
    if (parser.isSet(QStringLiteral("logo-folder")))
        PrinterService::setLogoFolder(parser.value(QStringLiteral("logo-folder")));

    // toInt clears ok for text such as "abc" or "2.5", while "0" parses and is turned down by the
    // range test instead.
    bool ok = false;
    const int copies = parser.value(QStringLiteral("copies")).toInt(&ok);
    if (!ok || copies < 1)
        return fail(QStringLiteral("--copies needs a whole number of at least 1"));
    // Only the parse is tested here, so 0 is accepted and passed on.
    const int feedLines = parser.value(QStringLiteral("feed")).toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("--feed needs a whole number"));
    const QString brandId = parser.value(QStringLiteral("brand"));
    const bool reprint = parser.isSet(QStringLiteral("reprint"));
    // An absent option stays nullopt rather than an empty string, so the paper size can still be
    // decided from the other inputs.
    const std::optional<QString> paper =
        parser.isSet(QStringLiteral("paper")) ? std::optional<QString>(parser.value(QStringLiteral("paper")))
                                              : std::nullopt;

    const QDir out(parser.value(QStringLiteral("out")));
    QDir().mkpath(out.path());
    // Only the last suffix is dropped: with --out shots, the input order.v2.json gives
    // shots/order.v2, to which .png and .bin are added below.
    const QString base = out.filePath(QFileInfo(input).completeBaseName());
    QTextStream stdOut(stdout);
    // Exceptions from the checks, the layout or the job end here as a normal error message.
    // Pictures written before the exception stay on disk.
    try {
        // The file is measured before anything reads it, as every job's map is.
        PrinterService::_checkReceiptData(receipt);
        // --kitchen wins when both flags are given. The data is inspected only when neither is,
        // because the conditional evaluates just one branch.
        const bool kitchen = parser.isSet(QStringLiteral("kitchen"))   ? true
                             : parser.isSet(QStringLiteral("receipt")) ? false
                                                                       : PrinterService::_isKitchenTicket(receipt);
        // Decided once, before the loop, so that the line layout and the rendering of all copies
        // use the same width.
        const bool is80mm =
            PrinterService::_jobPaperSize(receipt, brandId, paper, QString()) == QLatin1String("80mm");
        for (int copy = 1; copy <= copies; ++copy) {
            // A single copy carries no number. With --copies 3 the values are 1, 2 and 3, passed
            // along with the total.
            const std::optional<int> copyNumber = copies >= 2 ? std::optional<int>(copy) : std::nullopt;
            const auto lines = PrinterService::_buildOrderLines(receipt, brandId, copies, copyNumber, feedLines, is80mm,
                                                                kitchen, reprint);
            if (parser.isSet(QStringLiteral("lines")))
                stdOut << PrinterService::describeLines(lines) << Qt::endl << Qt::endl;
            const QImage picture = PrinterService::_renderLines(lines, is80mm);
            // For order.json, one copy gives order.png, while two give order-copy1.png and
            // order-copy2.png.
            const QString png = copies >= 2 ? base + QStringLiteral("-copy%1.png").arg(copy) : base + QStringLiteral(".png");
            if (!picture.save(png))
                return fail(QStringLiteral("cannot write ") + png);
            stdOut << png << " (" << picture.width() << "x" << picture.height() << " dots)" << Qt::endl;
        }
        // One call covers the whole job, so there is a single .bin however many pictures were
        // written. It gets the already decided kitchen flag but the raw paper option, not is80mm.
        const QByteArray job = testing::await(PrinterService::generateOrderReceipt(receipt, brandId, copies, feedLines, kitchen,
                                                                            reprint, paper));
        QFile bin(base + QStringLiteral(".bin"));
        // write returns -1 on an error or a smaller count when cut short. Comparing with the job
        // size catches both.
        if (!bin.open(QIODevice::WriteOnly) || bin.write(job) != job.size())
            return fail(QStringLiteral("cannot write ") + bin.fileName());
        stdOut << bin.fileName() << " (" << job.size() << " bytes)" << Qt::endl;
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
