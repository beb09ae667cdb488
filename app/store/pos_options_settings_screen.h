#pragma once

#include "app/store/pos_options_rules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace app::store {

// What the till shows and prints for one store, and this device's order alert. Each change is stored on
// the device at once and then the whole set goes to "/settings".
class PosOptionsSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoSoundOutput =
        QStringLiteral("เล่นเสียงไม่ได้ เครื่องนี้ไม่มีอุปกรณ์เสียง หรือยังไม่ได้ต่อลำโพง");
    static inline const QString kNoSpeechEngine =
        QStringLiteral("อ่านเสียงภาษาไทยไม่ได้ เครื่องนี้ไม่มีโปรแกรมอ่านออกเสียง (Text-to-Speech)");
    static inline const QString kSoundNotPlayable =
        QStringLiteral("เล่นเสียงนี้ไม่ได้ ไม่พบไฟล์เสียงหรือไฟล์เสียหาย ลองเลือกเสียงอื่น");
    // The longest a preview's pause button is shown (the built-in sounds last a few seconds).
    static constexpr int kPreviewLimitMs = 8000;

    explicit PosOptionsSettingsScreen(QString brandId, QWidget *parent = nullptr);

    const PosOptions &options() const { return _options; }
    const std::optional<QString> &previewingSound() const { return _previewing; }
    static inline const QString kNotRead = QStringLiteral(
        "โหลดการตั้งค่าของร้านไม่สำเร็จ จึงยังเปลี่ยนตัวเลือกในหน้านี้ไม่ได้ กรุณาตรวจสอบอินเทอร์เน็ตแล้วกด \"ลองอีกครั้ง\"");

    // The back end's values have been taken over (or the fetch has given up).
    bool isFetched() const { return _fetched; }
    // The store's settings have been read. Until then nothing changes and nothing is sent: every change
    // sends the whole set, and values this screen never read would go over the store's.
    bool isSettingsRead() const { return _read; }

    QCoro::Task<> _loadSettings();
    QCoro::Task<> _fetchRemoteSettings();
    QCoro::Task<> _syncAllSettingsToCloud();
    QCoro::Task<> _setSwitch(const QString &key, bool value);
    QCoro::Task<> _setShowProductImages(bool value);
    QCoro::Task<> _setShowProductNames(bool value);
    QCoro::Task<> _setTableQrMode(QString mode);
    QCoro::Task<> _setProductSize(QString size);
    QCoro::Task<> _setReceiptCopies(int count);
    QCoro::Task<> _saveVatSettings(std::optional<QString> mode, std::optional<double> rate);
    QCoro::Task<> _toggleVat(bool on);

    // Order alert.
    QCoro::Task<> _enableDeviceNotifications();
    QCoro::Task<> _showSoundSelectorDialog();
    QCoro::Task<> _selectBuiltinSound(QString asset);
    QCoro::Task<> _pickNotificationSound();
    QCoro::Task<> _clearNotificationSound();
    QCoro::Task<> _togglePreviewSound(std::optional<QString> sound);
    // The bell and the voice tests; a test that stays silent says why.
    QCoro::Task<> _testNotification();
    QCoro::Task<> _testVoice();
    // Stores a picked file as this store's alert sound (copied beside the others).
    bool _storeUploadedSound(const QString &sourcePath, const QByteArray &bytes, const QString &pickedName);

signals:
    void changed();

private:
    void render();
    // The line under the cards: loading, or the failed read with its retry; nothing once read.
    void showReadState();
    QWidget *buildOptionCard(char16_t icon, const QString &title, const QString &subtitle, bool value,
                             const QString &name, std::function<void(bool)> onChange);
    QWidget *buildChoiceCard(char16_t icon, const QString &title, const QString &subtitle,
                             const std::vector<std::pair<QString, QString>> &choices, const QString &current,
                             const QString &name, std::function<void(QString)> onChoose);
    QWidget *buildVatCard();
    QWidget *buildNotificationCard();

    QString _brandId;
    PosOptions _options;
    std::optional<QString> _previewing;
    int _previewRun = 0; // which preview the play button shows, so that an older one's end leaves it alone
    bool _fetched = false;
    bool _read = false;
    bool _fetching = false; // one read at a time, the retry's included
    QVBoxLayout *_cards;
    QWidget *_loadingLine;
    QWidget *_readFailure;
};

} // namespace app::store
