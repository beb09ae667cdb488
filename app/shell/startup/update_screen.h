#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

namespace app {

// A newer version is out: compulsory (no way past it) or optional (with "ไว้ทีหลัง").
class UpdateScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kForcedTitle = QStringLiteral("จำเป็นต้องอัปเดตแอป");
    static inline const QString kOptionalTitle = QStringLiteral("มีแอปเวอร์ชันใหม่");
    static inline const QString kUpdateNow = QStringLiteral("อัปเดตทันที");
    static inline const QString kLater = QStringLiteral("ไว้ทีหลัง");

    // `later` is ignored for a forced update.
    UpdateScreen(bool forced, const QString &version, const QString &updateUrl, std::function<void()> later,
                 QWidget *parent = nullptr);

    static QString text(const QString &version);

    // Opens the download address when the URL launcher can; the screen stays either way.
    static QCoro::Task<> openDownload(QString updateUrl);
};

} // namespace app
