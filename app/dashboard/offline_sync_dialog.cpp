/*
 * Shows the offline-sales prompt and runs the upload started from it. syncNow() locks the buttons
 * and hands two callbacks to runUpload, which awaits DashboardState::handleSyncNow. Progress comes
 * back as a fraction for the badge, and the result either closes the prompt or frees the buttons.
 * _dialogSyncing decides what the buttons and the badge show, while _running tells an upload of
 * this prompt from one that was already under way. refresh() copies these fields and the pending
 * count into the widgets.
 */
#include "app/dashboard/offline_sync_dialog.h"

#include "app/dashboard/dashboard_icons.h"
#include "app/dashboard/dashboard_rules.h"
#include "app/dashboard/dashboard_state.h"
#include "app/kit/app_toast.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"

#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

using theme::AppColors;

namespace {

// The round badge: a cloud with a red "!" while waiting, the upload's progress while it runs.
class SyncBadge : public QWidget {
public:
    // The badge keeps no state of its own: it reads the dialog at each paint, so the dialog has to
    // call update() after a change.
    explicit SyncBadge(const OfflineSyncDialog *dialog) : _dialog(dialog) { setFixedSize(84, 84); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::withAlpha(AppColors::warning, 0.12));
        painter.drawEllipse(disc);
        if (_dialog->isSyncing()) {
            // The ring is 64 px across. Its 6 px pen reaches 3 px further out, which still lies
            // inside the 76 px disc.
            const QRectF ring = disc.adjusted(6, 6, -6, -6);
            painter.setPen(QPen(AppColors::border, 6));
            painter.drawEllipse(ring);
            QPen arc(AppColors::warning, 6);
            arc.setCapStyle(Qt::RoundCap);
            painter.setPen(arc);
            // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. 90
            // * 16 therefore starts at the top and the negative span runs clockwise: progress 0.25
            // gives -1440, a quarter turn.
            painter.drawArc(ring, 90 * 16, -int(std::lround(_dialog->progress() * 360 * 16)));
            painter.setPen(AppColors::textPrimary);
            painter.setFont(theme::AppFonts::ui(16, QFont::Bold));
            painter.drawText(disc, Qt::AlignCenter, QString::number(std::lround(_dialog->progress() * 100)) + QLatin1Char('%'));
            return;
        }
        painter.setFont(theme::AppFonts::icon(38));
        painter.setPen(AppColors::warning);
        painter.drawText(disc, Qt::AlignCenter, QString(QChar(dashboardicons::cloudOff)));
        // disc.right() is 80 and disc.top() is 4, so the mark covers 56 to 78 across and 6 to 28
        // down, on the disc's upper right.
        const QRectF mark(disc.right() - 24, disc.top() + 2, 22, 22);
        painter.setPen(QPen(AppColors::surface, 2));
        painter.setBrush(AppColors::error);
        painter.drawEllipse(mark);
        painter.setPen(AppColors::textOnBrand);
        painter.setFont(theme::AppFonts::ui(13, QFont::Bold));
        painter.drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    }

private:
    const OfflineSyncDialog *_dialog;
};

// The arguments are taken by value, so the coroutine's copies live on if the prompt closes during
// the upload. Nobody awaits this task, so a failure is logged here and passed on as
// finished(false). The same happens when the state is already gone, because ok is set only after
// handleSyncNow returns.
QCoro::Task<> runUpload(QPointer<OfflineSyncDialog> dialog, QPointer<DashboardState> state,
                        std::function<void(int, int)> onProgress, std::function<void(bool)> finished)
{
    bool ok = false;
    try {
        if (state) {
            co_await state->handleSyncNow(std::move(onProgress));
            ok = true;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Dashboard] upload failed:" << error.what();
    }
    if (dialog)
        finished(ok);
}

} // namespace

OfflineSyncDialog::OfflineSyncDialog(DashboardState *state, QWidget *parent) : QWidget(parent), _state(state)
{
    setObjectName(QStringLiteral("OfflineSyncDialog"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OfflineSyncDialog { background: %1; }").arg(AppColors::surface.name()));
    // A prompt opened during a running upload starts with its buttons locked.
    _dialogSyncing = state && state->isSyncing;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(theme::AppMetrics::spaceM);
    _badge = new SyncBadge(this);
    layout->addWidget(_badge, 0, Qt::AlignHCenter);
    auto *title = textLabel(QStringLiteral("มีบิลรอซิงค์ข้อมูล"), 20, QFont::Bold, AppColors::textPrimary);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("OfflineSyncMessage"));
    _message->setFont(theme::AppFonts::ui(14));
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    _message->setTextFormat(Qt::RichText);
    layout->addWidget(_message);
    layout->addSpacing(4);
    _sync = new QPushButton;
    _sync->setObjectName(QStringLiteral("OfflineSyncNow"));
    _sync->setMinimumHeight(46);
    _sync->setDefault(true);
    connect(_sync, &QPushButton::clicked, this, &OfflineSyncDialog::syncNow);
    layout->addWidget(_sync);
    _skip = new QPushButton(QStringLiteral("ข้ามไปก่อน (ไว้ทำทีหลัง)"));
    _skip->setObjectName(QStringLiteral("OfflineSyncSkip"));
    _skip->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; min-height: 36px; }"
                                        "QPushButton:disabled { color: %2; }")
                             .arg(AppColors::textSecondary.name(), AppColors::border.name()));
    connect(_skip, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    layout->addWidget(_skip);
    // While this prompt's own upload runs, changed() still refreshes the count but leaves
    // _dialogSyncing to finished(). The state drops isSyncing before the result arrives here, so
    // following it would free the buttons too early.
    if (state)
        connect(state, &DashboardState::changed, this, [this] {
            // An upload that was already running when the prompt opened frees the buttons when it ends.
            if (!_running && _state)
                _dialogSyncing = _state->isSyncing;
            refresh();
        });
    setFocusProxy(_sync);
    refresh();
}

void OfflineSyncDialog::refresh()
{
    const int count = _state ? _state->pendingSyncCount : 0;
    _message->setText(QStringLiteral("<span style='color:%1'>มียอดขาย <b style='color:%2'>%3 รายการ </b>"
                                     "ที่บันทึกแบบออฟไลน์ไว้ กรุณากดซิงค์เพื่อให้ข้อมูลรวมในกราฟ</span>")
                          .arg(AppColors::textSecondary.name(), AppColors::warning.name(), QString::number(count)));
    _sync->setText(_dialogSyncing ? QStringLiteral("กำลังซิงค์...") : QStringLiteral("อัปเดตยอดขายเดี๋ยวนี้"));
    _sync->setEnabled(!_dialogSyncing);
    _skip->setEnabled(!_dialogSyncing);
    _badge->update();
}

void OfflineSyncDialog::syncNow()
{
    if (_dialogSyncing)
        return;
    // Both flags must be set before runUpload: the coroutine runs at once up to its first
    // suspension, and handleSyncNow emits changed() in that stretch.
    _dialogSyncing = true;
    _running = true;
    _syncProgress = 0;
    refresh();
    // The callbacks hold a guarded pointer instead of this, because the upload can outlast the
    // prompt.
    QPointer<OfflineSyncDialog> self(this);
    auto onProgress = [self](int done, int total) {
        if (!self)
            return;
        self->_syncProgress = dashboard::syncFraction(done, total);
        self->refresh();
    };
    auto finished = [self](bool ok) {
        if (!self)
            return;
        // From here on changed() may set _dialogSyncing from the state again.
        self->_running = false;
        if (ok) {
            ResponsiveModal::pop(self.data());
            return;
        }
        // The failure frees the buttons, so the upload can be tried again from the same prompt.
        AppToast::error(self.data(), dashboard::kSyncFailed);
        self->_dialogSyncing = false;
        self->refresh();
    };
    runUpload(self, _state, onProgress, finished);
}

void OfflineSyncDialog::keyPressEvent(QKeyEvent *event)
{
    // Default buttons are served by QDialog, so this widget handles both Enter keys itself. The
    // isEnabled() check keeps them quiet during an upload.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _sync->isEnabled()) {
        syncNow();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace app
