/*
 * Builds the ordering link of one table and shows it as a QR code in a small dialog. The link is
 * made first, from the request and the web shop's base address, and an empty link is the signal
 * that no code can be offered: the dialog then explains this in place of the picture. The picture
 * is drawn module by module from what libqrencode returns. The static helpers need no dialog and
 * can be called on their own.
 */
#include "app/pos/table_qr_dialog.h"

#include "app/kit/responsive_modal.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_style.h"
#include "app/store/table_rules.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <qrencode.h>

namespace app::pos {

using theme::AppColors;

QString TableQrDialog::webShopBase()
{
    QString base = qEnvironmentVariable("PLATTERA_WEB_SHOP_URL").trimmed();
    if (base.isEmpty())
        base = QStringLiteral("https://shop.plattera.app");
    // Removes every trailing slash, so a configured value ending in two of them gives the same
    // base as one ending in none.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// In static mode the token stays empty and the link is built without one. In any other mode the
// first order token wins, then the trimmed passcode; with neither, the result is empty and no link
// is built. With the token "A1B2C3" and the passcode "77", the link carries "A1B2C3".
QString TableQrDialog::orderUrl(const TableQrRequest &request)
{
    QString token;
    if (request.qrMode != QLatin1String("static")) {
        const QStringList tokens = store::uniqueTokens(request.orderTokens);
        token = tokens.isEmpty() ? request.passcode.trimmed() : tokens.first();
        if (token.isEmpty())
            return {};
    }
    // Each part is percent-encoded, so no id or token can bend the link.
    return store::tableOrderUrl(webShopBase(), request.brandId, request.tableId, token);
}

QImage TableQrDialog::qrImage(const QString &text, int module)
{
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library pick the smallest size that holds the text, and byte mode with
    // case sensitivity keeps the UTF-8 bytes as they are. The call returns null when it cannot
    // encode, for example when the text is too long; the caller then gets a null image.
    QRcode *code = QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    const int quiet = 2;
    // The quiet zone is added on both sides. A code 29 modules wide at 6 pixels each gives (29 +
    // 4) * 6 = 198 pixels.
    const int side = (code->width + 2 * quiet) * module;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The library stores one byte per module, row after row, and only the lowest bit says whether
    // it is dark; the other bits must be masked out. At 6 pixels per module the first module lands
    // at 12, 12.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.drawRect((x + quiet) * module, (y + quiet) * module, module, module);
    // Painting ends before the image is handed out, and the code, which the library allocated,
    // goes back through the library's own free function.
    painter.end();
    QRcode_free(code);
    return image;
}

TableQrDialog::TableQrDialog(const TableQrRequest &request, QWidget *parent) : QWidget(parent), _url(orderUrl(request))
{
    setObjectName(QStringLiteral("TableQrDialog"));
    PosDialogBody *body = nullptr;
    auto *layout = posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
    layout->addWidget(posDialogHeader(PosIcons::qrCode, QStringLiteral("QR สั่งอาหาร โต๊ะ ") + request.tableLabel,
                                      request.storeName, PosColors::orange));
    // Only the middle part differs between the two cases; the header and the close button are
    // there in both.
    if (_url.isEmpty()) {
        auto *why = posText(QStringLiteral("โต๊ะนี้ยังไม่มีรหัสสำหรับสั่งอาหาร จึงสร้าง QR ไม่ได้ "
                                           "กรุณาตั้งรหัสโต๊ะในหน้าจัดการโต๊ะก่อน"),
                            14, 500, PosColors::red);
        why->setObjectName(QStringLiteral("TableQrMissingPasscode"));
        why->setWordWrap(true);
        why->setAlignment(Qt::AlignCenter);
        why->setMinimumHeight(90);
        layout->addWidget(why);
    } else {
        auto *picture = new QLabel;
        picture->setObjectName(QStringLiteral("TableQrPicture"));
        picture->setAlignment(Qt::AlignCenter);
        picture->setPixmap(QPixmap::fromImage(qrImage(_url, 6)));
        layout->addWidget(picture);
        auto *link = posText(_url, 11, 400, AppColors::textSecondary);
        link->setObjectName(QStringLiteral("TableQrLink"));
        link->setWordWrap(true);
        link->setAlignment(Qt::AlignCenter);
        // Lets the link be selected and copied where scanning is not possible.
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(link);
        auto *caption = posText(QStringLiteral("----- สแกนสั่งอาหาร -----"), 13, 600, AppColors::textPrimary);
        caption->setAlignment(Qt::AlignCenter);
        layout->addWidget(caption);
    }
    auto *close = posButton(QStringLiteral("ปิด"), PosButtonKind::Dark);
    close->setObjectName(QStringLiteral("TableQrClose"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    body->setOnEnter([this] { ResponsiveModal::pop(this); });
    layout->addWidget(close);
}

// The request is taken by value, so the coroutine keeps its own copy while it is suspended and the
// caller's may go away.
QCoro::Task<> TableQrDialog::show(QWidget *context, TableQrRequest request)
{
    const ResponsiveModalOptions options = posDialogOptions();
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [request] { return new TableQrDialog(request); };
    co_await showResponsiveModal(std::move(build), context, kMaxWidth, options);
}

} // namespace app::pos
