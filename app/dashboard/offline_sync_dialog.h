#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace app {

class DashboardState;

// The offline-sales prompt: how many sales wait on this terminal, and the upload with its progress.
// It closes itself after an upload that went through; a failed one leaves it open with a toast.
class OfflineSyncDialog : public QWidget {
    Q_OBJECT
public:
    explicit OfflineSyncDialog(DashboardState *state, QWidget *parent = nullptr);

    bool isSyncing() const { return _dialogSyncing; }
    double progress() const { return _syncProgress; }
    QPushButton *syncButton() const { return _sync; }
    QPushButton *skipButton() const { return _skip; }
    void syncNow();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    QPointer<DashboardState> _state;
    bool _dialogSyncing = false;
    bool _running = false; // an upload started from this prompt
    double _syncProgress = 0;
    QWidget *_badge;
    QLabel *_message;
    QPushButton *_sync;
    QPushButton *_skip;
};

} // namespace app
