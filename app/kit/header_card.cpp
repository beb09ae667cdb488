/*
 * Lays out the tile, then a stretching column with title and subtitle, and takes further widgets
 * into the row or the column. Changes to the subtitle or to the widget under the title end in
 * updateSubtitle(), which alone decides whether the subtitle shows. Positions in both layouts are
 * fixed numbers, so the order built in the constructor matters to the insert methods.
 */
#include "app/kit/header_card.h"

#include "app/kit/elided_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/page_navigation.h"
#include "app/kit/theme/app_metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace app {

using theme::AppMetrics;

HeaderCard::HeaderCard(IconTileButton *tile, const QString &title, const QString &subtitle, const QString &name,
                       QWidget *parent)
    : Card(parent), _tile(tile)
{
    setPadding(QMargins(AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceL, AppMetrics::spaceM));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _tile->setObjectName(name + QStringLiteral("Icon"));
    // Connected once; the action is read at each click, so it can be set or replaced later, and an
    // empty one does nothing.
    connect(_tile, &QAbstractButton::clicked, this, [this] {
        if (_onTileTap)
            _onTileTap();
    });
    _title = new ElidedLabel(title);
    _title->setObjectName(name + QStringLiteral("Title"));
    _title->setProperty("textRole", QStringLiteral("title"));
    _subtitle = new ElidedLabel(subtitle);
    _subtitle->setObjectName(name + QStringLiteral("Subtitle"));
    _subtitle->setProperty("textRole", QStringLiteral("subtitle"));

    _texts = new QVBoxLayout;
    _texts->setSpacing(0);
    // The two stretches centre the lines vertically. The column's indexes are 0 stretch, 1 title,
    // 2 subtitle, 3 stretch, and setUnderTitle() relies on them.
    _texts->addStretch();
    _texts->addWidget(_title);
    _texts->addWidget(_subtitle);
    _texts->addStretch();
    _row = new QHBoxLayout(this);
    _row->setSpacing(AppMetrics::spaceM);
    _row->addWidget(_tile, 0, Qt::AlignVCenter);
    _row->addLayout(_texts, 1);
    updateSubtitle();
}

void HeaderCard::setPageLead(const QString &drawerKey)
{
    // Drops the earlier action, which the click connection would otherwise still run beside the
    // lead control's own.
    _onTileTap = {};
    makePageLead(_tile, drawerKey);
}

void HeaderCard::setTitle(const QString &title)
{
    _title->setFullText(title);
}

void HeaderCard::setSubtitle(const QString &subtitle)
{
    _subtitle->setFullText(subtitle);
    updateSubtitle();
}

void HeaderCard::updateSubtitle()
{
    // A widget under the title takes precedence: the subtitle keeps its text but stays hidden
    // until that widget is removed.
    _subtitle->setVisible(!_underTitle && !_subtitle->fullText().isEmpty());
}

void HeaderCard::addAtEnd(QWidget *widget)
{
    _row->addWidget(widget, 0, Qt::AlignVCenter);
    widget->show();
}

void HeaderCard::insertAfterTile(QWidget *widget)
{
    // Index 0 is the tile. A second widget inserted this way lands before the first.
    _row->insertWidget(1, widget, 0, Qt::AlignVCenter);
    widget->show();
}

void HeaderCard::setUnderTitle(QWidget *widget)
{
    // The card disposes of the widget it replaces, once control is back in the event loop. Passing
    // null just removes it and lets a subtitle that is not empty return.
    if (_underTitle)
        _underTitle->deleteLater();
    _underTitle = widget;
    if (widget) {
        // Index 3 is just before the closing stretch, so the widget is centred together with the
        // title.
        _texts->insertWidget(3, widget);
        widget->show();
    }
    updateSubtitle();
}

} // namespace app
