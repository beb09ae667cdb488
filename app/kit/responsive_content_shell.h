#pragma once

#include "app/kit/centred_column_frame.h"

namespace app {

// Its child, top-centred in a box 70 % of the window's width on windows at least 1000 wide, else full width.
class ResponsiveContentShell : public CentredColumnFrame {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    static constexpr double kWideShare = 0.70;

    explicit ResponsiveContentShell(QWidget *child, QWidget *parent = nullptr);

    static int contentWidth(int windowWidth);

protected:
    int columnWidth(int windowWidth) const override { return contentWidth(windowWidth); }
};

} // namespace app
