#pragma once

#include "app/kit/centred_column_frame.h"

#include <QPointer>

#include <functional>

namespace app {

class HeaderCard;
class IconTileButton;

// The page layout of the catalogue-style screens: a header card (the icon on a light tile whose tap runs
// onIconTap, the title, the subtitle row or subtitle, the trailing element) above the child, which takes
// the rest of the height. 70 % of the window (at most 1440) on windows at least 1000 wide, else the full
// width less a small side margin.
class ResponsivePageShell : public CentredColumnFrame {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    static constexpr double kWideShare = 0.70;
    static constexpr int kMaxWidth = 1440;
    static constexpr int kNarrowMargin = 16;

    ResponsivePageShell(const QString &title, char16_t icon, QWidget *child, QWidget *parent = nullptr);

    static int contentWidth(int windowWidth);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Shown in place of the subtitle text.
    void setSubtitleRow(QWidget *row);
    void setTrailing(QWidget *trailing);
    void setOnIconTap(std::function<void()> onIconTap) { _onIconTap = std::move(onIconTap); }
    // The icon tile becomes the page's lead control: back on a pushed page, else the drawer at `drawerKey`.
    void setPageLead(const QString &drawerKey);

    QWidget *child() const { return _child; }
    HeaderCard *headerCard() const { return _header; }
    IconTileButton *iconTile() const;

protected:
    int columnWidth(int windowWidth) const override { return contentWidth(windowWidth); }

private:
    HeaderCard *_header;
    QPointer<QWidget> _trailing;
    QPointer<QWidget> _child;
    std::function<void()> _onIconTap;
};

} // namespace app
