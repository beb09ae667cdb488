/*
 * Collects the buyer of a full tax invoice and leads on to the A4 preview. The dialog fills its
 * fields from the start values or a recent buyer's chip, and proceed() checks the name, stores the
 * buyer among the recent ones and closes with the buyer as JSON. showTaxInvoiceBuyerForm reads
 * that JSON back, opens the preview, and shows the form again with the same values as long as the
 * cashier asks to edit. The choice between head office and branch goes through setHeadOffice(),
 * which keeps the flag, both tiles and the branch field in step.
 */
#include "app/receipts/tax_invoice_buyer_dialog.h"

#include "app/core/entry_rules.h"
#include "app/core/json_text.h"
#include "app/kit/spaced_digits.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/receipts/receipt_icons.h"
#include "app/receipts/tax_invoice_a4_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

constexpr int kContentWidth = 580;
// Upper limit for the form's minimum height, not for the height it gets: the scroll area grows
// into the space left over.
constexpr int kMinFormHeight = 180;

// Stacks a label, its input and an optional extra widget, such as the error line of the name or
// the branch number under the tiles. The layout makes the box the parent of all of them.
QWidget *field(const QString &label, QWidget *input, QWidget *below = nullptr)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(textLabel(label, 14, QFont::Medium, AppColors::textPrimary));
    layout->addWidget(input);
    if (below)
        layout->addWidget(below);
    return box;
}

QLineEdit *lineEdit(const QString &name, const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    return edit;
}

QString tileStyle(bool chosen)
{
    // The chosen tile differs by fill, border colour and a border of 2 px instead of 1. The
    // arguments fill %1 to %4 in this order, so a new placeholder has to keep the sequence.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; border-radius: 12px;"
                          " padding: 10px 14px; font-size: 14px; text-align: left; }")
        .arg(chosen ? AppColors::brandLight.name() : AppColors::surface.name(), AppColors::textPrimary.name())
        .arg(chosen ? 2 : 1)
        .arg(chosen ? AppColors::brandDeep.name() : AppColors::border.name());
}

} // namespace

TaxInvoiceBuyerDialog::TaxInvoiceBuyerDialog(QString brandId, std::optional<BuyerTaxInfo> initialInfo, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId))
{
    setObjectName(QStringLiteral("TaxInvoiceBuyerDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TaxInvoiceBuyerDialog { background: %1; }").arg(AppColors::surface.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceL);
    layout->setSpacing(AppMetrics::spaceL);

    // Title.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(icons::receiptLong, 22, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 42, AppMetrics::radiusSmall);
    titleRow->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(QStringLiteral("ข้อมูลผู้ซื้อ (ใบกำกับภาษีเต็มรูป)"), 18, QFont::DemiBold, AppColors::textPrimary));
    titles->addWidget(textLabel(QStringLiteral("กรอกรายละเอียดผู้ซื้อเพื่อพิมพ์/บันทึกเอกสาร A4"), 13, QFont::Normal,
                                AppColors::textSecondary));
    titleRow->addLayout(titles, 1);
    auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surfaceMuted, 36);
    close->setObjectName(QStringLiteral("TaxInvoiceBuyerClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    // Content.
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(AppMetrics::spaceM + 2);

    // Read once per dialog. The same list is the base that proceed() adds the buyer to. When it is
    // empty, heading, chips and dividing line are all left out.
    _recentBuyers = RecentTaxBuyers::load(_brandId);
    if (!_recentBuyers.isEmpty()) {
        form->addWidget(textLabel(QStringLiteral("เลือกลูกค้าที่เคยออกให้ล่าสุด:"), 13, QFont::Medium, AppColors::textSecondary));
        auto *chips = new QWidget;
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(AppMetrics::spaceS);
        for (qsizetype i = 0; i < _recentBuyers.size(); ++i) {
            auto *chip = new QPushButton(QString(QChar(receipticons::history)) + QStringLiteral("  ") +
                                         RecentTaxBuyers::chipLabel(_recentBuyers[i].name));
            chip->setObjectName(QStringLiteral("TaxInvoiceRecentBuyer"));
            // Without focus of its own, a tapped chip leaves the cursor in the field being edited.
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                               " border-radius: 16px; padding: 6px 14px; font-size: 13px; }")
                                    .arg(AppColors::brandLight.name(), AppColors::brandDeep.name(),
                                         AppColors::brandSoft.name()));
            QFont chipFont = chip->font();
            // Text family first, icon family second: the history glyph in the label comes from the
            // fallback font.
            chipFont.setFamilies({QStringLiteral("Kanit"), QStringLiteral("Material Icons")});
            chip->setFont(chipFont);
            // The lambda keeps its own copy of the buyer, so a chip does not depend on an index or
            // a reference into the list.
            const BuyerTaxInfo buyer = _recentBuyers[i];
            connect(chip, &QPushButton::clicked, this, [this, buyer] { applyBuyer(buyer); });
            chipRow->addWidget(chip);
        }
        chipRow->addStretch();
        auto *chipScroll = new QScrollArea;
        chipScroll->setWidget(chips);
        chipScroll->setWidgetResizable(true);
        chipScroll->setFrameShape(QFrame::NoFrame);
        chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The height is fixed to one row, so many recent buyers scroll sideways and don't push the
        // fields down.
        chipScroll->setFixedHeight(chips->sizeHint().height() + 12);
        form->addWidget(chipScroll);
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
        form->addWidget(line);
    }

    _name = lineEdit(QStringLiteral("TaxInvoiceBuyerName"),
                     QStringLiteral("เช่น บริษัท สยาม ฟู๊ด จำกัด หรือ คุณสมชาย ใจดี"));
    _nameError = textLabel(QString(), 12, QFont::Normal, AppColors::error);
    _nameError->setObjectName(QStringLiteral("TaxInvoiceBuyerNameError"));
    _nameError->hide();
    form->addWidget(field(QStringLiteral("ชื่อลูกค้า / ชื่อบริษัท (ภาษาไทย) *"), _name, _nameError));
    _nameEn = lineEdit(QStringLiteral("TaxInvoiceBuyerNameEn"), QStringLiteral("เช่น Siam Food Co., Ltd. (ถ้ามี)"));
    form->addWidget(field(QStringLiteral("ชื่อภาษาอังกฤษ / Company Name (EN) - ไม่บังคับ"), _nameEn));
    _taxId = lineEdit(QStringLiteral("TaxInvoiceBuyerTaxId"), QStringLiteral("เลข 13 หลัก (กรณีเป็นบุคคล/นิติบุคคล)"));
    // The validator acts on typing; setText() bypasses it, though the maximum length still cuts
    // the text at 13. proceed() does not ask for a full 13 digits, so a buyer can be entered
    // without a tax number.
    _taxId->setValidator(new QRegularExpressionValidator(typedDigitsPattern(13), _taxId));
    _taxId->setMaxLength(13);
    _taxId->setInputMethodHints(Qt::ImhDigitsOnly);
    spaceOutTypedText(_taxId, 1.5);
    form->addWidget(field(QStringLiteral("เลขประจำตัวผู้เสียภาษีอากร (13 หลัก)"), _taxId));

    auto *tiles = new QWidget;
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(AppMetrics::spaceM);
    _headOfficeTile = new QPushButton;
    _headOfficeTile->setObjectName(QStringLiteral("TaxInvoiceBuyerHeadOffice"));
    _branchTile = new QPushButton;
    _branchTile->setObjectName(QStringLiteral("TaxInvoiceBuyerBranch"));
    // Plain buttons acting as a pair of radio buttons: they are not checkable, and the choice
    // lives in _isHeadOffice. Their text and style are set by setHeadOffice(), so they stay blank
    // until the constructor calls it.
    for (QPushButton *tile : {_headOfficeTile, _branchTile}) {
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFocusPolicy(Qt::NoFocus);
        tileRow->addWidget(tile, 1);
    }
    connect(_headOfficeTile, &QPushButton::clicked, this, [this] { setHeadOffice(true); });
    connect(_branchTile, &QPushButton::clicked, this, [this] { setHeadOffice(false); });
    _branchNumber = lineEdit(QStringLiteral("TaxInvoiceBuyerBranchNumber"), QStringLiteral("เช่น 00001 หรือ 1"));
    _branchNumber->setInputMethodHints(Qt::ImhDigitsOnly);
    // The branch number is passed as the extra widget under the tiles, where setHeadOffice() shows
    // or hides it without touching the rest of the field.
    form->addWidget(field(QStringLiteral("สถานประกอบการ / สาขา"), tiles, _branchNumber));

    _address = new QPlainTextEdit;
    _address->setObjectName(QStringLiteral("TaxInvoiceBuyerAddress"));
    _address->setPlaceholderText(QStringLiteral("เลขที่ อาคาร ถนน แขวง/ตำบล เขต/อำเภอ จังหวัด รหัสไปรษณีย์"));
    // Tab moves on to the phone field; by default a text edit would insert a tab character into
    // the address.
    _address->setTabChangesFocus(true);
    _address->setFixedHeight(72);
    form->addWidget(field(QStringLiteral("ที่อยู่ผู้ซื้อ"), _address));

    auto *contact = new QWidget;
    auto *contactRow = new QHBoxLayout(contact);
    contactRow->setContentsMargins(0, 0, 0, 0);
    contactRow->setSpacing(AppMetrics::spaceM);
    _phone = lineEdit(QStringLiteral("TaxInvoiceBuyerPhone"), QStringLiteral("08X-XXX-XXXX"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = lineEdit(QStringLiteral("TaxInvoiceBuyerEmail"), QStringLiteral("example@email.com"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    contactRow->addWidget(field(QStringLiteral("เบอร์โทรศัพท์"), _phone), 1);
    contactRow->addWidget(field(QStringLiteral("อีเมล (ไม่บังคับ)"), _email), 1);
    form->addWidget(contact);
    form->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    // The form keeps its fixed width and is not squeezed to the scroll area. The area therefore
    // does not size it either, which is why adjustSize() follows once all fields are in.
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Small enough that title, form and buttons fit a low window (800 × 600): a taller minimum pushed the
    // buttons over the form's fields; the form scrolls instead.
    scroll->setMinimumHeight(qMin(content->sizeHint().height(), kMinFormHeight));
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    content->adjustSize();
    layout->addWidget(scroll, 1);

    // Actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(AppMetrics::spaceM);
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
    cancel->setObjectName(QStringLiteral("TaxInvoiceBuyerCancel"));
    cancel->setProperty("variant", QStringLiteral("secondary"));
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    auto *preview = new QPushButton(QStringLiteral("ดูตัวอย่างใบกำกับ A4  ") + QChar(receipticons::arrowForward));
    preview->setObjectName(QStringLiteral("TaxInvoiceBuyerPreview"));
    preview->setDefault(true);
    QFont previewFont = preview->font();
    previewFont.setFamilies({QStringLiteral("Kanit"), QStringLiteral("Material Icons")});
    preview->setFont(previewFont);
    connect(preview, &QPushButton::clicked, this, [this] { proceed(); });
    actions->addWidget(cancel);
    actions->addWidget(preview);
    layout->addLayout(actions);

    // Start values.
    const BuyerTaxInfo start = initialInfo.value_or(BuyerTaxInfo());
    _name->setText(start.name);
    _nameEn->setText(start.nameEn);
    _taxId->setText(start.taxId);
    _address->setPlainText(start.address);
    _phone->setText(start.phone);
    _email->setText(start.email);
    // The condition reads as (no initial data or head office): both start with "00000". An initial
    // buyer with branch "00002" keeps "00002".
    _branchNumber->setText(!initialInfo || start.isHeadOffice ? QStringLiteral("00000") : start.branchNumber);
    // Sets the flag and gives the tiles their first text and style, and hides the branch field for
    // a head office.
    setHeadOffice(start.isHeadOffice);
    // Enter in a single-line field submits the form; the address is left out because Enter starts
    // a new line there.
    for (QLineEdit *edit : {_name, _nameEn, _taxId, _branchNumber, _phone, _email})
        connect(edit, &QLineEdit::returnPressed, this, [this] { proceed(); });
    // Focus given to the dialog as a whole lands in the name, the one required field.
    setFocusProxy(_name);
    _name->setFocus();
}

// Overwrites each field, with blanks too, so that nothing typed for another buyer is mixed into
// the chosen one.
void TaxInvoiceBuyerDialog::applyBuyer(const BuyerTaxInfo &buyer)
{
    _name->setText(buyer.name);
    _nameEn->setText(buyer.nameEn);
    _taxId->setText(buyer.taxId);
    _address->setPlainText(buyer.address);
    _phone->setText(buyer.phone);
    _email->setText(buyer.email);
    _branchNumber->setText(buyer.branchNumber);
    setHeadOffice(buyer.isHeadOffice);
}

// The place where the choice changes. Hiding the branch field keeps its text, so switching to head
// office and back brings the typed number back.
void TaxInvoiceBuyerDialog::setHeadOffice(bool headOffice)
{
    _isHeadOffice = headOffice;
    _headOfficeTile->setText((headOffice ? QStringLiteral("◉  ") : QStringLiteral("○  ")) + QStringLiteral("สำนักงานใหญ่"));
    _branchTile->setText((headOffice ? QStringLiteral("○  ") : QStringLiteral("◉  ")) + QStringLiteral("สาขาที่ระบุ"));
    _headOfficeTile->setStyleSheet(tileStyle(headOffice));
    _branchTile->setStyleSheet(tileStyle(!headOffice));
    _branchNumber->setVisible(!headOffice);
}

void TaxInvoiceBuyerDialog::proceed()
{
    // The name is the sole required entry, and one made of spaces counts as empty. The form stays
    // open with the error shown and the cursor back in the name.
    if (_name->text().trimmed().isEmpty()) {
        _nameError->setText(kNameRequired);
        _nameError->show();
        _name->setFocus();
        return;
    }
    _nameError->hide();
    BuyerTaxInfo buyer;
    buyer.name = _name->text().trimmed();
    buyer.nameEn = _nameEn->text().trimmed();
    buyer.taxId = asciiDigits(_taxId->text().trimmed());
    buyer.address = _address->toPlainText().trimmed();
    buyer.phone = _phone->text().trimmed();
    buyer.email = _email->text().trimmed();
    buyer.isHeadOffice = _isHeadOffice;
    // For a head office the hidden field is ignored: a cashier who typed 00012 and then chose head
    // office still gets "00000".
    buyer.branchNumber = _isHeadOffice ? QStringLiteral("00000") : asciiDigits(_branchNumber->text().trimmed());
    // Saved before the form closes, so the buyer is among the recent ones even if the preview is
    // later closed without an export.
    RecentTaxBuyers::save(_brandId, RecentTaxBuyers::withBuyer(_recentBuyers, buyer));
    // The result is an object, which tells showTaxInvoiceBuyerForm this apart from a cancelled
    // form.
    ResponsiveModal::pop(this, buyer.toJson());
}

void TaxInvoiceBuyerDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter submits from anywhere in the form except the address, where it belongs to the text.
    // Other keys go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !_address->hasFocus()) {
        proceed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs form and preview in turn until the form is cancelled, the preview closes without an edit
// request, or the context widget is destroyed.
QCoro::Task<> showTaxInvoiceBuyerForm(QWidget *context, Json receiptData, std::optional<BuyerTaxInfo> initialInfo)
{
    // After a wait, `context` is just compared with null and not dereferenced; the live widget is
    // taken from the guard.
    QPointer<QWidget> guard(context);
    // The store comes from the receipt and selects the recent buyers here as well as the seller
    // and number in the preview.
    const QString brandId = jsonText(receiptData, "brand_id").trimmed();
    std::optional<BuyerTaxInfo> initial = std::move(initialInfo);
    while (true) {
        // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
        auto build = [brandId, initial] { return new TaxInvoiceBuyerDialog(brandId, initial); };
        const Json chosen = co_await showResponsiveModal(std::move(build), guard.data(), 628);
        // Cancel and close give no buyer object, and that ends the loop without a preview.
        if (!chosen.is_object())
            co_return;
        // Tells a context that has been destroyed from one that was null at the start; the null
        // one may go on without a parent window.
        if (context && !guard)
            co_return;
        const BuyerTaxInfo buyer = BuyerTaxInfo::fromJson(chosen);
        const bool editBuyer = co_await showTaxInvoiceA4(guard.data(), brandId, buyer, receiptData);
        if (!editBuyer || (context && !guard))
            co_return;
        // What was just entered becomes the start values of the next round, so the cashier
        // corrects the form instead of filling it in again.
        initial = buyer;
    }
}

} // namespace app
