#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class QPushButton;
class QVariantAnimation;

namespace app::themes {

// The dark thumb of the phone/tablet switch: it lies under the chosen half and slides to the other over
// 360 ms with an ease-out-back curve, while the halves' labels change colour over 180 ms (white on the
// thumb, grey beside it). It follows the switch's size by itself.
class DeviceSwitchThumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 360;
    static constexpr int kLabelMs = 180;

    DeviceSwitchThumb(QPushButton *first, QPushButton *second, QWidget *track);

    // 0 the first half, 1 the second.
    void select(int index, bool animate);
    int selected() const { return _selected; }
    QPropertyAnimation *slide() const { return _slide; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect slot(int index) const;
    void paintLabels(double towardsSelected);

    QPointer<QPushButton> _halves[2];
    QPropertyAnimation *_slide;
    QVariantAnimation *_labels;
    int _selected = -1;
};

// One dot per picture, the current one wide and dark; when the current picture changes, the old dot
// narrows and the new one widens over 260 ms.
class PageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 260;
    static constexpr int kDot = 7;
    static constexpr int kWide = 22;
    static constexpr int kGap = 6;

    explicit PageDots(QWidget *parent = nullptr);
    void setPages(int count, int current, bool animate);
    int current() const { return _current; }
    // The dot's drawn width now, for tests and the screen shot.
    double dotWidth(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *_change;
    int _count = 0;
    int _current = 0;
    int _previous = -1;
    double _progress = 1;
};

} // namespace app::themes
