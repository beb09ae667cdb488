// The navigation drawer, the profile, account settings and privacy screens, and the crop dialogs
// (in the subfolder "shell/").
#include "tools/screenshots/shots.h"

#include "app/kit/crop/app_crop_dialog.h"
#include "app/kit/crop/avatar_crop_dialog.h"
#include "app/kit/navigator.h"
#include "app/plattera_app.h"
#include "app/shell/drawer/app_sidebar.h"
#include "app/shell/drawer/sidebar_state.h"
#include "app/shell/pending_screen.h"
#include "app/shell/profile/account_settings_screen.h"
#include "app/shell/profile/privacy_security_screen.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QPainter>

namespace {

using shots::Shot;
using shots::kDemoStore;

// The owner works in the demo store alone. The cashier works there too but also has a store of
// their own and an invitation to a third, which gives the account page its fuller form.
Json sampleProfile(bool cashier)
{
    Json profile{{"full_name", cashier ? "สมหญิง ขายเก่ง" : "สมชาย ใจดี"},
                 {"email", cashier ? "cashier@plattera.test" : "owner@plattera.test"},
                 {"phone", cashier ? "0898765432" : "0812345678"},
                 {"role", cashier ? "cashier" : "owner"},
                 {"brand_id", kDemoStore.toStdString()},
                 {"current_brand", {{"id", kDemoStore.toStdString()}, {"name", "บ้านสวนคาเฟ่"}}}};
    if (cashier) {
        // The same id stands here and inside own_brand, so the two must be changed together. It
        // differs from brand_id, which remains the store the cashier is working in.
        profile["own_brand_id"] = "6a1c2f0e-5b7d-4e3a-9c1f-2d8e4b6a0c11";
        profile["own_brand"] = Json{{"id", "6a1c2f0e-5b7d-4e3a-9c1f-2d8e4b6a0c11"}, {"name", "ร้านขนมสมหญิง"}};
        profile["invited_brand"] = Json{{"id", "8e2d4a6c"}, {"name", "ครัวคุณยาย"}};
        profile["invited_role"] = "cashier";
    }
    return profile;
}

// A picture to crop: a plate on a wooden table.
QByteArray samplePicture(int width, int height)
{
    // A new QImage has undefined contents, so the gradient below has to fill the entire area
    // before anything else is drawn.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, width, height);
    wood.setColorAt(0, QColor(0xB0, 0x7A, 0x4A));
    wood.setColorAt(1, QColor(0x7A, 0x4E, 0x2A));
    painter.fillRect(image.rect(), wood);
    painter.setBrush(QColor(0xF8, 0xF4, 0xEC));
    painter.setPen(Qt::NoPen);
    // Sizes follow the height, so the plate stays round in any format. At 1600 x 900 its centre is
    // (800, 450) and its radius 342. A picture narrower than 0.76 of its height would cut the
    // plate off at the sides.
    painter.drawEllipse(QPointF(width / 2.0, height / 2.0), height * 0.38, height * 0.38);
    painter.setBrush(QColor(0x5F, 0xA8, 0x3C));
    painter.drawEllipse(QPointF(width / 2.0 - height * 0.08, height / 2.0), height * 0.14, height * 0.12);
    painter.setBrush(QColor(0xE0, 0x6A, 0x2C));
    painter.drawEllipse(QPointF(width / 2.0 + height * 0.1, height / 2.0 + height * 0.05), height * 0.12, height * 0.1);
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The crop dialogs are given an encoded file, as if the user had picked one, so the pixels are
    // written as PNG into the byte array behind the buffer.
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills the drawer from the sample profile, so neither drawer shot has to sign in.
void openDrawer(QWidget *window, bool cashier)
{
    // An unchecked cast: the window must come from appWith() or appAt(), which create a
    // PlatteraApp. Any other root would be undefined behaviour.
    auto *root = static_cast<app::PlatteraApp *>(window);
    app::AppSidebar *drawer = app::AppSidebar::openDrawer(root->navigator()->currentPage(), QStringLiteral("pos"));
    app::SidebarState *state = drawer->state();
    // The profile is const, so reading a key does not add it. The three keys read below must
    // therefore exist in sampleProfile() as strings.
    const Json profile = sampleProfile(cashier);
    state->displayName = QString::fromStdString(profile["full_name"].get<std::string>());
    state->email = QString::fromStdString(profile["email"].get<std::string>());
    state->role = QString::fromStdString(profile["role"].get<std::string>());
    // Follows the profile: only the cashier variant has an invited brand.
    state->hasInvitation = cashier;
    state->marketplaceEnabled = true;
    // Emitted once, after the last field is set, so listeners do not redraw from a half-filled
    // state.
    emit state->changed();
}

// Supplies what the shots of this file share, the size and the folder, and moves the two functions
// on into the Shot.
Shot shot(const QString &name, std::function<QWidget *()> build, std::function<void(QWidget *)> after = {},
          int settleMs = 600)
{
    return Shot{name, QSize(1280, 720), std::move(build), std::move(after), settleMs, QStringLiteral("shell")};
}

// The background of both drawer shots. Its route corresponds to the "pos" entry that openDrawer()
// names as the current one.
QWidget *pendingPos()
{
    return shots::appWith([] { return new app::PendingScreen(QStringLiteral("/pos")); });
}

const shots::ShotRegistrar shellShots([] {
    QList<Shot> list;
    list << shot(QStringLiteral("drawer_owner"), pendingPos, [](QWidget *w) { openDrawer(w, false); });
    list << shot(QStringLiteral("drawer_cashier"), pendingPos, [](QWidget *w) { openDrawer(w, true); });
    // Opened by route as a signed-in user, so the page gets its data from the back end. It has no
    // after step and so settles once, for 1500 ms instead of the usual 600.
    list << shot(QStringLiteral("profile"), [] {
        shots::signInDemoOwner();
        return shots::appAt(QStringLiteral("/profile"));
    }, {}, 1500);
    // The profile is handed to the screen directly, in its cashier form, so this shot does not
    // sign in.
    list << shot(QStringLiteral("account_settings_cashier"), [] {
        return shots::appWith([] { return new app::AccountSettingsScreen(std::make_shared<Json>(sampleProfile(true))); });
    });
    list << shot(QStringLiteral("privacy_security"), [] {
        return shots::appWith([] { return new app::PrivacySecurityScreen(sampleProfile(false)); });
    });
    // The picture is 16:9 and the frame 2:1, so they differ on purpose: the widest crop is 1600 x
    // 800, which leaves 100 rows to move the frame over.
    list << shot(QStringLiteral("crop_banner"), [] { return shots::appWith([] { return new QWidget; }); },
                 [](QWidget *w) {
                     app::showAppCropDialog(w, samplePicture(1600, 900), QStringLiteral("ปรับแต่งขนาดแบนเนอร์ (2:1)"),
                                            QStringLiteral("จัดตำแหน่งภาพแบนเนอร์ให้อยู่ในกรอบ 2:1"), 2.0);
                 });
    // A square picture for the avatar, with the plate in the middle at the same radius of 342 as
    // in the banner, since both are 900 high.
    list << shot(QStringLiteral("crop_avatar"), [] { return shots::appWith([] { return new QWidget; }); },
                 [](QWidget *w) { app::showAvatarCropDialog(w, samplePicture(900, 900)); });
    return list;
});

} // namespace
