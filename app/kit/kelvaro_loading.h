#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace app {

class KelvaroLoadingScene;
class KelvaroLoadingDots;

// The shared loader. Compact: a small light-green card holding the animated scene (the message is not
// shown). Full screen: the whole area in brand green with the scene, the product name, a tagline pill, the
// loading dots and the message near the bottom. One 2.8 s loop drives everything that moves.
class KelvaroLoading : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 2800;
    static constexpr int kSmallHeight = 560; // below this the full-screen form uses smaller sizes
    static inline const QString kTitle = QStringLiteral("POS Plattera");
    static inline const QString kTagline = QStringLiteral("ระบบจัดการร้านค้าอัจฉริยะ • POS Plattera");
    static inline const QString kDefaultMessage = QStringLiteral("กำลังเตรียมระบบ POS...");

    explicit KelvaroLoading(bool fullScreen = false, const QString &message = QString(), QWidget *parent = nullptr);

    bool fullScreen() const { return _fullScreen; }
    QString message() const { return _message; }
    bool usesSmallSizes() const { return _small; }
    double progress() const;

    // What the full-screen form shows at the bottom.
    static QString displayedMessage(const QString &message);
    // The character's eyes are shut while the loop is in these windows (two blinks a cycle).
    static bool eyesClosed(double progress);
    // Opacity (0.35..1) of dot `index` (0..2) at a loop position; each pulses once a cycle, 18 % apart.
    static double dotOpacity(int index, double progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildFullScreen();
    void applySizes();
    QRectF compactCard() const;

    bool _fullScreen;
    QString _message;
    bool _small = false;
    QVariantAnimation *_loop;
    KelvaroLoadingScene *_scene;
    KelvaroLoadingDots *_dots = nullptr;
    QLabel *_title = nullptr;
    QLabel *_tagline = nullptr;
    QLabel *_messageLabel = nullptr;
};

} // namespace app
