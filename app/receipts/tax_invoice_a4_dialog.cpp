/*
 * Builds the invoice preview and its exports around one TaxInvoiceDocument. The constructor lays
 * out the widgets, shows the document with an empty seller, then starts two independent loads that
 * fill in seller and number. Page turns, loads and exports all pass through refresh(), which sets
 * labels, buttons and picture from the members. The preview widget keeps its own zoom and pan but
 * reads document and page from the dialog at each paint. The dialog's coroutines hold a QPointer
 * to it, since it can close while they wait.
 */
#include "app/receipts/tax_invoice_a4_dialog.h"

#include "app/core/save_or_share_file.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/swipe_area.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/kit/touch_scrolling.h"
#include "app/receipts/receipt_icons.h"
#include "app/receipts/tax_invoice_number_store.h"

#include <QBuffer>
#include <QDir>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Missing invoice fonts must not keep the preview from opening: the error is logged and the app's
// own family stands in for both fonts.
InvoiceFonts previewFonts()
{
    try {
        return loadInvoiceFonts();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TaxInvoice]" << error.what();
        return {theme::AppFonts::family, theme::AppFonts::family};
    }
}

QPushButton *toolbarButton(const QString &name, char16_t glyph, const QString &text, bool filled)
{
    auto *button = new QPushButton(QString(QChar(glyph)) + QStringLiteral("  ") + text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (!filled)
        button->setProperty("variant", QStringLiteral("secondary"));
    QFont font = button->font();
    // The text family comes first and the icon family second, so the glyph at the start of the
    // label is found by font fallback while the words keep the text font.
    font.setFamilies({theme::AppFonts::family, theme::AppFonts::iconFamily});
    button->setFont(font);
    return button;
}

void setButtonText(QPushButton *button, char16_t glyph, const QString &text)
{
    button->setText(QString(QChar(glyph)) + QStringLiteral("  ") + text);
}

} // namespace

// The page shown, scaled to fit the area with a margin of 12; the wheel zooms from 1× to 4×, a drag pans
// a zoomed page, and a quick sideways drag of the whole page turns it.
class InvoicePagePreview : public QWidget {
public:
    InvoicePagePreview(TaxInvoiceA4Dialog *dialog) : QWidget(dialog), _dialog(dialog), _fonts(previewFonts())
    {
        setObjectName(QStringLiteral("TaxInvoicePreview"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(200);
    }

    double zoom() const { return _zoom; }
    // An A4 page asks for all the height the window gives the dialog.
    QSize sizeHint() const override { return QSize(600, 900); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), AppMetrics::radiusMedium, AppMetrics::radiusMedium);
        painter.setClipPath(clip);
        painter.fillRect(rect(), AppColors::darkTile);

        // Pages are asked for anew at each paint, so a seller or number that has just arrived
        // shows after a plain update(). The list must hold at least one page, as the clamp and
        // pages[index] rely on it.
        const QList<A4InvoicePageData> pages = _dialog->document().pages();
        const int index = std::clamp(_dialog->currentPage(), 0, int(pages.size()) - 1);
        // 24 is the margin of 12 on both sides. The smaller ratio wins, so at zoom 1 the whole
        // page is visible in both directions.
        const double fit = std::min((width() - 24) / kScreenPageSize.width(), (height() - 24) / kScreenPageSize.height());
        // The floor of 0.05 keeps the scale positive when the widget is smaller than its margins,
        // where the fit would be zero or negative.
        const double scale = std::max(0.05, fit) * _zoom;
        const QSizeF shown = kScreenPageSize * scale;
        // Centres the page, then shifts it by the pan: a page shown 400 wide in a widget of 600
        // starts at x = 100, or at 130 with a pan of 30. A page larger than the widget gets a
        // negative start and is cut by the clip.
        const QPointF origin((width() - shown.width()) / 2 + _pan.x(), (height() - shown.height()) / 2 + _pan.y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::withAlpha(AppColors::shadow, 0.35));
        // The shadow is drawn before the painter is moved and scaled, so its offset of 4 stays 4
        // widget pixels at each zoom level. The page painted next covers all but its lower edge.
        painter.drawRoundedRect(QRectF(origin + QPointF(0, 4), shown), 4, 4);
        // Translate must come before scale: the origin is in widget pixels and would otherwise be
        // multiplied by the scale.
        painter.translate(origin);
        painter.scale(scale, scale);
        paintTaxInvoicePage(painter, _dialog->document(), pages[index], kScreenPageSize, InvoicePageStyle::screen(_fonts),
                            TaxInvoiceDocument::clock());
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // Each wheel event is one step of 15 %, however large its delta. From 1× the ninth step
        // gives about 3.52×, and the tenth would give 4.05× and is held at 4×.
        const double factor = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
        _zoom = std::clamp(_zoom * factor, 1.0, 4.0);
        // clamp returns exactly 1.0 when the product falls below it, so the comparison holds
        // there. The pan is dropped because a page at full view is centred and can't be dragged
        // back by hand.
        if (_zoom == 1.0)
            _pan = {};
        // Zoomed in, a drag pans the page; at full view a sideways drag turns it.
        TouchScrolling::setDragOff(this, _zoom > 1.0);
        update();
        event->accept();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Keeps the start of the drag. Moves are measured from here and not from the previous
        // move, so the page stays under the finger: press at x = 100 with a pan of 20, move to
        // 130, and the pan is 50.
        _pressAt = event->position();
        _panAtPress = _pan;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Mouse tracking is off by default, so moves arrive while a button is held and after
        // mousePressEvent has set the start values. At full view the move is left alone, as the
        // drag then turns the page.
        if (_zoom > 1.0) {
            _pan = _panAtPress + (event->position() - _pressAt);
            update();
        }
    }

private:
    TaxInvoiceA4Dialog *_dialog;
    InvoiceFonts _fonts;
    double _zoom = 1.0;
    QPointF _pan;
    QPointF _pressAt;
    QPointF _panAtPress;
};

// The document starts with an empty seller object and gets the real one from loadSeller(). Order
// matters below: refresh() touches nearly all the widgets, so it may run once they exist, and the
// loads come last because they call it too.
TaxInvoiceA4Dialog::TaxInvoiceA4Dialog(QString brandId, BuyerTaxInfo buyer, Json receipt, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _document(std::move(receipt), Json::object(), std::move(buyer))
{
    setObjectName(QStringLiteral("TaxInvoiceA4Dialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TaxInvoiceA4Dialog { background: %1; }").arg(AppColors::background.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL, AppMetrics::spaceL);
    layout->setSpacing(AppMetrics::spaceM);

    // Title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(receipticons::pictureAsPdf, 22, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 42, AppMetrics::radiusSmall);
    titleRow->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    _title = textLabel(QString(), 17, QFont::DemiBold, AppColors::textPrimary);
    _title->setObjectName(QStringLiteral("TaxInvoiceTitle"));
    _subtitle = textLabel(QString(), 13, QFont::Normal, AppColors::textSecondary);
    _subtitle->setObjectName(QStringLiteral("TaxInvoiceSubtitle"));
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    titleRow->addLayout(titles, 1);
    auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surface, 36);
    close->setObjectName(QStringLiteral("TaxInvoiceClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    // Toolbar.
    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("TaxInvoiceToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("#TaxInvoiceToolbar { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(AppColors::surface.name(), AppColors::border.name()));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 8, 10, 8);
    bar->setSpacing(AppMetrics::spaceS);
    auto *editBuyer = toolbarButton(QStringLiteral("TaxInvoiceEditBuyer"), receipticons::edit,
                                    QStringLiteral("แก้ไขผู้ซื้อ"), false);
    // The key "editBuyer" is the one showTaxInvoiceA4 looks for in the result; the two must change
    // together.
    connect(editBuyer, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json{{"editBuyer", true}}); });
    bar->addWidget(editBuyer);
    bar->addStretch();
    _navigator = new QWidget;
    auto *nav = new QHBoxLayout(_navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(4);
    _previous = toolbarButton(QStringLiteral("TaxInvoicePreviousPage"), receipticons::chevronLeft, QString(), false);
    _next = toolbarButton(QStringLiteral("TaxInvoiceNextPage"), icons::chevronRight, QString(), false);
    // Replaces the label made by toolbarButton, which would leave two trailing spaces after the
    // arrow when there is no text.
    _previous->setText(QString(QChar(receipticons::chevronLeft)));
    _next->setText(QString(QChar(icons::chevronRight)));
    _pageLabel = textLabel(QString(), 14, QFont::Medium, AppColors::textPrimary);
    _pageLabel->setObjectName(QStringLiteral("TaxInvoicePageLabel"));
    // No range check is needed here: showPage ignores an index outside the document.
    connect(_previous, &QPushButton::clicked, this, [this] { showPage(_currentPage - 1); });
    connect(_next, &QPushButton::clicked, this, [this] { showPage(_currentPage + 1); });
    nav->addWidget(_previous);
    nav->addWidget(_pageLabel);
    nav->addWidget(_next);
    bar->addWidget(_navigator);
    _spinner = textLabel(QStringLiteral("กำลังสร้างไฟล์..."), 13, QFont::Normal, AppColors::textSecondary);
    _spinner->setObjectName(QStringLiteral("TaxInvoiceExporting"));
    _spinner->hide();
    bar->addWidget(_spinner);
    // Created without text; refresh() writes the label of both export buttons, which depends on
    // the number of pages.
    _imageButton = toolbarButton(QStringLiteral("TaxInvoiceSaveImage"), receipticons::image, QString(), true);
    connect(_imageButton, &QPushButton::clicked, this, [this] { exportAsImage(); });
    bar->addWidget(_imageButton);
    _pdfButton = toolbarButton(QStringLiteral("TaxInvoiceSharePdf"), receipticons::pictureAsPdf, QString(), true);
    connect(_pdfButton, &QPushButton::clicked, this, [this] { exportAsPdf(); });
    bar->addWidget(_pdfButton);
    auto *toolbarScroll = new QScrollArea;
    toolbarScroll->setWidget(toolbar);
    toolbarScroll->setWidgetResizable(true);
    toolbarScroll->setFrameShape(QFrame::NoFrame);
    toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after all controls are in the toolbar. With the height fixed and the vertical bar
    // off, a narrow dialog scrolls the toolbar sideways.
    toolbarScroll->setFixedHeight(toolbar->sizeHint().height() + 4);
    layout->addWidget(toolbarScroll);

    _preview = new InvoicePagePreview(this);
    // A swipe whose end speed passes 200 px/s turns the page (left: the next); at either end nothing.
    auto *swipe = new SwipeArea(_preview, SwipeArea::Rule::SpeedOnly);
    connect(swipe, &SwipeArea::swiped, this, [this](int step) { showPage(_currentPage + step); });
    layout->addWidget(_preview, 1);
    _pdfButton->setFocus();
    refresh();

    // Both loads run on without being awaited and may end in either order. One that ends without
    // suspending emits readyChanged() before a caller can connect to it, so a caller has to look
    // at isReady() as well.
    loadSeller();
    loadNumber();
}

QCoro::Task<> TaxInvoiceA4Dialog::loadSeller()
{
    QPointer<TaxInvoiceA4Dialog> self(this);
    Json seller;
    try {
        seller = co_await loadTaxInvoiceSeller(_brandId);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TaxInvoice] seller data not read:" << error.what();
    }
    // The dialog may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (seller.is_object())
        _document.setSeller(seller);
    // Set after a failed read as well: the document then keeps its empty seller, and isReady()
    // does not wait forever for data that won't come.
    _sellerLoaded = true;
    refresh();
    emit readyChanged();
}

QCoro::Task<> TaxInvoiceA4Dialog::loadNumber()
{
    QPointer<TaxInvoiceA4Dialog> self(this);
    const QString number = co_await TaxInvoiceNumberStore::numberFor(_brandId, _document.receipt());
    if (!self)
        co_return;
    // From here on the preview, the file names and the share texts carry this number; exports read
    // it when they start.
    _document.setInvoiceNo(number);
    _numberLoaded = true;
    refresh();
    emit readyChanged();
}

void TaxInvoiceA4Dialog::showPage(int index)
{
    const int count = pageCount();
    // Also returns for the page already shown, which saves a needless refresh.
    if (index < 0 || index >= count || index == _currentPage)
        return;
    _currentPage = index;
    refresh();
}

void TaxInvoiceA4Dialog::refresh()
{
    const int count = pageCount();
    // The count comes from the document and may differ from the last call, so the page is pulled
    // back into range before anything uses it: page index 2 with a count of 2 becomes 1.
    if (_currentPage >= count)
        _currentPage = count - 1;
    const bool several = count > 1;
    if (several) {
        _title->setText(QStringLiteral("ตัวอย่างใบกำกับภาษี (หน้า %1/%2)").arg(_currentPage + 1).arg(count));
        _subtitle->setText(QStringLiteral("มีรายการรวม %1 รายการ แบ่งเป็น %2 หน้ากระดาษ A4")
                               .arg(_document.items().size())
                               .arg(count));
        setButtonText(_imageButton, receipticons::image, QStringLiteral("บันทึกภาพ (%1)").arg(_currentPage + 1));
        setButtonText(_pdfButton, receipticons::pictureAsPdf, QStringLiteral("แชร์ PDF (%1น.)").arg(count));
    } else {
        _title->setText(QStringLiteral("ตัวอย่างใบกำกับภาษีเต็มรูป (A4)"));
        _subtitle->setText(QStringLiteral("ตรวจสอบความถูกต้องก่อนพิมพ์หรือบันทึกไฟล์"));
        setButtonText(_imageButton, receipticons::image, QStringLiteral("บันทึกภาพ"));
        setButtonText(_pdfButton, receipticons::pictureAsPdf, QStringLiteral("แชร์ PDF"));
    }
    _navigator->setVisible(several);
    _pageLabel->setText(QStringLiteral("หน้า %1/%2").arg(_currentPage + 1).arg(count));
    // Index is from 0, labels from 1: with three pages, index 0 disables "previous", and index 2
    // disables "next".
    _previous->setEnabled(_currentPage > 0);
    _next->setEnabled(_currentPage < count - 1);
    _spinner->setVisible(_isExporting);
    // One flag blocks both exports, so a PDF and a picture are not made at the same time.
    _imageButton->setEnabled(!_isExporting);
    _pdfButton->setEnabled(!_isExporting);
    _preview->update();
}

void TaxInvoiceA4Dialog::setExporting(bool exporting)
{
    _isExporting = exporting;
    refresh();
}

QString TaxInvoiceA4Dialog::pdfFileName(const QString &invoiceNo)
{
    return QStringLiteral("TaxInvoice_") + TaxInvoiceDocument::fileNumber(invoiceNo) + QStringLiteral(".pdf");
}

QString TaxInvoiceA4Dialog::imageFileName(const QString &invoiceNo, int pageIndex, int pageCount)
{
    QString name = QStringLiteral("TaxInvoice_") + TaxInvoiceDocument::fileNumber(invoiceNo);
    // The page number keeps the pictures of one invoice apart: index 1 of 3 ends in "_page2.png",
    // while a single page gets no suffix.
    if (pageCount > 1)
        name += QStringLiteral("_page") + QString::number(pageIndex + 1);
    return name + QStringLiteral(".png");
}

QCoro::Task<> TaxInvoiceA4Dialog::exportAsPdf()
{
    // The method is public, so the disabled button alone is not enough. Nothing suspends between
    // this test and setExporting(true), so a second call on the same thread finds the flag set.
    if (_isExporting)
        co_return;
    setExporting(true);
    QPointer<TaxInvoiceA4Dialog> self(this);
    // Pages and number are local copies: the texts after the co_await need them, when the document
    // may have changed or be gone with the dialog.
    const QList<A4InvoicePageData> pages = _document.pages();
    const QString number = _document.invoiceNo();
    try {
        QByteArray bytes = writeTaxInvoicePdf(_document, pages, TaxInvoiceDocument::clock());
        const QString shareText = QStringLiteral("ใบกำกับภาษีเต็มรูปแบบ เลขที่ ") + number +
                                  QStringLiteral(" (A4 PDF %1 หน้า)").arg(pages.size());
        const QString path = co_await saveOrShareFile(std::move(bytes), pdfFileName(number),
                                                      QStringLiteral("application/pdf"), shareText);
        if (self)
            AppToast::success(this, QStringLiteral("สร้างไฟล์ PDF ใบกำกับภาษี (%1 หน้า) เรียบร้อยแล้ว: %2")
                                        .arg(pages.size())
                                        .arg(QDir::toNativeSeparators(path)));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TaxInvoice] export pdf error:" << error.what();
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาดในการสร้าง PDF: ") + QString::fromUtf8(error.what()));
    }
    // Placed after the catch so that success and failure both clear the flag; without it the
    // buttons would stay disabled.
    if (self)
        setExporting(false);
}

QCoro::Task<> TaxInvoiceA4Dialog::exportAsImage()
{
    if (_isExporting)
        co_return;
    setExporting(true);
    QPointer<TaxInvoiceA4Dialog> self(this);
    const QList<A4InvoicePageData> pages = _document.pages();
    // The cashier can turn the page while the file is being saved; file name and messages must
    // keep naming the page that was exported.
    const int index = _currentPage;
    const int count = int(pages.size());
    const QString number = _document.invoiceNo();
    try {
        const QImage picture = renderTaxInvoicePage(_document, pages[index], 3.0, TaxInvoiceDocument::clock());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Covers a failed render, a failed encoding and an empty result. The throw leads to the
        // same log line and toast as an error while saving.
        if (picture.isNull() || !picture.save(&buffer, "PNG") || bytes.isEmpty())
            throw std::runtime_error("Exception: Image encoding failed");
        QString shareText = QStringLiteral("ใบกำกับภาษีเต็มรูปแบบ เลขที่ ") + number;
        if (count > 1)
            shareText += QStringLiteral(" (หน้า %1/%2)").arg(index + 1).arg(count);
        const QString path = co_await saveOrShareFile(std::move(bytes), imageFileName(number, index, count),
                                                      QStringLiteral("image/png"), shareText);
        if (self)
            AppToast::success(this, QStringLiteral("บันทึกรูปภาพใบกำกับภาษี") +
                                        (count > 1 ? QStringLiteral(" (หน้า %1/%2)").arg(index + 1).arg(count) : QString()) +
                                        QStringLiteral(" เรียบร้อยแล้ว: ") + QDir::toNativeSeparators(path));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TaxInvoice] export image error:" << error.what();
        if (self)
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาดในการสร้างรูปภาพ: ") + QString::fromUtf8(error.what()));
    }
    if (self)
        setExporting(false);
}

QCoro::Task<bool> showTaxInvoiceA4(QWidget *context, QString brandId, BuyerTaxInfo buyer, Json receipt)
{
    const QWidget *window = context ? context->window() : nullptr;
    const int windowHeight = window ? window->height() : 720;
    // The second bound limits the dialog in tall windows, from about 938 on. At 720 the bounds are
    // 633 and 668, giving 633; at 1080 they are 950 and 927, giving 927.
    const int height = std::min(int(windowHeight * 0.88), int(windowHeight * 0.72) + 150);
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [brandId, buyer, receipt, height] {
        auto *dialog = new TaxInvoiceA4Dialog(brandId, buyer, receipt);
        dialog->setFixedHeight(height);
        return dialog;
    };
    // The added amount equals the left and right margins set in the constructor, which leaves 780
    // for the content.
    const Json result = co_await showResponsiveModal(std::move(build), context, 780 + 2 * AppMetrics::spaceL);
    // A result that is no object or lacks the key counts as a plain close and gives false.
    co_return result.is_object() && result.value("editBuyer", false);
}

} // namespace app
