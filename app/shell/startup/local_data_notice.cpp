#include "app/shell/startup/local_data_notice.h"

#include "app/data/database_helper.h"
#include "app/data/database_recovery.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace app {

using theme::AppColors;

namespace {

// Escape closes it as its button does: either way the cashier has seen it. A dialog that goes with its
// window has not been seen.
class LocalDataNoticeDialog : public QWidget {
public:
    explicit LocalDataNoticeDialog(std::shared_ptr<bool> seen) : _seen(std::move(seen)) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            *_seen = true;
        QWidget::keyPressEvent(event);
    }

private:
    std::shared_ptr<bool> _seen;
};

} // namespace

QCoro::Task<bool> showLocalDataNotice(QWidget *context, QString notice)
{
    auto seen = std::make_shared<bool>(false);
    const auto build = [notice, seen]() -> QWidget * {
        auto *dialog = new LocalDataNoticeDialog(seen);
        dialog->setObjectName(QStringLiteral("LocalDataNotice"));
        setFormGround(dialog);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 22, 24, 20);
        column->setSpacing(12);
        column->addWidget(textLabel(QStringLiteral("ข้อมูลในเครื่องเสียหาย"), 18, QFont::Bold, AppColors::warning));
        QLabel *text = textLabel(notice, 14, QFont::Normal, AppColors::textPrimary);
        text->setObjectName(QStringLiteral("LocalDataNoticeText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text, 1);
        auto *ok = new QPushButton(QStringLiteral("รับทราบ"));
        ok->setObjectName(QStringLiteral("LocalDataNoticeOk"));
        ok->setMinimumHeight(46);
        ok->setDefault(true);
        ok->setAutoDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, seen] {
            *seen = true;
            ResponsiveModal::pop(dialog, true);
        });
        column->addWidget(ok);
        ok->setFocus();
        return dialog;
    };
    // Only a tap on the button or a key closes it: a stray tap beside it must not hide what was lost.
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    co_await showResponsiveModal(build, context, 520, options);
    co_return *seen;
}

QCoro::Task<> tellOfDamagedLocalData(QWidget *context)
{
    // Every first screen asks (the start-up's, maintenance, an update); one notice is up at a time.
    static bool telling = false;
    if (telling)
        co_return;
    telling = true;
    struct Done {
        ~Done() { telling = false; }
    } done;
    // Maintenance may replace the screen that asked during the check: the window it was on tells it then.
    QPointer<QWidget> asker(context);
    QPointer<QWidget> window(context->window());
    const QString notice = co_await checkLocalDataAtStart();
    QWidget *on = asker ? asker->window() : window.data();
    if (notice.isEmpty() || !on)
        co_return; // still on disk: the next screen tells it
    const bool seen = co_await showLocalDataNotice(on, notice);
    if (seen)
        forgetLocalDataNotice(DatabaseHelper::databaseDirectory(), notice);
}

} // namespace app
