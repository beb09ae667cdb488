#include "app/shell/startup/local_data_notice.h"

#include "app/data/database_recovery.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

QCoro::Task<> showLocalDataNotice(QWidget *context, QString notice)
{
    const auto build = [notice]() -> QWidget * {
        auto *dialog = new QWidget;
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
        QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { ResponsiveModal::pop(dialog, true); });
        column->addWidget(ok);
        ok->setFocus();
        return dialog;
    };
    // Only a tap on the button or a key closes it: a stray tap beside it must not hide what was lost.
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    co_await showResponsiveModal(build, context, 520, options);
}

QCoro::Task<> tellOfDamagedLocalData(QWidget *context)
{
    QPointer<QWidget> self(context);
    const QString notice = co_await checkLocalDataAtStart();
    if (notice.isEmpty() || !self)
        co_return;
    co_await showLocalDataNotice(self, notice);
}

} // namespace app
