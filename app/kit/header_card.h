#pragma once

#include "app/kit/card.h"

#include <QPointer>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace app {

class ElidedLabel;
class IconTileButton;

// The white header card the page frames share: an icon tile whose tap runs an action, the title over the
// subtitle (one line each, cut with an ellipsis; no subtitle line when it is empty), then what is added at
// the end of the row. Child names start with `name`: <name>Icon, <name>Title, <name>Subtitle.
class HeaderCard : public Card {
    Q_OBJECT
public:
    HeaderCard(IconTileButton *tile, const QString &title, const QString &subtitle, const QString &name,
               QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setOnTileTap(std::function<void()> onTap) { _onTileTap = std::move(onTap); }
    // The tile becomes the page's lead control (makePageLead): back on a pushed page, else the drawer.
    void setPageLead(const QString &drawerKey);

    // Places `widget` at the end of the row, right after the tile, or under the title in place of the subtitle.
    void addAtEnd(QWidget *widget);
    void insertAfterTile(QWidget *widget);
    void setUnderTitle(QWidget *widget);

    IconTileButton *iconTile() const { return _tile; }
    ElidedLabel *titleLabel() const { return _title; }
    ElidedLabel *subtitleLabel() const { return _subtitle; }

private:
    void updateSubtitle();

    IconTileButton *_tile;
    ElidedLabel *_title;
    ElidedLabel *_subtitle;
    QPointer<QWidget> _underTitle;
    QHBoxLayout *_row;
    QVBoxLayout *_texts;
    std::function<void()> _onTileTap;
};

} // namespace app
