#pragma once

#include "app/kit/toast_card.h"

#include <QPointer>
#include <QTimer>

namespace app::pos {

// The sales screen's notice: the shared toast's card, 64 below the top, for 2200 ms. One at a time, the
// newest wins; a tap hides it.
class PosTopNotice : public ToastCard {
    Q_OBJECT
public:
    static constexpr int kTopGap = 64;
    using ToastCard::ToastCard;
    void placeIn(const QRect &area) override;
};

class PosNotices : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 2200;

    // `screen`: the overlay around it shows the notice; nothing shows once it is gone or hidden.
    explicit PosNotices(QWidget *screen);
    ~PosNotices() override;

    void show(const QColor &colour, char16_t icon, const QString &message);
    // Green with a check, or red with an error mark; a given icon wins.
    void toast(const QString &message, bool isSuccess = true, char16_t icon = 0);
    void hide();

    PosTopNotice *current() const { return _entry; }

private:
    QPointer<QWidget> _screen;
    QPointer<PosTopNotice> _entry;
    QTimer _timer;
};

} // namespace app::pos
