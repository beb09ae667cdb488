#pragma once

#include <QWidget>

namespace app {

// The loader's animated picture, drawn in code: a cheerful till character that bobs, tilts and blinks, a
// phone beside it that sways, three yellow rays above the phone and a ground shadow that breathes.
// `progress` is the loop position, 0..1.
class KelvaroLoadingScene : public QWidget {
    Q_OBJECT
public:
    explicit KelvaroLoadingScene(QWidget *parent = nullptr);

    void setProgress(double progress);
    double progress() const { return _progress; }

    // The size the art is drawn for; the widget scales it to fit.
    static constexpr QSize kDesignSize{220, 170};

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _progress = 0;
};

// Three white dots pulsing one after another.
class KelvaroLoadingDots : public QWidget {
    Q_OBJECT
public:
    explicit KelvaroLoadingDots(QWidget *parent = nullptr);

    void setProgress(double progress);
    void setDotSize(int pixels);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _progress = 0;
    int _dot = 10;
};

} // namespace app
