#pragma once

#include "app/kit/header_card.h"

#include <QPointer>

#include <functional>

namespace app {

// A white header card: a dark square tile with the icon (a tap runs onIconTap; nothing when absent), the
// title over the subtitle on one line each, and the trailing element when given.
class KelvaroPageHeader : public HeaderCard {
    Q_OBJECT
public:
    KelvaroPageHeader(char16_t icon, const QString &title, const QString &subtitle,
                      std::function<void()> onIconTap = {}, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setTrailing(QWidget *trailing);
    void setOnIconTap(std::function<void()> onIconTap) { setOnTileTap(std::move(onIconTap)); }
    QWidget *trailing() const { return _trailing; }

private:
    QPointer<QWidget> _trailing;
};

} // namespace app
