#pragma once

#include "app/kit/app_overlay.h"

#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace app {

class AvatarView;
class ElidedLabel;
class SidebarState;

// The navigation drawer of the main screens: who is signed in, the screens the user may open (the
// owner also sees the management entries), the theme and marketplace buttons and logout. It slides in
// from the left on the overlay of the page that opens it; a tap beside it or Escape closes it.
//
// A screen offers it with AppSidebar::openDrawer(this, "pos") from its own button, or puts
// AppSidebar::menuButton("pos") in its header.
class AppSidebar : public OverlayEntry {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;
    static constexpr int kNarrowWidth = 240; // windows narrower than 280
    static constexpr int kSlideMs = 220;

    // `activeKey` names the screen showing ("pos", "kitchen", "receipt_history", "dashboard", "inventory",
    // "menu_management", "main_product", "table", "discount", "banner", "settings", "themes", "marketplace",
    // "profile"); a blank `brandId` means the stored store.
    static AppSidebar *openDrawer(QWidget *context, const QString &activeKey, const QString &brandId = QString());
    // A square menu button that opens the drawer over the page it sits on.
    static QAbstractButton *menuButton(const QString &activeKey, const QString &brandId = QString());
    // The open drawer over `context`'s window, if any.
    static AppSidebar *current();

    AppSidebar(const QString &activeKey, const QString &brandId, QWidget *parent = nullptr);
    ~AppSidebar() override;

    SidebarState *state() const { return _state; }
    QString activeKey() const { return _activeKey; }

    void closeDrawer();
    void dismiss() override { closeDrawer(); }
    // Closes the drawer, pushes `route` and removes every route above the bottom-most one.
    void _replaceFromDrawer(const QString &route);

    void placeIn(const QRect &area) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildEntries();
    void animate(qreal to);
    int panelWidth() const;
    QWidget *buildHeader();
    QWidget *buildButtonRow();
    // An entry: closes the drawer when current, else opens its route.
    void choose(const QString &route, bool current);

    QString _activeKey;
    SidebarState *_state;
    QWidget *_panel;
    AvatarView *_avatar = nullptr;
    QLabel *_badge = nullptr;
    ElidedLabel *_name = nullptr;
    ElidedLabel *_email = nullptr;
    QAbstractButton *_logout = nullptr;
    QWidget *_entries = nullptr;
    QVBoxLayout *_entriesLayout = nullptr;
    QString _builtRole;
    bool _builtMarketplace = false;
    bool _groupOpen = false;
    bool _built = false;
    qreal _progress = 0;
    bool _closing = false;
    QPointer<QVariantAnimation> _animation;
};

} // namespace app
