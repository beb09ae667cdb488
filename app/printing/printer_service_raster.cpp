// Drawing the line list and reducing it to printer dots. Text is drawn at 5 pixels per dot so Thai
// glyphs keep their shape when sampled down; the dots are then dithered to pure black and white.
#include "app/printing/printer_service.h"
#include "app/core/text_cut.h"

#include "app/main.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>
#include <QThreadPool>

#include <qrencode.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace app {

namespace {

const QStringList &fontFamilies()
{
    static const QStringList families{
        QStringLiteral("Sarabun"),       QStringLiteral("TH Sarabun New"), QStringLiteral("TH SarabunPSK"),
        QStringLiteral("Noto Sans Thai"), QStringLiteral("Noto Sans"),     QStringLiteral("Roboto"),
        QStringLiteral("Arial"),          QStringLiteral("sans-serif"),     QStringLiteral("monospace")};
    return families;
}

// There is no regular weight on a ticket: 800 for bold lines, 700 for all others.
QFont ticketFont(bool bold, double pixelSize)
{
    PrinterService::ensurePrintFonts();
    QFont font;
    font.setFamilies(fontFamilies());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(bold ? QFont::ExtraBold : QFont::Bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The longest start of the text, cut between graphemes, that fits with "..." after it.
QString elide(const QString &text, const QFont &font, double maxWidth)
{
    const QString ellipsis = QStringLiteral("...");
    const QFontMetricsF metrics(font);
    const QList<qsizetype> cuts = characterEnds(text);
    qsizetype low = 0, high = cuts.size(); // cuts[0..low) fit
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(cuts[mid - 1]) + ellipsis) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return (low == 0 ? QString() : text.left(cuts[low - 1])) + ellipsis;
}

struct LaidOutText {
    std::unique_ptr<QTextLayout> layout;
    double width = 0; // the widest line, at most the maximum width
};

// Lays the text out in lines of at most maxWidth, one line height (the font size) apart, with the
// baseline where a line height of 1.0 puts it.
LaidOutText layOut(QString text, const QFont &font, double maxWidth, bool ellipsis, int maxLines)
{
    auto build = [&](const QString &content, QTextOption::WrapMode wrap) {
        auto layout = std::make_unique<QTextLayout>(content, font);
        QTextOption option;
        option.setWrapMode(wrap);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
            line.setLineWidth(maxWidth);
        layout->endLayout();
        return layout;
    };
    auto layout = build(text, QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (ellipsis && maxLines > 0 && layout->lineCount() > maxLines) {
        // The last line keeps what fits of the rest of the text, cut between graphemes, and "...".
        const int lastStart = layout->lineAt(maxLines - 1).textStart();
        text = text.left(lastStart) + elide(text.mid(lastStart), font, maxWidth);
        layout = build(text, maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    const int lineCount = maxLines > 0 ? qMin(maxLines, layout->lineCount()) : layout->lineCount();
    LaidOutText result;
    for (int i = 0; i < lineCount; ++i)
        result.width = qMax(result.width, layout->lineAt(i).naturalTextWidth());
    result.width = qMin(result.width, maxWidth);

    const QFontMetricsF metrics(font);
    const double lineHeight = font.pixelSize();
    const double baseline = lineHeight * metrics.ascent() / (metrics.ascent() + metrics.descent());
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        line.setPosition(QPointF(0, i * lineHeight + baseline - line.ascent()));
    }
    result.layout = std::move(layout);
    return result;
}

void drawQr(QPainter &painter, const QString &data, double left, double top, double side,
            QRecLevel level = QR_ECLEVEL_M)
{
    const QByteArray utf8 = data.toUtf8();
    QRcode *code = utf8.isEmpty() ? nullptr : QRcode_encodeString(utf8.constData(), 0, level, QR_MODE_8, 1);
    if (!code) {
        qWarning().noquote() << "[Printer] QR code could not be encoded";
        return;
    }
    const int count = code->width;
    // Whole-pixel module edges: squares without gaps.
    auto edge = [&](int i) { return qRound(i * side / count); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int row = 0; row < count; ++row)
        for (int column = 0; column < count; ++column)
            if (code->data[row * count + column] & 1) {
                const int x0 = qRound(left) + edge(column), x1 = qRound(left) + edge(column + 1);
                const int y0 = qRound(top) + edge(row), y1 = qRound(top) + edge(row + 1);
                painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), Qt::black);
            }
    painter.restore();
    QRcode_free(code);
}

// A picture composited over white in the grey the dithering reads (0.299 R + 0.587 G + 0.114 B).
QImage greyOverWhite(const QImage &picture)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage grey(source.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const double a = qAlpha(in[x]) / 255.0;
            const double value = 0.299 * qRed(in[x]) + 0.587 * qGreen(in[x]) + 0.114 * qBlue(in[x]);
            out[x] = uchar(qBound(0.0, std::round(value * a + 255 * (1 - a)), 255.0));
        }
    }
    return grey;
}

// A glyph's outline at one face and size, kept per thread: the same few Thai and Latin glyphs make up
// every receipt, and looking one up costs less than reading it from the font file again.
QPainterPath glyphOutline(const QRawFont &raw, quint32 glyph)
{
    thread_local QHash<QString, QPainterPath> outlines;
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                        QString::number(raw.pixelSize()) + QLatin1Char('/') + QString::number(raw.weight()) +
                        QLatin1Char('/') + QString::number(int(raw.style())) + QLatin1Char('/') +
                        QString::number(int(raw.hintingPreference())) + QLatin1Char('/') + QString::number(glyph);
    auto it = outlines.constFind(key);
    if (it != outlines.constEnd())
        return *it;
    if (outlines.size() > 8192)
        outlines.clear();
    return *outlines.insert(key, raw.pathForGlyph(glyph));
}

// The surface row that dot row y is sampled from (nearest neighbour, as _pictureToThermalImage reads it).
int sampledRow(int y, qint64 surfaceHeight, int dotHeight)
{
    return int(y * surfaceHeight / dotHeight);
}

// The memory of the last drawing surface, kept for the next job: touching ~10 MB of fresh pages costs more
// than drawing on them. One buffer, taken and given back under a lock, so jobs on several threads each
// draw on their own memory; a very long receipt's surface is not kept.
class SurfaceMemory {
public:
    static std::vector<uchar> take(std::size_t bytes)
    {
        std::vector<uchar> memory;
        {
            std::lock_guard lock(mutex());
            memory.swap(kept());
        }
        if (memory.size() < bytes)
            memory.resize(bytes);
        return memory;
    }
    static void giveBack(std::vector<uchar> memory)
    {
        if (memory.size() > kKeptLimit)
            return;
        std::lock_guard lock(mutex());
        if (memory.size() > kept().size())
            kept().swap(memory);
    }

private:
    static constexpr std::size_t kKeptLimit = 48u << 20;
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<uchar> &kept()
    {
        static std::vector<uchar> memory;
        return memory;
    }
};

} // namespace

void PrinterService::ensurePrintFonts()
{
    // A local static: started once, and any other caller waits until it is done.
    static const bool loaded = [] {
        const QDir fonts(QDir(assetsDirectory()).filePath(QStringLiteral("fonts")));
        const QStringList files = fonts.entryList({QStringLiteral("Sarabun-*.ttf")}, QDir::Files);
        for (const QString &file : files)
            if (QFontDatabase::addApplicationFont(fonts.filePath(file)) < 0)
                qWarning().noquote() << "[Printer] Cannot load font" << fonts.filePath(file);
        if (files.isEmpty())
            qWarning().noquote() << "[Printer] Sarabun fonts not found in" << fonts.path();
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

std::atomic<bool> &warmedUp()
{
    static std::atomic<bool> done{false};
    return done;
}

} // namespace

void PrinterService::warmUpInBackground()
{
    static std::once_flag started;
    std::call_once(started, [] {
        QThreadPool::globalInstance()->start([] {
            ensurePrintFonts();
            // A small ticket in both weights: the first drawing loads the faces and fills the font
            // database again (adding faces empties it), which otherwise the first receipt would wait for.
            const QList<TicketLine> lines{TicketLine::center(QStringLiteral("ใบเสร็จรับเงิน 0123456789"), 24, true),
                                          TicketLine::row(QStringLiteral("ข้าวผัดกุ้ง x1"), QStringLiteral("55.00"), 20)};
            _renderLines(lines, false);
            warmedUp() = true;
        });
    });
}

bool PrinterService::isWarmedUp()
{
    return warmedUp();
}

double PrinterService::_wrappedExtra(const QString &text, bool bold, double maxWidth, double k, double fontSize)
{
    const QFont font = ticketFont(bold, fontSize * k);
    const int lineCount = layOut(text, font, qMax(1.0, maxWidth), false, 0).layout->lineCount();
    return qMax(0, lineCount - 1) * font.pixelSize() / k;
}

QString PrinterService::_elided(const QString &text, bool bold, double maxWidth, double k, double fontSize)
{
    return elide(text, ticketFont(bold, fontSize * k), maxWidth);
}

// A centred text wraps where the paper ends: its box grows by its further lines, so what follows starts
// below them rather than under them.
double PrinterService::_lineHeight(const TicketLine &line, int widthDots, double k)
{
    if (line.isBlank || line.isSeparator || !line.image.isNull() || line.qrData || !line.centerText)
        return line.height;
    return line.height + _wrappedExtra(*line.centerText, line.bold, widthDots * k, k, line.fontSize);
}

double PrinterService::_pageHeight(const QList<TicketLine> &lines, int widthDots, double k)
{
    double height = 24 + 18;
    for (const TicketLine &line : lines)
        height += line.spaceBefore + _lineHeight(line, widthDots, k) + line.spaceAfter;
    return height;
}

void PrinterService::_paintText(QPainter &painter, const QString &text, bool bold, double top, double maxWidth,
                                double k, double fontSize, Qt::Alignment align, bool ellipsis, int maxLines, double x)
{
    maxWidth = qMax(1.0, maxWidth);
    const QFont font = ticketFont(bold, fontSize * k);
    const LaidOutText laid = layOut(text, font, maxWidth, ellipsis, maxLines);
    double left = x;
    if (align & Qt::AlignHCenter)
        left = (maxWidth - laid.width) / 2;
    else if (align & Qt::AlignRight)
        left = maxWidth - laid.width;
    left = std::round(qMax(0.0, left));

    const int lineCount = maxLines > 0 ? qMin(maxLines, laid.layout->lineCount()) : laid.layout->lineCount();
    for (int i = 0; i < lineCount; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        // Each line is aligned inside the text's own width, as a centred paragraph is.
        double offset = 0;
        if (align & Qt::AlignHCenter)
            offset = (laid.width - line.naturalTextWidth()) / 2;
        else if (align & Qt::AlignRight)
            offset = laid.width - line.naturalTextWidth();
        // Glyph outlines are filled rather than drawn through the glyph cache, whose sub-pixel variants
        // depend on what was drawn before: the same receipt always gives the same dots.
        // The line is filled in pieces that share no pixel column (the gaps between words and letters):
        // every pixel then gets the same coverage as from one path, and the rasterizer's cost, which
        // grows with the square of the edges on a row, stays small.
        const QPointF shift(left + offset, std::round(top * k));
        QPainterPath piece;
        double pieceRight = -1e300;
        for (const QGlyphRun &run : line.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                const QPainterPath glyph = glyphOutline(raw, glyphs[g]).translated(positions[g]);
                const QRectF bounds = glyph.controlPointRect().translated(shift);
                if (!glyph.isEmpty() && !piece.isEmpty() && std::floor(pieceRight) + 2 < std::floor(bounds.left())) {
                    painter.fillPath(piece.translated(shift), Qt::black);
                    piece = QPainterPath();
                    pieceRight = -1e300;
                }
                piece.addPath(glyph);
                if (!glyph.isEmpty())
                    pieceRight = qMax(pieceRight, bounds.right());
            }
        }
        painter.fillPath(piece.translated(shift), Qt::black);
    }
}

void PrinterService::_drawQrCode(QPainter &painter, const QString &data, double left, double top, double side,
                                 bool lowCorrection)
{
    drawQr(painter, data, left, top, side, lowCorrection ? QR_ECLEVEL_L : QR_ECLEVEL_M);
}

void PrinterService::_drawSeparatorDashes(QPainter &painter, double top, double surfaceWidth, double k)
{
    const double y = (top + 10) * k;
    const double end = surfaceWidth - 22 * k;
    painter.save();
    painter.setPen(QPen(Qt::black, 1.2 * k, Qt::SolidLine, Qt::FlatCap));
    for (double x = 6 * k; x < end; x += 6.8 * k)
        painter.drawLine(QPointF(x, y), QPointF(qMin(x + 4 * k, end), y));
    painter.restore();
}

void PrinterService::_drawLines(QPainter &painter, const QList<TicketLine> &lines, int widthDots, double heightDots,
                                double k)
{
    const double surfaceWidth = widthDots * k;
    // A print surface (clipped to its sampled rows) comes already white.
    if (!painter.hasClipping())
        painter.fillRect(QRectF(0, 0, surfaceWidth, heightDots * k), Qt::white);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    double y = 12;
    for (const TicketLine &line : lines) {
        y += line.spaceBefore;
        if (line.isBlank) {
            // empty space
        } else if (line.isSeparator) {
            // Rules, pictures and codes are drawn without the print's row clip (see _renderLines), on the
            // same paths of the raster engine as ever.
            painter.save();
            painter.setClipping(false);
            _drawSeparatorDashes(painter, y, surfaceWidth, k);
            painter.restore();
        } else if (!line.image.isNull()) {
            const double h = line.height * k;
            const double w = line.image.width() * h / line.image.height();
            painter.save();
            painter.setClipping(false);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF((surfaceWidth - w) / 2, y * k, w, h), greyOverWhite(line.image));
            painter.restore();
        } else if (line.qrData) {
            const double side = (line.height - 20) * k;
            painter.save();
            painter.setClipping(false);
            drawQr(painter, *line.qrData, (surfaceWidth - side) / 2, y * k, side);
            painter.restore();
        } else if (line.centerText) {
            _paintText(painter, *line.centerText, line.bold, y, surfaceWidth, k, line.fontSize, Qt::AlignHCenter);
        } else {
            const double x = (line.indent + 6) * k;
            // The row's margins are pixels of the print scale; the preview's smaller scale shrinks them alike.
            const double px = k / printScale;
            double leftWidth = surfaceWidth - x - 110 * px;
            if (line.rightText) {
                const double rightWidth =
                    layOut(*line.rightText, ticketFont(line.bold, line.fontSize * k), 1e9, false, 0).width;
                leftWidth = qMax(100.0 * px,
                                 qMin(surfaceWidth - x - 660 * px, surfaceWidth - x - 110 * px - rightWidth - 40 * px));
            }
            const QString left = line.leftText.value_or(QString());
            if (!left.isEmpty())
                _paintText(painter, left, line.bold, y, leftWidth, k, line.fontSize, Qt::AlignLeft, true, 1, x);
            if (line.rightText)
                _paintText(painter, *line.rightText, line.bold, y, surfaceWidth - 110 * px, k, line.fontSize,
                           Qt::AlignRight);
        }
        y += _lineHeight(line, widthDots, k) + line.spaceAfter;
    }
}

QImage PrinterService::_renderLines(const QList<TicketLine> &lines, bool is80mm)
{
    // Measured before the surface is made: a caller that built its own lines is held to the same limits.
    _checkPrintLimits(lines, is80mm);
    if (_watchWork)
        _watchWork(PrintWork::drawing);
    const double k = printScale;
    const int widthDots = paperWidthDots(is80mm);
    const double heightDots = _pageHeight(lines, widthDots, k);
    const int dotHeight = int(std::ceil(heightDots));
    const int surfaceWidth = int(widthDots * k), surfaceHeight = int(heightDots * k);
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || dotHeight <= 0)
        return _pictureToThermalImage(QImage(), widthDots, dotHeight);

    // Grey levels are all the dithering reads, so one byte per pixel is enough. Only one surface row in
    // five is ever sampled: those rows alone are made white and receive text (the clip below); every
    // pixel's value depends on that pixel alone, so the sampled ones come out as if all were drawn.
    const qsizetype bytesPerLine = (surfaceWidth + 3) & ~3;
    std::vector<uchar> memory;
    try {
        memory = SurfaceMemory::take(std::size_t(bytesPerLine) * std::size_t(surfaceHeight));
    } catch (const std::bad_alloc &) {
        return _pictureToThermalImage(QImage(), widthDots, dotHeight);
    }
    QImage surface(memory.data(), surfaceWidth, surfaceHeight, bytesPerLine, QImage::Format_Grayscale8);
    QRegion sampledRows;
    for (int y = 0; y < dotHeight; ++y) {
        const int row = sampledRow(y, surfaceHeight, dotHeight);
        std::memset(surface.scanLine(row), 255, size_t(surfaceWidth));
        sampledRows += QRect(0, row, surfaceWidth, 1);
    }
    {
        QPainter painter(&surface);
        painter.setClipRegion(sampledRows);
        _drawLines(painter, lines, widthDots, heightDots, k);
        painter.setClipping(false);
        // A document that ends blank gets the tear mark: dashes 4 dots above the edge and ticks on it.
        if (!lines.isEmpty() && lines.constLast().isBlank) {
            _drawSeparatorDashes(painter, heightDots - 14, widthDots * k, k);
            for (double x = 40; x < widthDots * k - 120; x += 80)
                painter.fillRect(QRectF(x, heightDots * k - 2, 20, 1.5), Qt::black);
        }
    }
    QImage dots = _pictureToThermalImage(surface, widthDots, dotHeight);
    SurfaceMemory::giveBack(std::move(memory));
    return dots;
}

QImage PrinterService::_pictureToThermalImage(const QImage &surface, int dotWidth, int dotHeight)
{
    if (surface.isNull() || dotWidth <= 0 || dotHeight <= 0)
        throw PrintLimitError("สร้างภาพใบเสร็จสำหรับพิมพ์ไม่สำเร็จ");
    const QImage grey = surface.format() == QImage::Format_Grayscale8
                            ? surface
                            : greyOverWhite(surface.convertToFormat(QImage::Format_ARGB32));
    // Nearest neighbour: at 5x each dot is the top-left pixel of its 5-by-5 block.
    QImage dots(dotWidth, dotHeight, QImage::Format_ARGB32);
    if (dots.isNull())
        throw PrintLimitError("สร้างภาพใบเสร็จสำหรับพิมพ์ไม่สำเร็จ");
    const qint64 inWidth = grey.width(), inHeight = grey.height();
    for (int y = 0; y < dotHeight; ++y) {
        const uchar *in = grey.constScanLine(sampledRow(y, inHeight, dotHeight));
        QRgb *out = reinterpret_cast<QRgb *>(dots.scanLine(y));
        for (int x = 0; x < dotWidth; ++x) {
            const uchar value = in[x * inWidth / dotWidth];
            out[x] = qRgb(value, value, value);
        }
    }
    return _thresholdBlackWhite(dots);
}

QImage &PrinterService::_thresholdBlackWhite(QImage &picture)
{
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = picture.width(), height = picture.height();
    std::vector<double> grey(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x)
            grey[size_t(y) * width + x] =
                qAlpha(row[x]) >= 128 ? 0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]) : 255.0;
    }
    // Floyd-Steinberg, every row left to right; 180 rather than 128 keeps thin Thai strokes black.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double &value = grey[size_t(y) * width + x];
            const double next = value >= 180 ? 255 : 0;
            const double error = value - next;
            value = next;
            auto spread = [&](int dx, int dy, double share) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < width && ny < height)
                    grey[size_t(ny) * width + nx] += error * share;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double value = qBound(0.0, std::round(grey[size_t(y) * width + x]), 255.0);
            row[x] = value > 127 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255);
        }
    }
    return picture;
}

} // namespace app
