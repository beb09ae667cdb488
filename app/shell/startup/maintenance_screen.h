#pragma once

#include <QString>
#include <QWidget>

namespace app {

// The back end is in maintenance: its message and a button that asks again. The screen goes away only
// when the status changes.
class MaintenanceScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("ปิดปรับปรุงระบบชั่วคราว");
    static inline const QString kRetry = QStringLiteral("ตรวจสอบอีกครั้ง");

    explicit MaintenanceScreen(const QString &message, QWidget *parent = nullptr);

    // The message, or the default text when it is empty.
    static QString shownMessage(const QString &message);
};

} // namespace app
