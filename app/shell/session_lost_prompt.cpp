#include "app/shell/session_lost_prompt.h"

#include "app/core/open_payment.h"
#include "app/data/sync_manager.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/app_colors.h"
#include "app/session/session_loss.h"
#include "app/shell/profile/account_page_parts.h"
#include "app/shell/shell_icons.h"
#include "app/shell/sign_out.h"

#include <QObject>

namespace app::SessionLostPrompt {

namespace {

const QString kLeftStoreTitle = QStringLiteral("บัญชีนี้ถูกนำออกจากร้านแล้ว");
const QString kLeftStoreMessage = QStringLiteral("เจ้าของร้านนำบัญชีนี้ออกจากพนักงานของร้านแล้ว");
const QString kKeptSales = QStringLiteral("ยอดขายที่บันทึกไว้ในเครื่องนี้ยังอยู่ครบ และจะส่งขึ้นระบบเมื่อเข้าสู่ระบบร้านเดิมอีกครั้ง");

bool onLoginPage()
{
    Navigator *navigator = Navigator::root();
    return navigator && navigator->currentRoute().name == QLatin1String("/login");
}

} // namespace

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(&SessionLoss::instance(), &SessionLoss::lost, &SessionLoss::instance(), [] { offerSignIn(); });
}

QCoro::Task<> offerSignIn()
{
    // One question at a time: a loss reported while it is asked, or the till's sign tapped, asks no second.
    static bool asking = false;
    if (asking)
        co_return;
    asking = true;
    struct Asked {
        ~Asked() { asking = false; }
    } asked;
    // Not over a payment being taken: it is stored first (kept with the other sales), then the prompt asks.
    if (!onLoginPage() && OpenPayment::any())
        co_await OpenPayment::allClosed();
    if (onLoginPage()) {
        SessionLoss::instance().reset();
        co_return;
    }
    const bool leftStore = SessionLoss::instance().reason() == SessionLoss::Reason::leftStore;
    ConfirmSpec question;
    question.icon = ShellIcons::lock;
    question.accent = theme::AppColors::error;
    question.title = leftStore ? kLeftStoreTitle : QStringLiteral("เซสชันหมดอายุ");
    question.subtitle = QStringLiteral("ส่งข้อมูลขึ้นระบบไม่ได้จนกว่าจะเข้าสู่ระบบใหม่");
    question.body = (leftStore ? kLeftStoreMessage : SessionLoss::kMessage) + QLatin1Char('\n') + kKeptSales;
    question.cancelText = QStringLiteral("ปิด");
    question.confirmText = QStringLiteral("เข้าสู่ระบบอีกครั้ง");
    const bool again = co_await confirmDialog(nullptr, question);
    SessionLoss::instance().reset();
    if (!again)
        co_return;
    co_await SignOut::clearLocalSession();
    // As a sign-out: the next sign-in starts the sync anew, and its first run sends what was kept.
    SyncManager::stopGlobalAutoSync();
    SignOut::showLoginPage();
}

QString signText()
{
    return SessionLoss::instance().reason() == SessionLoss::Reason::leftStore ? kLeftStoreTitle
                                                                            : QStringLiteral("เซสชันหมดอายุ");
}

} // namespace app::SessionLostPrompt
