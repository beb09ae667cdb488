// The UI kit's pieces and the start-up and login screens (in the subfolder "startup/").
#include "tools/screenshots/shots.h"

#include "app/kit/app_toast.h"
#include "app/kit/bouncing_card.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/kelvaro_page_header.h"
#include "app/kit/premium_page_wrapper.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/shell/login/login_errors.h"
#include "app/shell/login/login_page.h"
#include "app/shell/login/login_page_state.h"
#include "app/main.h"
#include "app/kit/navigator.h"
#include "app/plattera_app.h"
#include "app/shell/help_support_screen.h"
#include "app/shell/startup/maintenance_screen.h"
#include "app/shell/startup/startup_error.h"
#include "app/shell/startup/startup_splash.h"
#include "app/shell/startup/update_screen.h"
#include "app/core/preferences_store.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/core/currency_helper.h"
#include "devserver/dev_server.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

namespace {

using shots::Shot;
using shots::appAt;
using shots::appWith;

using app::AuthStep;
using app::LoginPage;
using app::theme::AppColors;
namespace icons = app::theme::MaterialIcons;

// A menu card as the catalogue screens show them.
QWidget *productCard(const QString &name, double price, char16_t glyph, const QColor &tint)
{
    // The returned widget is the BouncingCard, which takes the filled inner card as its content.
    // Callers place that outer widget and never see the inner one.
    auto *card = new app::Card;
    card->setPadding(14);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(8);
    auto *picture = new app::IconLabel(glyph, 34, tint);
    // One tint dresses both parts of the picture: the glyph is drawn in the full colour and the
    // tile behind it in the same colour at 12 percent alpha. The 64 here matches the minimum size
    // below, which keeps the layout from squeezing the tile.
    picture->setTile(AppColors::withAlpha(tint, 0.12), 64, 18);
    picture->setMinimumSize(64, 64);
    layout->addWidget(picture, 0, Qt::AlignLeft);
    layout->addWidget(app::textLabel(name, 15, QFont::Medium, AppColors::textPrimary));
    layout->addWidget(app::textLabel(app::CurrencyHelper::format(price), 16, QFont::DemiBold, AppColors::brandDeep));
    // The tap handler is deliberately empty, because the card is only there to be pictured.
    return new app::BouncingCard(card, [] {}, AppColors::brand);
}

// Builds the sample menu content from fixed data: a summary header, eight product cards in a grid
// and a stretch below them. The widget comes back without a parent, and catalogueShell() hands it
// to the page shell.
QWidget *catalogueBody()
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The bill count and the total are fixed sample text, not sums over the cards below, so
    // changing the items leaves the header as it is. The total goes through the same
    // CurrencyHelper as the card prices, so both share one money format.
    auto *summary = new app::KelvaroPageHeader(icons::receiptLong, QStringLiteral("สรุปยอดขายวันนี้"),
                                               QStringLiteral("48 บิล • ยอดรวม ") + app::CurrencyHelper::format(18420.5));
    auto *add = new QPushButton(QStringLiteral("เพิ่มเมนู"));
    summary->setTrailing(add);
    layout->addWidget(summary);
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    // The names are narrow UTF-8 literals, which is why the loop converts them with
    // QString::fromUtf8. The prices mix whole and fractional amounts (55, 79.5, 39.25), so the
    // cards show how the currency format treats each kind.
    const struct {
        const char *name;
        double price;
        char16_t glyph;
        QColor tint;
    } items[] = {
        {"ชาไทยเย็น", 55, icons::restaurantMenu, AppColors::warning},
        {"กาแฟลาเต้", 65, icons::restaurantMenu, AppColors::brandDeep},
        {"ข้าวผัดกุ้ง", 89, icons::restaurantMenu, AppColors::error},
        {"ผัดไทย", 79.5, icons::restaurantMenu, AppColors::info},
        {"มัทฉะลาเต้", 75, icons::restaurantMenu, AppColors::emerald},
        {"ขนมปังปิ้ง", 39.25, icons::restaurantMenu, AppColors::indigo},
        {"น้ำมะพร้าว", 45, icons::restaurantMenu, AppColors::lineGreen},
        {"ต้มยำกุ้ง", 159, icons::restaurantMenu, AppColors::error},
    };
    int i = 0;
    for (const auto &item : items) {
        // Fills the grid row by row, four to a row: i / 4 is the row and i % 4 the column. Item 5
        // lands in row 1, column 1, and the eight items fill exactly two rows.
        grid->addWidget(productCard(QString::fromUtf8(item.name), item.price, item.glyph, item.tint), i / 4, i % 4);
        ++i;
    }
    layout->addLayout(grid);
    // Takes up the spare height, so the cards stay at the top instead of spreading over a tall
    // window.
    layout->addStretch();
    return body;
}

// The backdrop for the toast, page shell and modal shots. It is passed to appWith as a function
// rather than as a finished widget, and each call builds a fresh page, so no shot inherits a toast
// or dialog from another.
QWidget *catalogueShell()
{
    auto *shell = new app::ResponsivePageShell(QStringLiteral("จัดการเมนู"), icons::menu, catalogueBody());
    shell->setSubtitle(QStringLiteral("เพิ่ม แก้ไข และจัดหมวดหมู่สินค้าในร้าน"));
    shell->setTrailing(new app::IconTileButton(icons::search, AppColors::textPrimary, AppColors::surfaceMuted, 44));
    return shell;
}

// Both states hold the same rows and the same action button; only the flag given to setIsLoading
// differs. The "loading_compact" shot passes true and "page_wrapper_1280" passes false.
QWidget *stockPage(bool loading)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the first entry spells out std::pair. The list's element type is deduced from it as a
    // pair of C strings, and the bare braces after it are then converted to that type, so the
    // first entry must keep its explicit type.
    for (const auto &[name, amount] : {std::pair{"นมสด", "12.5 ลิตร"}, {"เมล็ดกาแฟ", "3.2 กก."}, {"น้ำตาลทราย", "8 กก."}}) {
        auto *row = new app::Card;
        auto *line = new QHBoxLayout(row);
        // The stretch factor of 1 gives the name all the spare width, which pushes the amount to
        // the right edge of the row.
        line->addWidget(app::textLabel(QString::fromUtf8(name), 15, QFont::Medium, AppColors::textPrimary), 1);
        line->addWidget(app::textLabel(QString::fromUtf8(amount), 15, QFont::DemiBold, AppColors::brandDeep));
        layout->addWidget(row);
    }
    layout->addStretch();
    auto *page = new app::PremiumPageWrapper(QStringLiteral("ภาพรวมคลังสินค้า"), QStringLiteral("DASHBOARD ANALYTICS"), body);
    page->setAction(new app::IconTileButton(icons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 42));
    page->setIsLoading(loading);
    return page;
}

// A small form as the cash and option dialogs are built.
QWidget *demoForm(bool withBackground)
{
    auto *form = new QWidget;
    // The dialog shot asks for the form's own background. The sheet shot does not, because there
    // openModal() sets the surface colour through the modal options instead.
    if (withBackground) {
        // A plain QWidget does not paint its palette's window colour by itself, so auto-fill has
        // to be on for the colour set below to show.
        form->setAutoFillBackground(true);
        QPalette p = form->palette();
        p.setColor(QPalette::Window, AppColors::surface);
        form->setPalette(p);
    }
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *icon = new app::IconLabel(icons::pointOfSale, 24, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 48, 16);
    head->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(app::textLabel(QStringLiteral("รับเงินสด"), 20, QFont::DemiBold, AppColors::textPrimary));
    texts->addWidget(app::textLabel(QStringLiteral("ยอดที่ต้องชำระ ") + app::CurrencyHelper::format(1234.5), 14, QFont::Normal,
                           AppColors::textSecondary));
    head->addLayout(texts, 1);
    layout->addLayout(head);
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("จำนวนเงินที่รับ"));
    // A placeholder shows only while the field is empty, so with this text set the picture shows
    // the amount and not the hint above.
    field->setText(QStringLiteral("1,500"));
    layout->addWidget(field);
    // The three amounts are separate constants that have to agree: 1,500 received less 1,234.50
    // due leaves 265.50 change. Nothing computes the change here, so alter them together.
    layout->addWidget(app::textLabel(QStringLiteral("เงินทอน ") + app::CurrencyHelper::format(265.5), 16, QFont::Medium,
                            AppColors::brandDeep));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
    // A dynamic property that a Qt style sheet can select on. It is set before the button is first
    // shown, so the style is worked out with the value already in place.
    cancel->setProperty("variant", QStringLiteral("secondary"));
    buttons->addWidget(cancel);
    // With stretch 1 against the cancel button's 0, the confirm button takes the rest of the row.
    buttons->addWidget(new QPushButton(QStringLiteral("ยืนยันการชำระเงิน")), 1);
    layout->addLayout(buttons);
    return form;
}

// Opens the demo form over `root` with a width argument of 520. The flag only changes the styling
// passed along, so callers pair it with a fitting window: 1280 wide for the dialog and 680 wide
// for the sheet.
void openModal(QWidget *root, bool sheet)
{
    app::ResponsiveModalOptions options;
    // Only the sheet case fills in options; the dialog keeps the defaults and relies on the form
    // painting its own background. The builder further down captures the flag by value, so it
    // stays valid even if it runs after this function has returned.
    if (sheet) {
        options.mobileBackgroundColor = AppColors::surface;
        options.mobileShape = app::SheetShape{28};
    }
    // Left running: the window goes with the process.
    app::showResponsiveModal([sheet] { return demoForm(!sheet); }, root, 520, options);
}

// Each entry gives a name, a window size, a builder and, where something must be opened first, an
// action that receives the built root widget. The builders are callables, so making the list
// creates no widgets. Settle time and folder are left at the defaults of Shot.
QList<Shot> kitShotList()
{
    return {
        {QStringLiteral("start"), {1280, 720}, [] { return appAt(QStringLiteral("/")); }},
        {QStringLiteral("loading_full"), {1280, 720}, [] { return new app::KelvaroLoading(true); }},
        {QStringLiteral("loading_full_small"), {900, 520},
         [] { return new app::KelvaroLoading(true, QStringLiteral("กำลังโหลดข้อมูลร้านค้า...")); }},
        {QStringLiteral("loading_compact"), {1280, 720}, [] { return appWith([] { return stockPage(true); }); }},
        {QStringLiteral("toast_success"), {1280, 720}, [] { return appWith(catalogueShell); },
         [](QWidget *root) { app::AppToast::success(root, QStringLiteral("บันทึกข้อมูลเมนูเรียบร้อย!")); }},
        {QStringLiteral("toast_error"), {1280, 720}, [] { return appWith(catalogueShell); },
         [](QWidget *root) {
             // The two adjacent literals join into one message at compile time. It is much longer
             // than the success text, so this shot also shows how a toast copes with long content.
             app::AppToast::error(root, QStringLiteral("บันทึกไม่สำเร็จ: ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้ "
                                                       "กรุณาตรวจสอบอินเทอร์เน็ตแล้วลองใหม่อีกครั้ง"));
         }},
        {QStringLiteral("page_shell_1280"), {1280, 720}, [] { return appWith(catalogueShell); }},
        {QStringLiteral("page_shell_800"), {800, 720}, [] { return appWith(catalogueShell); }},
        {QStringLiteral("page_wrapper_1280"), {1280, 720}, [] { return appWith([] { return stockPage(false); }); }},
        {QStringLiteral("modal_dialog"), {1280, 720}, [] { return appWith(catalogueShell); },
         [](QWidget *root) { openModal(root, false); }},
        {QStringLiteral("modal_sheet"), {680, 820}, [] { return appWith(catalogueShell); },
         [](QWidget *root) { openModal(root, true); }},
        {QStringLiteral("help_support"), {1280, 800}, [] { return appWith([] { return new app::HelpSupportScreen; }); }},
        {QStringLiteral("help_support_narrow"), {560, 1100},
         [] { return appWith([] { return new app::HelpSupportScreen; }); },
         [](QWidget *root) {
             // The first question opened.
             if (auto *question = root->findChild<QWidget *>(QStringLiteral("HelpSupportFaqQuestion")))
                 shots::tap(question);
         }},
    };
}

// Fills in what the start-up shots share: the "startup" folder and an empty action after building.
// Any preparation therefore has to happen inside `build`. The settle time is 500 unless a caller
// overrides it, as "start" does with 1500 and "login-error" with 1200.
Shot startupShot(const QString &name, QSize size, std::function<QWidget *()> build, int settleMs = 500)
{
    // The values follow the field order of Shot, so the empty braces hold the place of the action.
    // The folder also tells this list's "start" apart from the entry of the same name in
    // kitShotList().
    return Shot{name, size, std::move(build), {}, settleMs, QStringLiteral("startup")};
}

// A login page at `step`, prepared by `prepare` before it is shown.
std::function<QWidget *()> loginAt(AuthStep step, std::function<void(app::LoginPageState &)> prepare = {})
{
    // Returns a builder instead of a page, so nothing is created until the shot is taken. Both
    // arguments are captured by copy because they are gone by the time the builder runs.
    return [step, prepare] {
        auto *page = new LoginPage(step);
        // Calling an empty std::function throws, so the steps that need no preparation, such as
        // the plain "login" shot, must skip the call.
        if (prepare)
            prepare(*page->state());
        return page;
    };
}

// Lists the start-up and login screens. The login ones differ in the AuthStep and in what the
// `prepare` callback writes into the page state, so one page class covers every step from sign-in
// to the shop profile.
QList<Shot> startupShots()
{
    const QSize window(1280, 720);
    return {
        startupShot(QStringLiteral("splash"), window, [] { return new app::StartupSplash; }),
        startupShot(QStringLiteral("start"), window,
                    [] {
                        // The app object is started before it is handed back, so its start-up is
                        // already under way when the shot begins to settle. It gets 1500 for that
                        // instead of the default 500.
                        auto *root = new app::PlatteraApp;
                        root->start();
                        return root;
                    },
                    1500),
        startupShot(QStringLiteral("login"), window, loginAt(AuthStep::login)),
        startupShot(QStringLiteral("login-error"), window,
                    loginAt(AuthStep::login,
                            [](app::LoginPageState &s) {
                                // Both fields must be filled before _submit is started, since the
                                // submit works from what the form holds. The longer settle time of
                                // 1200 leaves room for the outcome to appear.
                                s._emailController.setText(QStringLiteral("owner@plattera.test"));
                                s._passwordController.setText(QStringLiteral("wrong-password"));
                                s.start(&app::LoginPageState::_submit);
                            }),
                    1200),
        startupShot(QStringLiteral("login-small-window"), QSize(480, 800), loginAt(AuthStep::login)),
        startupShot(QStringLiteral("register"), window,
                    loginAt(AuthStep::register_,
                            [](app::LoginPageState &s) {
                                s._emailController.setText(QStringLiteral("owner@plattera.test"));
                            })),
        startupShot(QStringLiteral("register-already-registered"), window,
                    loginAt(AuthStep::register_,
                            [](app::LoginPageState &s) {
                                s._emailController.setText(QStringLiteral("owner@plattera.test"));
                                // The second argument marks this message apart from the notices in
                                // the check-email shots, which leave it at its default. The text
                                // is the shared constant, so the picture follows any change to the
                                // wording.
                                s._showMessage(app::kAlreadyRegisteredText, true);
                            })),
        startupShot(QStringLiteral("recovery"), window, loginAt(AuthStep::recovery)),
        startupShot(QStringLiteral("check-email-signup"), window,
                    loginAt(AuthStep::checkEmail,
                            [](app::LoginPageState &s) {
                                // Uses the same checkEmail step as the recovery shot below, but
                                // leaves _otpType at its initial value and enters no code.
                                s._emailController.setText(QStringLiteral("new.shop.owner@plattera.test"));
                                s._showMessage(QStringLiteral("ระบบได้ส่งรหัสยืนยัน 6 หลักไปที่อีเมลของคุณแล้ว"));
                            })),
        startupShot(QStringLiteral("check-email-recovery"), window,
                    loginAt(AuthStep::checkEmail,
                            [](app::LoginPageState &s) {
                                // The checkEmail step serves both sign-up and password recovery,
                                // and this value selects the recovery case.
                                s._otpType = QStringLiteral("recovery");
                                s._emailController.setText(QStringLiteral("owner@plattera.test"));
                                s._otpController.setText(QStringLiteral("123456"));
                                s._showMessage(
                                    QStringLiteral("ระบบได้ส่งรหัส OTP 6 หลักสำหรับตั้งรหัสใหม่ไปที่อีเมลแล้ว"));
                                // Comes last, after all the values have been assigned, so whatever
                                // refreshes in response sees the complete state.
                                s.changed();
                            })),
        startupShot(QStringLiteral("reset-password"), window, loginAt(AuthStep::resetPassword)),
        startupShot(QStringLiteral("owner-and-shop"), QSize(1280, 900),
                    loginAt(AuthStep::profile,
                            [](app::LoginPageState &s) {
                                // Fills only the owner's name and phone and leaves the rest of the
                                // step as it was built. This shot uses a 900 high window instead
                                // of the usual 720.
                                s._ownerNameController.setText(QStringLiteral("สมศรี มีร้าน"));
                                s._ownerPhoneController.setText(QStringLiteral("089-111-2222"));
                            })),
        startupShot(QStringLiteral("maintenance"), window, [] { return new app::MaintenanceScreen(QString()); }),
        startupShot(QStringLiteral("update-optional"), window,
                    [] {
                        // The first argument separates the two update shots: false here, true for
                        // the forced one. The optional screen also gets a callback that does
                        // nothing, where the forced one gets empty braces.
                        return new app::UpdateScreen(false, QStringLiteral("2.1.0"),
                                                     QStringLiteral("https://plattera.test"), [] {});
                    }),
        startupShot(QStringLiteral("update-forced"), window,
                    [] {
                        return new app::UpdateScreen(true, QStringLiteral("3.0.0"),
                                                     QStringLiteral("https://plattera.test"), {});
                    }),
        startupShot(QStringLiteral("startup-error"), window,
                    [] {
                        // The message is passed in directly, so the error screen can be pictured
                        // without making a real start-up fail.
                        return new app::StartupError(
                            QStringLiteral("keychain_error: the secure store could not be read"));
                    }),
    };
}

// Namespace-scope objects are constructed during program start-up, so linking this code in is
// enough to register the shots and no other code has to name them. The registrar receives the list
// function, not a finished list.
const ::shots::ShotRegistrar kitShots(kitShotList);
const ::shots::ShotRegistrar startupScreens(startupShots);

} // namespace
