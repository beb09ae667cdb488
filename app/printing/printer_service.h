#pragma once

#include "app/printing/sale_vat.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>

class QPainter;

namespace app {

// Receipts, kitchen tickets and payment requests as the thermal printer gets them: the map is read
// through fixed alias keys, laid out as a list of lines, drawn with Sarabun at 5 pixels per dot,
// sampled down, dithered and written as ESC/POS bit images. Static members only; UI thread.
//
// Files by concern: printer_service_receipt_data.cpp (readers, items, totals, formats),
// printer_service_brand.cpp (store identity and logo), printer_service_layout.cpp (line list),
// printer_service_raster.cpp (drawing, dots, dithering), printer_service_escpos.cpp (the job bytes),
// promptpay_payload.cpp (the PromptPay QR text).
class PrinterService {
public:
    using Keys = std::initializer_list<const char *>;

    // ---- receipt data ---------------------------------------------------------------------------

    struct ParsedNote {
        QStringList options; // chosen options from the "[a|b:c]" prefix
        QString text;        // the free text after it
    };

    struct ReceiptItem {
        QString name;
        qint64 qty = 1;
        double lineTotal = 0;
        double discount = 0; // as found; its sign is dropped wherever it is used
        QString variant;
        ParsedNote note;
        QList<Json> toppings; // string-keyed maps
    };

    struct ReceiptTotals {
        double subtotal = 0;
        double discount = 0; // never negative
        double total = 0;
        double beforeVat = 0;
        double vatRate = 0; // percent
        QString vatMode;    // "included", "excluded", anything else: none
        double vatAmount = 0;
        QString vatModeLabel() const;
    };

    static QString _text(const Json &value);
    static QString _firstText(const Json &map, Keys keys, const QString &fallback = QString());
    static double _firstDouble(const Json &map, Keys keys);
    static qint64 _firstInt(const Json &item);
    static bool _firstFlag(const Json &map, Keys keys);

    static bool _isKitchenTicket(const Json &map);
    static bool _isPaymentRequest(const Json &map);
    static bool _isReceiptCancelled(const Json &map);
    static bool _isItemCancelled(const Json &item);

    static QList<ReceiptItem> _items(const Json &map);
    // The VAT figures come from saleVat (sale_vat.h), the rule the A4 invoice reads too.
    static ReceiptTotals _totals(const Json &map, const QList<ReceiptItem> &items, const StoreVat &store);
    // The sale's time from its date keys; the clock's time when it has none.
    static QDateTime _receiptTime(const Json &map);
    static ParsedNote _parseNote(const QString &note);

    static QString _cashierName(const Json &map);
    // The table as printed: empty for a walk-in sale.
    static QString _tableText(const Json &map);
    // The bill number as printed: its last 8 characters.
    static QString _billNumber(const Json &map);
    static QString _receiptDate(const Json &map);
    static QString _variantLabel(const QString &variant);
    static QString _formatMoney(double amount);
    static QString _formatPercent(double rate);

    // The time printed when a document carries no readable date; tests set their own.
    static inline std::function<QDateTime()> _clock = [] { return QDateTime::currentDateTime(); };

    // ---- store identity and logo ----------------------------------------------------------------

    struct BrandTaxInfo {
        QString brandName;
        QString companyName;
        QString taxId;
        bool isHeadOffice = true;
        QString branchNumber;
        QString address;
        QString phone;
        bool hasTaxId() const { return !taxId.trimmed().isEmpty(); }
        StoreVat storeVat; // the store's VAT setting as its cached settings give it
        StoreVat vat() const
        {
            StoreVat known = storeVat;
            known.hasTaxId = hasTaxId();
            return known;
        }
    };

    static BrandTaxInfo _loadBrandTaxInfo(const QString &brandId, const Json &map);
    // The logo picture of a receipt, or a null image; never fails.
    static QImage _loadReceiptLogo(const QString &brandId, const Json &map, bool isKitchenTicket);

    // The folder that holds the stores' logo files ("brand_assets" in the documents folder). Only
    // logo files inside it are printed: a path that arrives with receipt data cannot point elsewhere.
    static QString logoFolder();
    static void setLogoFolder(const QString &folder); // tests and tools; "" restores the default
    static QString builtInLogoPath();

    // ---- line list ------------------------------------------------------------------------------

    // One line of a printed document; exactly one kind, tested in this order: blank, separator,
    // picture, QR code, centred text, row.
    struct TicketLine {
        std::optional<QString> centerText;
        std::optional<QString> leftText;
        QImage image;
        std::optional<QString> rightText;
        std::optional<QString> qrData;
        double indent = 0;
        double fontSize = 12;
        bool bold = false;
        double spaceBefore = 0;
        double spaceAfter = 0;
        double height = 20;
        bool isSeparator = false;
        bool isBlank = false;

        static TicketLine center(const QString &text, double size, bool bold = false);
        static TicketLine row(const QString &left, std::optional<QString> right, double size, bool bold = false,
                               double indent = 0);
        static TicketLine blank(double height);
        static TicketLine separator();
        static TicketLine picture(const QImage &image, double height, double spaceAfter);
        static TicketLine qr(const QString &data, double height, double spaceBefore, double spaceAfter);

        // One line of text that names the kind, size, weight, spacing and texts, so a layout can be
        // checked without looking at glyphs.
        QString toText() const;
    };
    static QString describeLines(const QList<TicketLine> &lines);

    // The line list of one copy. copyNumber is set only when the job prints two or more copies.
    static QList<TicketLine> _buildOrderLines(const Json &map, const QString &brandId, int copyCount,
                                               std::optional<int> copyNumber, int feedLines, bool is80mm,
                                               bool isKitchenTicket, bool isReprint);
    static void _addItemLines(QList<TicketLine> &lines, const ReceiptItem &item, bool isKitchenTicket,
                              double scaleFactor = 1);
    static void _addWrappedCenterLines(QList<TicketLine> &lines, const QString &text, int maxChars,
                                       double fontSize, bool bold = false);
    static void _addFeedBlock(QList<TicketLine> &lines, int feedLines);
    static double _feedBlankHeight(int feedLines);
    static QStringList _wrapVisual(const QString &text, int maxVisual);
    static int _visualLength(const QString &text);

    // ---- drawing and dots -----------------------------------------------------------------------

    static constexpr int paperDots58 = 372;
    static constexpr int paperDots80 = 558;
    static constexpr double printScale = 5; // pixels per dot when drawing for print
    static int paperWidthDots(bool is80mm) { return is80mm ? paperDots80 : paperDots58; }
    // Page height in dots: 24 + every line's box + 18, on paper widthDots wide drawn at scale k.
    static double _pageHeight(const QList<TicketLine> &lines, int widthDots, double k);
    // A line's box in dots: a centred text that wraps at this width takes the height of all its lines.
    static double _lineHeight(const TicketLine &line, int widthDots, double k);
    // How far down a text's last line starts below its first, in dots, wrapped at maxWidth pixels.
    static double _wrappedExtra(const QString &text, bool bold, double maxWidth, double k, double fontSize);
    // What a one-line text too wide for maxWidth pixels prints as: its longest start that fits with "..."
    // after it, cut between whole characters, in the ticket font at fontSize * k.
    static QString _elided(const QString &text, bool bold, double maxWidth, double k, double fontSize);
    // Registers the bundled Sarabun faces once; the receipt font decides what prints. Any thread may call
    // it: a second caller waits until the first is done.
    static void ensurePrintFonts();
    // What the first print sets up once (the faces, the font database they make Qt read again, the ticket
    // font's engines and Thai shaping), done on a worker when the app starts, so that the first receipt
    // does not hold the screen. Calls after the first do nothing.
    static void warmUpInBackground();
    static bool isWarmedUp();

    // The 1-bit picture of one copy: W by ceil(H) dots, every pixel opaque black or white.
    static QImage _renderLines(const QList<TicketLine> &lines, bool is80mm);
    // Draws the lines at scale k onto a white surface of W*k by H*k pixels (the preview uses k = 2).
    static void _drawLines(QPainter &painter, const QList<TicketLine> &lines, int widthDots, double heightDots,
                           double k);
    static void _paintText(QPainter &painter, const QString &text, bool bold, double top, double maxWidth,
                           double k, double fontSize, Qt::Alignment align = Qt::AlignLeft, bool ellipsis = false,
                           int maxLines = 0, double x = 0);
    static void _drawSeparatorDashes(QPainter &painter, double top, double surfaceWidth, double k);
    // A QR code as black squares on whole pixels; level M, or L when lowCorrection.
    static void _drawQrCode(QPainter &painter, const QString &data, double left, double top, double side,
                            bool lowCorrection = false);
    static QImage _pictureToThermalImage(const QImage &surface, int dotWidth, int dotHeight);
    static QImage &_thresholdBlackWhite(QImage &picture);

    // ---- the job --------------------------------------------------------------------------------

    static QImage _buildOrderImage(const Json &map, const QString &brandId, int copyCount,
                                   std::optional<int> copyNumber, int feedLines, bool is80mm, bool isKitchenTicket,
                                   bool isReprint);
    // The paper of a job: the override, the map's paper_size, the stored settings' paper size, the
    // preference PrinterKeys::paperSize, "58mm"; the first that is not empty.
    static QString _jobPaperSize(const Json &map, const QString &brandId,
                                 const std::optional<QString> &paperSizeOverride, const QString &settingsPaperSize);
    // The ESC/POS bytes of one print job: every copy as a centred bit image, three line feeds between
    // copies, one full cut. settingsPaperSize is the store's saved paper size ("" when none). Throws
    // when the picture cannot be made.
    static QCoro::Task<QByteArray> generateOrderReceipt(Json map, QString brandId, int copies, int feedLines,
                                                        bool isKitchenTicket, bool isReprint = false,
                                                        std::optional<QString> paperSizeOverride = std::nullopt,
                                                        QString settingsPaperSize = QString());
    // Appends one picture as ESC * 33 bands; `centred` is the generator's alignment, kept across copies.
    static void _appendBitImage(QByteArray &out, const QImage &picture, bool &centred);

    // Every job is bounded, far above any real receipt: the picture's height and one printed text's length.
    // A document over a limit prints nothing; what() is the Thai text for the cashier.
    static constexpr double kMaxPictureDots = 20000;
    static constexpr int kMaxPrintedTextChars = 2000;
    // The map itself, measured before any line is made of it: one text anywhere (a wrap of a huge text
    // costs minutes; a text a reader prints is held to kMaxPrintedTextChars), all texts together, the
    // values, one list's or map's entries, the nesting.
    static constexpr int kMaxFieldChars = 20000;
    static constexpr int kMaxReceiptBytes = 4'000'000;
    static constexpr int kMaxReceiptValues = 200'000;
    static constexpr int kMaxListEntries = 5000;
    static constexpr int kMaxReceiptDepth = 32;
    class PrintLimitError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // Throws PrintLimitError when the lines of one copy are over a limit.
    static void _checkPrintLimits(const QList<TicketLine> &lines, bool is80mm);
    // Throws PrintLimitError when the map is over a limit above, or holds a list or a map where a reader
    // takes a text or a number (printer_service_input_check.cpp). Every line list starts with it.
    static void _checkReceiptData(const Json &map);
    // The keys a reader takes as one text or number, in the receipt, an item, a topping, a promotion or
    // the cashier.
    static const QList<const char *> &_scalarReceiptKeys();
    // The job bytes of the line lists of every copy: drawn, reduced to dots and written. Touches no
    // settings, so it runs on a worker thread; the same lines always give the same bytes.
    static QByteArray _jobBytes(const QList<QList<TicketLine>> &copies, bool is80mm);
    // Why the last printReceipt printed nothing because of its content ("" when it did not fail so).
    static QString lastRefusal();
    // The work a job does, seen as it starts, on the thread that does it: a copy's line list made, or its
    // picture drawn. Tests watch it to see what a refusal saved and where drawing runs; unset, nothing.
    enum class PrintWork { lineList, drawing };
    static inline std::function<void(PrintWork)> _watchWork;

    // ---- print entry, job chain and transports ---------------------------------------------------
    // (printer_service_print.cpp, printer_service_network.cpp, printer_service_bluetooth.cpp)

    // One store's printer settings, read afresh for every job.
    struct PrinterSettings {
        std::optional<QString> networkAddress;   // trimmed; a printer on TCP port 9100
        std::optional<QString> bluetoothAddress; // trimmed MAC
        std::optional<QString> windowsPrinterName;
        int copies = 1;     // 1 or 2
        int feedLines = 2;  // 0 or more
        QString paperSize = QStringLiteral("58mm");
        // A spooler printer or a network printer; a Bluetooth address alone prints nothing.
        bool hasAnyPrinter() const;
    };

    enum class Transport { spooler, network, bluetooth };
    // The transports of a job in the order they are tried. The store's explicit choice decides: a network
    // address means the network printer (then Bluetooth); otherwise the spooler printer (then Bluetooth).
    static QList<Transport> _transportOrder(const PrinterSettings &settings);

    // Prints a receipt or kitchen ticket: settings, job, chain, transports. True when a transport took the
    // job; arrives after the job left the chain. Throws only when the settings cannot be read.
    static QCoro::Task<bool> printReceipt(Json receipt, QString brandId, bool isReprint = false);
    // A PromptPay payment request: a copy of the bill marked as one, with the QR payload for `amount`;
    // false without printing when the id has neither 10 nor 13 digits.
    static QCoro::Task<bool> printPromptPayReceipt(Json bill, QString brandId, QString promptPayId, double amount);
    static QCoro::Task<PrinterSettings> _loadPrinterSettings(QString brandId);
    // One finished job through the chain: first in, first out, one at a time, with a 300 ms hold after a
    // job that printed.
    static QCoro::Task<bool> _sendBytes(PrinterSettings settings, QByteArray bytes, QString label);
    static QCoro::Task<bool> _sendBytesInternal(PrinterSettings settings, QByteArray bytes, QString label);
    // True while a job of the chain is on the transports.
    static bool isSending();
    static constexpr int kHoldAfterPrintMs = 300;

    // Network printer: raw bytes to TCP port 9100; connect and write each have a limit. Throws
    // std::runtime_error with the reason.
    static QCoro::Task<> _sendNetworkBytes(QString address, QByteArray bytes);
    static inline int networkPort = 9100;             // tests and tools dial a listener of their own
    static inline int networkConnectTimeoutMs = 5000;
    static inline int networkWriteTimeoutMs = 10000;

    // Bluetooth printer, through the Bluetooth printing channel.
    static QString _cleanMac(const QString &mac);
    static QCoro::Task<bool> _sendBluetoothBytes(QString mac, QByteArray bytes, QString label);
    // The paired device with that address, or a null Json. Throws when the device list cannot be asked.
    static QCoro::Task<Json> _findBondedDevice(QString mac);
    static QCoro::Task<> _connectBluetoothFresh(Json device);
    static QCoro::Task<> _disconnectBluetoothQuietly();
    static QCoro::Task<> _writeBluetoothSlow(QByteArray bytes);
    static constexpr int kBluetoothChunk = 8192;
    // Writes the status request DLE EOT 1 to the store's Bluetooth printer so it does not fall asleep.
    static QCoro::Task<bool> keepBluetoothAwake(QString brandId);

    // ---- table-QR printouts (printer_service_table_qr.cpp) ---------------------------------------

    static constexpr int kTableQrPauseMs = 250;
    // One printout per token, each with the link at the same position; a pause after each when there are
    // several. True when every printout printed (and for none).
    static QCoro::Task<bool> printTableQrList(QString brandId, QString storeName, QStringList links,
                                              QStringList tokens, QString tableLabel);
    static QCoro::Task<bool> printTableQr(QString brandId, QString storeName, QString link, QString tableLabel);
    // The job: the picture as bit images, feedLines line feeds, GS V 48. Throws when the picture fails.
    static QByteArray _generateTableQrReceipt(const QString &storeName, int feedLines, bool is80mm,
                                              const QString &link, const QString &tableLabel);
    // The 1-bit picture: 372 or 558 dots wide; 370 / 440 dots high with a table label, 30 fewer without.
    static QImage _buildQrImage(const QString &link, const QString &storeName, bool is80mm,
                                const QString &tableLabel);

    // ---- on-screen preview (printer_service_preview.cpp) -----------------------------------------

    // The document as it will print, drawn at 2 pixels per dot in grey without dithering, with the
    // user's font scale; a null image when anything fails. Each override wins over the map and the
    // stored settings.
    static QCoro::Task<QImage> buildReceiptPreviewImage(Json map, QString brandId,
                                                        std::optional<QString> paperSizeOverride = std::nullopt,
                                                        std::optional<int> feedLinesOverride = std::nullopt,
                                                        std::optional<int> fontScaleOverride = std::nullopt);
    // The same picture as PNG bytes; empty when there is none.
    static QCoro::Task<QByteArray> buildReceiptPreviewPng(Json map, QString brandId, int feedLines, int fontScale,
                                                          QString paperSize);

    // ---- PromptPay ------------------------------------------------------------------------------

    // The EMVCo payload for a 10-digit mobile number or a 13-digit citizen / tax id (other characters
    // are ignored); "" when the id has neither length. The amount is left out when not above 0.
    static QString _generatePromptPayQrData(const QString &id, double amount);
    // CRC-16/CCITT-FALSE over the first UTF-8 byte of every character.
    static quint16 _crc16(const QString &text);
};

} // namespace app
