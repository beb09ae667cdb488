/*
 * Shows the shop's slide banners as a grid of cards and lets the user add, edit, hide and delete
 * them through the back end. The screen first reads the brand id and token, then fetches the list;
 * render() draws the loader, the empty page or the grid from _loading, _error and _banners, so a
 * change to these is followed by a call to it. The form uploads a picture as soon as it is cropped
 * and keeps the returned name in its draft. Saving and deleting go back to the screen through two
 * callbacks, and after a success the screen fetches the list again instead of patching it.
 */
#include "app/store/banner_management_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/inventory/stock_api.h"
#include "app/kit/app_toast.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/crop/image_cropper_helper.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/crop/multipart_form.h"
#include "app/kit/icon_label.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/list_rows.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/api_service.h"
#include "app/session/http_request.h"
#include "app/session/storage_service.h"
#include "app/shell/shell_icons.h"
#include "app/store/store_icons.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace app::store {

using theme::AppColors;

namespace {

constexpr int kGap = 12;
// Width of the picture area in the form; its height is half of this, 148, to keep the 2:1 shape.
// The style sheet of that area holds a height worked out from it, so change the two together.
constexpr int kPictureWidth = 296;

QWidget *pictureOf(const std::optional<QString> &url, int iconSize)
{
    // A picture that cannot be loaded shows the broken-picture icon.
    auto *icon = new IconLabel(url ? StoreIcons::brokenImage : StoreIcons::image, iconSize, AppColors::textMuted);
    icon->setTile(AppColors::surfaceMuted, iconSize * 2, 12);
    if (!url)
        return icon;
    NetworkImage *image = corsSafeNetworkImage(*url, icon);
    image->setCornerRadius(12);
    return image;
}

// One banner: its picture filling the card, a veil when it is hidden, the bin at the top right.
class BannerCard : public QPushButton {
public:
    BannerCard(const Json &banner, const QString &imageBase, std::function<void()> onDelete)
    {
        setObjectName(QStringLiteral("BannerCard"));
        setCursor(Qt::PointingHandCursor);
        const bool active = bannerIsActive(banner);
        // Kept for setCardSize, which draws the border green for an active banner and grey for a
        // hidden one.
        _active = active;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        QWidget *picture = pictureOf(bannerImageUrl(jsonMember(banner, "image_name"), imageBase), 24);
        // Lets clicks fall through to the card, which is itself a button; otherwise the picture
        // covering it could take them and the form would not open. The veil below gets the same
        // attribute for the same reason.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(picture);
        if (!active) {
            // The veil is a child of the card but not part of its layout, since it has to cover
            // the picture. resizeEvent gives it its place. It stays null for an active banner.
            _veil = new QWidget(this);
            _veil->setObjectName(QStringLiteral("BannerHiddenVeil"));
            _veil->setAttribute(Qt::WA_TransparentForMouseEvents);
            _veil->setAttribute(Qt::WA_StyledBackground);
            _veil->setStyleSheet(QStringLiteral("#BannerHiddenVeil{background:%1;border-radius:12px;}")
                                     .arg(AppColors::withAlpha(AppColors::textPrimary, 0.55).name(QColor::HexArgb)));
            auto *veilLayout = new QVBoxLayout(_veil);
            auto *tag = new QLabel(QString(QChar(StoreIcons::visibilityOff)) + QStringLiteral(" ปิดใช้งาน"));
            tag->setStyleSheet(QStringLiteral("color:white;font-weight:600;background:%1;"
                                              "border-radius:8px;padding:3px 10px;")
                                   .arg(AppColors::withAlpha(AppColors::textPrimary, 0.5).name(QColor::HexArgb)));
            veilLayout->addWidget(tag, 0, Qt::AlignCenter);
        }
        // Also placed by resizeEvent. As a button of its own it takes the clicks on its area, so
        // pressing the bin does not open the edit form as well.
        _bin = new QPushButton(QString(QChar(StoreIcons::deleteOutline)), this);
        _bin->setObjectName(QStringLiteral("BannerDelete"));
        takesNoKeyboard(_bin);
        _bin->setToolTip(QStringLiteral("ลบแบนเนอร์"));
        _bin->setFixedSize(32, 32);
        _bin->setCursor(Qt::PointingHandCursor);
        _bin->setStyleSheet(QStringLiteral("QPushButton{font-family:'Material Icons';font-size:18px;border:none;"
                                           "border-radius:16px;background:white;color:%1;padding:0;min-height:32px;max-height:32px;}")
                                .arg(AppColors::error.name()));
        connect(_bin, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    }

    // The style sheet fixes the size: a sheet applied later would otherwise reset the minimum height.
    void setCardSize(int width, int height)
    {
        // Style sheet sizes exclude the border, so the 2 px on each side are taken off: a card of
        // 300 by 150 gets 296 and 146. The first arg() call fills %1 and %2, the next fills both
        // places of %3 with the height, the last both places of %4 with the width.
        setStyleSheet(QStringLiteral("QPushButton#BannerCard{border:2px solid %1;border-radius:14px;background:%2;"
                                     "padding:0;min-height:%3px;max-height:%3px;min-width:%4px;max-width:%4px;}")
                          .arg(_active ? AppColors::success.name() : AppColors::border.name(), AppColors::surfaceMuted.name())
                          .arg(height - 4)
                          .arg(width - 4));
        setFixedSize(width, height);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        // The veil is inset by 2 px so that the coloured border stays visible around it. The bin
        // is raised afterwards, which keeps it above the veil and clickable on a hidden banner.
        if (_veil)
            _veil->setGeometry(rect().adjusted(2, 2, -2, -2));
        _bin->move(width() - _bin->width() - 8, 8);
        _bin->raise();
    }

private:
    bool _active = true;
    QWidget *_veil = nullptr;
    QPushButton *_bin;
};

// A free coroutine that takes its arguments by value, so the screen pointer and the id live in its
// own frame for as long as it runs. It does not depend on the lambda that called it. A screen that
// is gone gives false, which the form reads as not deleted.
QCoro::Task<bool> deleteThrough(QPointer<BannerManagementScreen> screen, QString id)
{
    if (!screen)
        co_return false;
    co_return co_await screen->_deleteBanner(std::move(id));
}

// The one question for both ways to delete, the bin on a card and the bin in the form, so the
// wording stays the same. The result is true only if the user confirms.
QCoro::Task<bool> confirmBannerDelete(QWidget *context)
{
    return confirmDialog(context, StoreIcons::deleteOutline, QStringLiteral("ยืนยันการลบแบนเนอร์?"), QString(),
                         QStringLiteral("แบนเนอร์นี้จะถูกลบออกจากระบบทันที"), QStringLiteral("ยกเลิก"),
                         QStringLiteral("ยืนยันการลบ"), true);
}

} // namespace

// ---- screen ----

BannerManagementScreen::BannerManagementScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("แบนเนอร์สไลด์"), QStringLiteral("จัดการรูปภาพสไลด์โชว์"), StoreIcons::collections,
                     QStringLiteral("banner"), parent)
{
    setObjectName(QStringLiteral("BannerManagementScreen"));
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    auto *bar = new QHBoxLayout;
    auto *dot = new QLabel;
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(AppColors::success.name()));
    bar->addWidget(dot);
    _countLine = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    _countLine->setObjectName(QStringLiteral("BannerCountLine"));
    bar->addWidget(_countLine, 1);
    auto *ratio = new QLabel(QStringLiteral("สัดส่วน 2:1"));
    ratio->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;padding:3px 10px;font-size:12px;")
                             .arg(AppColors::surfaceMuted.name(), AppColors::textSecondary.name()));
    bar->addWidget(ratio);
    column->addLayout(bar);

    // The order in which pages are added matters, as render() selects them by index: 0 is the
    // loader, 1 the empty page, 2 the grid.
    _body = new QStackedWidget;
    _loader = new QWidget;
    // The layout is found again through _loader->layout() and cast to QVBoxLayout in render(), so
    // it has to be of that type.
    new QVBoxLayout(_loader);
    _body->addWidget(_loader);
    _empty = new QWidget;
    auto *empty = new QVBoxLayout(_empty);
    empty->addStretch(1);
    empty->addWidget(new IconLabel(StoreIcons::image, 48, AppColors::textMuted), 0, Qt::AlignCenter);
    QLabel *emptyTitle = textLabel(QStringLiteral("ยังไม่มีแบนเนอร์สไลด์โชว์ในร้าน"), 17, QFont::DemiBold, AppColors::textPrimary);
    emptyTitle->setObjectName(QStringLiteral("BannerEmptyTitle"));
    empty->addWidget(emptyTitle, 0, Qt::AlignCenter);
    empty->addWidget(textLabel(QStringLiteral("กดปุ่ม + ด้านล่างเพื่อเพิ่มรูปภาพแบนเนอร์ใหม่"), 13, QFont::Normal,
                               AppColors::textSecondary),
                     0, Qt::AlignCenter);
    empty->addStretch(2);
    _body->addWidget(_empty);
    _gridArea = new QWidget;
    _grid = new QGridLayout(_gridArea);
    _grid->setContentsMargins(0, 4, 0, 80);
    _grid->setSpacing(kGap);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("BannerGrid"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_gridArea);
    _body->addWidget(scroll);
    column->addWidget(_body, 1);

    addFloatingButton([this] { _openAddBannerModal(); })->setToolTip(QStringLiteral("เพิ่มแบนเนอร์"));
    showContent();
    // Draws a first state before any data is there; the load that follows calls render() again
    // when it has a result. Both need the pages built above.
    render();
    _loadSessionAndFetch();
}

QString BannerManagementScreen::imageBase()
{
    return productImageBase();
}

// Reads brand id and token, and goes on to the list only with both. A failing read is swallowed on
// purpose: it leaves the value empty, and the check below treats that like a missing one. On
// failure _brandId stays empty, which tells the retry button to begin here again and stops the add
// form from opening.
QCoro::Task<> BannerManagementScreen::_loadSessionAndFetch()
{
    QPointer<BannerManagementScreen> self(this);
    QString brandId;
    std::optional<QString> token;
    try {
        brandId = co_await StorageService::getBrandId();
        token = co_await inventoryToken();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (brandId.isEmpty() || !token) {
        _error = QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต");
        _loading = false;
        render();
        co_return;
    }
    _brandId = brandId;
    _token = *token;
    co_await fetchBannerData();
}

// Fetches the whole list and redraws, once at the start for the loader and once at the end for the
// result. It needs _token to be set. It is used for the first load, for a retry and after each
// successful save or delete.
QCoro::Task<> BannerManagementScreen::fetchBannerData()
{
    QPointer<BannerManagementScreen> self(this);
    _loading = true;
    _error.clear();
    render();
    // Result and error are collected in locals, because the screen may be destroyed during the
    // request. The members are written only after the self check below.
    QString error;
    std::vector<Json> loaded;
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("GET", ApiService::baseUrl() + QStringLiteral("/banners"), _token);
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("load failed")));
        const Json &list = jsonMember(reply.body, "banners");
        // A reply without an array under "banners" counts as an empty list, so it leads to the
        // empty page and not to an error.
        if (list.is_array())
            loaded.assign(list.begin(), list.end());
    } catch (const std::exception &failure) {
        error = loadFailureText(failure, QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"));
    }
    if (!self)
        co_return;
    _loading = false;
    _error = error;
    // After a failure the earlier banners are kept, although the error page covers them until a
    // retry succeeds.
    if (error.isEmpty())
        _banners = std::move(loaded);
    render();
}

void BannerManagementScreen::resizeEvent(QResizeEvent *event)
{
    StoreAdminPage::resizeEvent(event);
    // Redraws only when the number of columns changes, for example from two to three. A redraw
    // throws all cards away and builds new ones, which would be wasteful for every step of a
    // window drag.
    if (bannerColumns(_gridArea->width()) != _columns)
        render();
}

// Picks the page and fills it. Loading or an error comes first, then the empty page, then the
// grid; the count line is updated in every case. Loader contents and cards are rebuilt on each
// call, so do not keep pointers to them elsewhere.
void BannerManagementScreen::render()
{
    _countLine->setText(bannerCountLine(Json(_banners)));
    auto *loaderLayout = static_cast<QVBoxLayout *>(_loader->layout());
    clearLayout(loaderLayout);
    if (_loading || !_error.isEmpty()) {
        loaderLayout->addWidget(new KelvaroLoading(false, _error.isEmpty() ? QStringLiteral("กำลังเตรียม POS Plattera") : _error),
                                0, Qt::AlignCenter);
        if (_error == refusalMessage())
            loaderLayout->addWidget(textLabel(_error, 15, QFont::DemiBold, AppColors::textSecondary), 0, Qt::AlignCenter);
        if (!_error.isEmpty()) {
            QPushButton *retry = pos::posButton(QStringLiteral("ลองใหม่"), pos::PosButtonKind::Outline, 40);
            retry->setObjectName(QStringLiteral("BannerRetry"));
            connect(retry, &QPushButton::clicked, this, [this] {
                // An empty brand id means the session was not read, so the retry has to start
                // there. With a brand id, the session is known and fetching the list again is
                // enough.
                if (_brandId.isEmpty())
                    _loadSessionAndFetch();
                else
                    fetchBannerData();
            });
            loaderLayout->addWidget(retry, 0, Qt::AlignCenter);
        }
        _body->setCurrentIndex(0);
        return;
    }
    if (_banners.empty()) {
        _body->setCurrentIndex(1);
        return;
    }
    _body->setCurrentIndex(2);
    clearLayout(_grid);
    // The area can be very narrow before it has been laid out. The floor of 200 gives the column
    // count and card width a sensible input; _columns must come out as at least 1, since it
    // divides the index below.
    const int width = std::max(_gridArea->width(), 200);
    _columns = bannerColumns(width);
    const int cardWidth = int(bannerCardWidth(width));
    int index = 0;
    const QString base = imageBase();
    for (const Json &banner : _banners) {
        // Both lambdas hold their own copy of the banner. A reference into _banners would dangle
        // once a later fetch replaces the list.
        auto *card = new BannerCard(banner, base, [this, banner] { _confirmDeleteBanner(banner); });
        // The height is half the width, which matches the 2:1 shape the form crops to.
        card->setCardSize(cardWidth, cardWidth / 2);
        connect(card, &QPushButton::clicked, this, [this, banner] { _openAddBannerModal(banner); });
        // Fills row by row: with three columns, index 4 lands in row 1, column 1.
        _grid->addWidget(card, index / _columns, index % _columns);
        ++index;
    }
    _grid->setRowStretch(_grid->rowCount(), 1);
}

// Opens the form, empty without an argument or filled with the given banner. The callbacks hold a
// QPointer to the screen, so a call that comes after the screen is gone does nothing.
QCoro::Task<> BannerManagementScreen::_openAddBannerModal(std::optional<Json> initialBannerData)
{
    // The form uploads into a folder named by the brand id, so it is not opened before the session
    // has been read.
    if (_brandId.isEmpty())
        co_return;
    QPointer<BannerManagementScreen> self(this);
    const std::optional<Json> edited = initialBannerData;
    // The form removes the id from what it sends, and it is put back here for an edited banner.
    // New and edited banners go to the same address with the same method; the id in the body is
    // the difference.
    AddBannerModal::SaveCallback save = [self, edited](Json body) {
        if (!self)
            return;
        if (edited)
            body["id"] = jsonMember(*edited, "id");
        // Started without waiting, so the form can close at once. The outcome is shown later by a
        // toast on this screen.
        self->_saveBannerToDatabase(std::move(body));
    };
    AddBannerModal::DeleteCallback remove = [self](QString id) { return deleteThrough(self, std::move(id)); };
    // Copies of the session values let the builder run without reaching into the screen.
    const QString brandId = _brandId;
    const QString token = _token;
    ModalBuilder builder = [brandId, token, edited, save, remove]() -> QWidget * {
        return new AddBannerModal(brandId, token, edited, save, remove);
    };
    co_await showResponsiveModal(std::move(builder), this, 340);
}

// Posts the body and fetches the list again on success. The body is taken by value, so it lives in
// the coroutine's frame until the request is over. A refusal gives a toast and leaves the grid as
// it is.
QCoro::Task<> BannerManagementScreen::_saveBannerToDatabase(Json body)
{
    QPointer<BannerManagementScreen> self(this);
    try {
        const InventoryReply reply =
            co_await sendInventoryRequest("POST", ApiService::baseUrl() + QStringLiteral("/banners"), _token, body);
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการบันทึก")));
    } catch (const std::exception &error) {
        // The toast needs a living screen as its parent, hence the check; without one the failure
        // is dropped silently.
        if (self)
            AppToast::error(this, QStringLiteral("บันทึกล้มเหลว: ") + inventoryErrorMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    AppToast::success(this, QStringLiteral("บันทึกข้อมูลเรียบร้อย"));
    co_await fetchBannerData();
}

// Handles the bin on a card. A banner with a missing or empty id cannot be named to the back end,
// so the function returns before asking anything.
QCoro::Task<> BannerManagementScreen::_confirmDeleteBanner(Json banner)
{
    const Json &id = jsonMember(banner, "id");
    if (id.is_null() || jsonText(id).isEmpty())
        co_return;
    QPointer<BannerManagementScreen> self(this);
    const QString text = jsonText(id);
    const bool yes = co_await confirmBannerDelete(this);
    if (self && yes)
        co_await _deleteBanner(text);
}

// Sends the delete without asking; both callers ask first. The result is whether the back end
// accepted it, and the form uses that to decide if it closes. Since the list is fetched again
// before the result is returned, a waiting form closes only after that fetch has ended.
QCoro::Task<bool> BannerManagementScreen::_deleteBanner(QString id)
{
    QPointer<BannerManagementScreen> self(this);
    try {
        // The id is percent-encoded so that special characters cannot break the query: "a&b" is
        // sent as "a%26b". The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
        const QString url = ApiService::baseUrl() + QStringLiteral("/banners?id=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(id));
        const InventoryReply reply = co_await sendInventoryRequest("DELETE", url, _token);
        if (!reply.accepted())
            throw InventoryError(reply.errorOr(QStringLiteral("เซิร์ฟเวอร์ปฏิเสธการลบข้อมูล")));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("ลบแบนเนอร์ไม่สำเร็จ: ") + inventoryErrorMessage(error));
        co_return false;
    }
    // The deletion has already succeeded here, so the answer is true even when there is no screen
    // left to show it.
    if (!self)
        co_return true;
    AppToast::success(this, QStringLiteral("ลบแบนเนอร์เรียบร้อย"));
    co_await fetchBannerData();
    co_return true;
}

// ---- form ----

AddBannerModal::AddBannerModal(QString brandId, QString token, std::optional<Json> initialBannerData,
                               SaveCallback onSave, DeleteCallback onDelete, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _token(std::move(token)), _initial(std::move(initialBannerData)),
      _onSave(std::move(onSave)), _onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("AddBannerModal"));
    // _initial decides between editing and adding for the life of the form: it sets the title, the
    // save button's text, whether there is a bin, and what counts as a change.
    if (_initial)
        _draft = BannerDraft::fromBanner(*_initial);
    else
        _draft.editedId.reset();
    pos::PosDialogBody *body = nullptr;
    QVBoxLayout *column = pos::posDialogFrame(this, QMargins(22, 20, 22, 18), 12, &body);
    column->addWidget(pos::posDialogHeader(StoreIcons::collections,
                                           _initial ? QStringLiteral("แก้ไขแบนเนอร์") : QStringLiteral("เพิ่มแบนเนอร์ใหม่"),
                                           QStringLiteral("สัดส่วน 2:1 สำหรับแสดงผลหน้าร้าน")));

    auto *area = new QPushButton;
    area->setObjectName(QStringLiteral("BannerPicture"));
    area->setFixedSize(kPictureWidth, kPictureWidth / 2);
    area->setCursor(Qt::PointingHandCursor);
    // The height of 146 is the 148 of the fixed size less a 1 px border above and below. It is
    // written as a number, so it does not follow kPictureWidth.
    area->setStyleSheet(QStringLiteral("QPushButton#BannerPicture{border:1px dashed %1;border-radius:12px;background:%2;"
                                       "padding:0;min-height:146px;max-height:146px;}")
                            .arg(AppColors::border.name(), AppColors::surfaceMuted.name()));
    connect(area, &QPushButton::clicked, this, [this] { _pickAndUploadBanner(); });
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(1, 1, 1, 1);
    _picture = new QStackedWidget;
    // The whole area is one button; the stack inside lets the mouse through so that a click
    // anywhere on the picture starts the picker.
    _picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholder = new QWidget;
    auto *placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(new IconLabel(StoreIcons::addPhoto, 34, AppColors::textMuted), 0, Qt::AlignCenter);
    placeholderLayout->addWidget(textLabel(QStringLiteral("แตะเพื่อเลือกรูปภาพ (2:1)"), 13, QFont::Normal,
                                           AppColors::textSecondary),
                                 0, Qt::AlignCenter);
    placeholderLayout->addStretch(1);
    // The placeholder must stay the first page, because refresh() falls back to index 0. The view
    // of a stored picture is added later, when it is first needed.
    _picture->addWidget(placeholder);
    _pickedView = new QLabel;
    _pickedView->setObjectName(QStringLiteral("BannerPickedView"));
    _pickedView->setAlignment(Qt::AlignCenter);
    _picture->addWidget(_pickedView);
    areaLayout->addWidget(_picture);
    _changeTag = new QLabel(QString(QChar(StoreIcons::photoCamera)) + QStringLiteral(" เปลี่ยนรูป"), area);
    const QString shade = AppColors::withAlpha(AppColors::textPrimary, 0.6).name(QColor::HexArgb);
    _changeTag->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;padding:3px 8px;"
                                             "font-size:11px;")
                                  .arg(shade));
    // The tag is outside the layout, so it has to take its final size before its distance from the
    // lower right corner is worked out. Placing it once is enough, as the area has a fixed size.
    _changeTag->adjustSize();
    _changeTag->move(area->width() - _changeTag->width() - 8, area->height() - _changeTag->height() - 8);
    _veil = new QLabel(QStringLiteral("กำลังอัปโหลด..."), area);
    _veil->setObjectName(QStringLiteral("BannerUploadVeil"));
    static_cast<QLabel *>(_veil)->setAlignment(Qt::AlignCenter);
    _veil->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:12px;font-weight:600;").arg(shade));
    _veil->setGeometry(area->rect());
    column->addWidget(area, 0, Qt::AlignCenter);

    auto *visibilityRow = new QHBoxLayout;
    _visibilityLabel = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    visibilityRow->addWidget(_visibilityLabel, 1);
    _visibility = new QCheckBox;
    _visibility->setObjectName(QStringLiteral("BannerVisible"));
    // Set before the signal is connected. Otherwise the change could call refresh() now, which
    // uses the save button that is created further down.
    _visibility->setChecked(_draft.active);
    connect(_visibility, &QCheckBox::toggled, this, [this](bool on) {
        _draft.active = on;
        refresh();
    });
    visibilityRow->addWidget(_visibility);
    column->addLayout(visibilityRow);

    auto *buttons = new QHBoxLayout;
    if (_initial) {
        QPushButton *bin = pos::posButton(QString(QChar(StoreIcons::deleteOutline)), pos::PosButtonKind::Danger, 44);
        bin->setObjectName(QStringLiteral("BannerFormDelete"));
        takesNoKeyboard(bin);
        bin->setFixedWidth(44);
        // setStyleSheet replaces the whole sheet, so the existing one is read and the icon font
        // added to it; without that the danger colours would be lost.
        bin->setStyleSheet(bin->styleSheet() + QStringLiteral("QPushButton{font-family:'Material Icons';font-size:20px;}"));
        connect(bin, &QPushButton::clicked, this, [this] { _confirmDelete(); });
        buttons->addWidget(bin);
    }
    QPushButton *cancel = pos::posButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline, 44);
    cancel->setObjectName(QStringLiteral("BannerFormCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { _requestClose(); });
    buttons->addWidget(cancel, 1);
    _saveButton = pos::posButton(_initial ? QStringLiteral("บันทึก") : QStringLiteral("เพิ่มแบนเนอร์"), pos::PosButtonKind::Dark, 44);
    _saveButton->setObjectName(QStringLiteral("BannerFormSave"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(_saveButton, 1);
    column->addLayout(buttons);
    body->setOnEnter([this] { save(); });
    refresh();
    _saveButton->setFocus();
}

// Draws the form from _draft, _picked and _uploading, and has to be called after each change to
// them. A freshly picked picture wins over the stored one, and the placeholder appears when there
// is neither.
void AddBannerModal::refresh()
{
    const bool on = _draft.active;
    _visibilityLabel->setText(QString(QChar(on ? StoreIcons::visibility : StoreIcons::visibilityOff)) +
                              (on ? QStringLiteral("  แสดงผลหน้าร้าน") : QStringLiteral("  ซ่อนจากหน้าร้าน")));
    _visibilityLabel->setStyleSheet(QStringLiteral("font-family:'Kanit','Material Icons';"));
    if (_picked) {
        QPixmap picture;
        picture.loadFromData(*_picked);
        // Scales until the picture covers 294 by 146 and lets the label cut off the rest. A 1000
        // by 500 picture becomes 294 by 147, one row too tall, which leaves no empty edge.
        _pickedView->setPixmap(picture.scaled(kPictureWidth - 2, kPictureWidth / 2 - 2, Qt::KeepAspectRatioByExpanding,
                                              Qt::SmoothTransformation));
        _picture->setCurrentWidget(_pickedView);
    } else if (_draft.imageName && !_draft.imageName->isEmpty()) {
        // Built at the first need and then reused, so flipping the switch does not load the same
        // picture again.
        if (!_storedView) {
            _storedView = pictureOf(bannerImageUrl(Json(_draft.imageName->toStdString()),
                                                   BannerManagementScreen::imageBase()),
                                    28);
            _picture->addWidget(_storedView);
        }
        _picture->setCurrentWidget(_storedView);
    } else {
        _picture->setCurrentIndex(0);
    }
    const bool shown = _picked || (_draft.imageName && !_draft.imageName->isEmpty());
    _changeTag->setVisible(shown && !_uploading);
    // Order matters: the veil is raised after the tag, so it covers everything in the area during
    // an upload.
    _changeTag->raise();
    _veil->setVisible(_uploading);
    _veil->raise();
    // Saving waits for the picture: the name it would send is only known once the upload has ended.
    _saveButton->setEnabled(!_uploading);
}

// Tells whether closing would lose something. A new form starts with the switch on, so only a
// picked picture or a switch turned off counts. For an edited banner, the switch and the picture
// name are compared with the stored ones; turning the switch off and on again is no change.
bool AddBannerModal::_hasUnsavedChanges() const
{
    if (_picked)
        return true;
    if (!_initial)
        return !_draft.active;
    const BannerDraft stored = BannerDraft::fromBanner(*_initial);
    return _draft.active != stored.active || _draft.imageName != stored.imageName;
}

// Picks a file, has it cropped to 2:1 and hands the result to _uploadBanner. Cancelling either
// step leaves the form as it was. The form is checked after each wait, as it can close while the
// picker or cropper is open.
QCoro::Task<> AddBannerModal::_pickAndUploadBanner()
{
    if (_uploading)
        co_return;
    QPointer<AddBannerModal> self(this);
    const std::optional<PickedImage> picked = co_await pickImage();
    if (!self || !picked)
        co_return;
    const std::optional<ProcessedImage> image = co_await ImageCropperHelper::cropAndProcessImage(
        this, picked->path, QStringLiteral("ปรับแต่งขนาดแบนเนอร์ (2:1)"), 2.0,
        QStringLiteral("จัดตำแหน่งภาพแบนเนอร์ให้อยู่ในกรอบ 2:1"));
    if (!self || !image)
        co_return;
    co_await _uploadBanner(image->bytes, image->fileName);
}

// Uploads the picture and stores the name the server returns in the draft. It tests _uploading
// again although the caller did so, because the waits in between would let a second pick get this
// far.
QCoro::Task<> AddBannerModal::_uploadBanner(QByteArray bytes, QString fileName)
{
    if (_uploading)
        co_return;
    QPointer<AddBannerModal> self(this);
    _uploading = true;
    // The preview appears before the upload has finished, using the local bytes. refresh() then
    // also shows the veil and blocks saving.
    _picked = bytes;
    refresh();
    try {
        MultipartForm form;
        form.addField(QStringLiteral("folder"), _brandId);
        form.addFile(QStringLiteral("file"), fileName, bytes, QByteArrayLiteral("image/jpeg"));
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(ApiService::upload());
        request.headers = {{QByteArrayLiteral("Content-Type"), form.contentType()},
                           {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + _token.toUtf8()}};
        request.body = form.body();
        request.timeout = std::chrono::seconds(60);
        const HttpResponse response = co_await sendHttpRequest(std::move(request));
        if (response.statusCode != 200)
            throw InventoryError(QStringLiteral("เซิร์ฟเวอร์ตอบกลับด้วยรหัส %1").arg(response.statusCode));
        const std::optional<Json> reply = response.json();
        // The request can outlast the form, so nothing of the form is touched without this check,
        // in the handler below as well. The error is still written to the log when the form is
        // gone.
        if (self) {
            _draft.imageName = uploadedImageName(reply.value_or(Json::object()));
            AppToast::success(this, QStringLiteral("อัปโหลดรูปแบนเนอร์สำเร็จ!"));
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Upload banner error:" << error.what();
        if (self) {
            // The picture that failed is not what a save would send: the preview goes back to it.
            _picked.reset();
            AppToast::error(this, QStringLiteral("เกิดข้อผิดพลาด: ") +
                                      inventoryErrorMessage(error).remove(QStringLiteral("Exception: ")));
        }
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, since the handler does not return. Leaving the flag
    // set would block saving and closing for good.
    _uploading = false;
    refresh();
}

// Hands the draft to the screen and closes the form; true means that it did so. It does not wait
// for the back end. It returns false during an upload, after an earlier save, or when there is no
// picture.
bool AddBannerModal::save()
{
    if (_uploading || _saved)
        return false;
    if (!_draft.imageName && !_picked) {
        AppToast::warning(this, QStringLiteral("กรุณาเลือกรูปภาพแบนเนอร์ก่อนบันทึกครับนาย!"));
        return false;
    }
    BannerDraft draft = _draft;
    draft.editedId.reset(); // the screen adds the edited banner's id
    // Set before the callback and not reset, so a double click or a second Enter while the form is
    // closing cannot send the banner twice.
    _saved = true;
    if (_onSave)
        _onSave(draft.body());
    ResponsiveModal::pop(this, true);
    return true;
}

// Used by the cancel button and Escape. During an upload the request is ignored and the form stays
// until the upload has ended. With nothing changed it closes without a question.
QCoro::Task<> AddBannerModal::_requestClose()
{
    if (_uploading)
        co_return;
    if (!_hasUnsavedChanges()) {
        ResponsiveModal::pop(this);
        co_return;
    }
    QPointer<AddBannerModal> self(this);
    const bool discard = co_await confirmDialog(this, ShellIcons::warningAmber, QStringLiteral("ละทิ้งการแก้ไข?"),
                                                QString(), QStringLiteral("ข้อมูลที่คุณกรอกไว้จะไม่ถูกบันทึก"),
                                                QStringLiteral("แก้ไขต่อ"), QStringLiteral("ละทิ้ง"), false);
    if (self && discard)
        ResponsiveModal::pop(this);
}

// Asks, then deletes through the screen and waits for the answer. It does nothing in a form for a
// new banner, or when the stored banner has no usable id.
QCoro::Task<> AddBannerModal::_confirmDelete()
{
    if (!_initial)
        co_return;
    const Json &id = jsonMember(*_initial, "id");
    if (id.is_null() || jsonText(id).isEmpty())
        co_return;
    QPointer<AddBannerModal> self(this);
    // The id is copied as text before the waits, because the reference above may point into
    // _initial, which goes away with the form.
    const QString text = jsonText(id);
    const bool yes = co_await confirmBannerDelete(this);
    // The form is tested before _onDelete is read, since the callback is a member of it. A second
    // test follows after the delete, which is another wait.
    if (!self || !yes || !_onDelete)
        co_return;
    // A refused delete keeps the form open; the screen has said why.
    const bool deleted = co_await _onDelete(text);
    if (self && deleted)
        ResponsiveModal::pop(this, true);
}

void AddBannerModal::keyPressEvent(QKeyEvent *event)
{
    // The back action asks before dropping a picked picture or a changed switch.
    if (event->key() == Qt::Key_Escape) {
        // The task runs on by itself, as an event handler cannot wait for it. The event is
        // accepted so that Escape is not also handled by a parent; other keys go to the base
        // class.
        _requestClose();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app::store
