/*
 * Makes a header tile act as a back arrow on pushed pages and as the drawer's menu button
 * elsewhere, and lets any widget close the current page. The drawer itself is reached through one
 * replaceable function, and openDrawer does nothing until setDrawerOpener has supplied it.
 */
#include "app/kit/page_navigation.h"

#include "app/kit/icon_tile_button.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/material_icons.h"

#include <QEvent>
#include <QPointer>

namespace app {

namespace {

DrawerOpener &drawerOpener()
{
    static DrawerOpener opener;
    return opener;
}

// Sets the tile's look whenever it shows and runs its action on a click.
class PageLead : public QObject {
public:
    PageLead(IconTileButton *tile, QString drawerKey) : QObject(tile), _tile(tile), _drawerKey(std::move(drawerKey))
    {
        tile->installEventFilter(this);
        connect(tile, &QAbstractButton::clicked, this, [this] { run(); });
        refresh();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A tile made while its page is being built is not on the navigator's stack yet and looks
        // like a menu button; push() adds the entry before showing the page, so this refresh gets
        // it right.
        if (watched == _tile && event->type() == QEvent::Show)
            refresh();
        return QObject::eventFilter(watched, event);
    }

private:
    void refresh()
    {
        const bool back = Navigator::isPushedPage(_tile);
        _tile->setGlyph(back ? theme::MaterialIcons::arrowBack : theme::MaterialIcons::menu);
        _tile->setToolTip(back ? QStringLiteral("ย้อนกลับ") : QStringLiteral("เมนู"));
        _tile->setAccessibleName(_tile->toolTip());
        // Navigator::goBack() looks for this property and clicks the tile, which ends in run().
        _tile->setProperty(Navigator::kBackControl, back);
    }

    void run()
    {
        if (Navigator::isPushedPage(_tile)) {
            // Pops directly: goBack() would find this very tile and click it again.
            if (Navigator *navigator = Navigator::of(_tile))
                navigator->pop();
            return;
        }
        openDrawer(_tile, _drawerKey);
    }

    IconTileButton *_tile;
    QString _drawerKey;
};

} // namespace

void closeCurrentPage(QWidget *from)
{
    // The nearest navigator pops its top page, whichever page `from` is on; a null `from` falls
    // through to the root.
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(widget)) {
            navigator->pop();
            return;
        }
    if (Navigator *navigator = Navigator::root())
        navigator->pop();
}

void setDrawerOpener(DrawerOpener opener)
{
    drawerOpener() = std::move(opener);
}

void openDrawer(QWidget *from, const QString &drawerKey)
{
    if (drawerOpener())
        drawerOpener()(from, drawerKey);
}

void makePageLead(IconTileButton *tile, const QString &drawerKey)
{
    // The tile owns the object as its parent.
    new PageLead(tile, drawerKey);
}

} // namespace app
