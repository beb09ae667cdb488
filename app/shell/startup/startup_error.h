#pragma once

#include <QString>
#include <QWidget>

namespace app {

// The start-up could not read the session: the brand-green page with the error's text. No retry.
class StartupError : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("เปิด POS Plattera ไม่สำเร็จ");

    explicit StartupError(const QString &message, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace app
