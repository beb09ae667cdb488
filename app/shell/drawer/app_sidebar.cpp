/*
 * Slides the navigation drawer in over an overlay and leads from it to other screens. openDrawer()
 * closes an earlier drawer, inserts a new one and remembers it. The constructor builds the header
 * once and listens to a SidebarState, whose changes run refresh() to update the header and, when
 * needed, rebuild the rows. Rows go through choose() to _replaceFromDrawer(), which closes the
 * drawer before it navigates. Closing only starts the way back: _progress runs to 0, and the
 * drawer is removed when that animation ends.
 */
#include "app/shell/drawer/app_sidebar.h"

#include "app/kit/list_rows.h"
#include "app/kit/scan_policy.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/navigator.h"
#include "app/kit/press_guard.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/material_icons.h"
#include "app/shell/avatar_view.h"
#include "app/shell/drawer/sidebar_rules.h"
#include "app/shell/drawer/sidebar_state.h"
#include "app/shell/login/progress_ring.h"
#include "app/shell/shell_icons.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

using theme::AppColors;
using theme::AppFonts;
namespace icons = theme::MaterialIcons;

namespace {

// The drawer opened last, perhaps already sliding out. The pointer turns null when that drawer is
// deleted, so openDrawer() and current() cannot meet a dangling one.
QPointer<AppSidebar> &openSidebar()
{
    static QPointer<AppSidebar> sidebar;
    return sidebar;
}

// One row of the list: icon and label, highlighted in brand green when it is the screen showing.
class DrawerRow : public QAbstractButton {
public:
    DrawerRow(char16_t icon, const QString &label, bool current, int indent, QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(icon), _current(current), _indent(indent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(42);
        // Makes Qt repaint the row when the mouse enters or leaves; the hover background in
        // paintEvent() depends on it.
        setAttribute(Qt::WA_Hover);
    }
    bool isCurrent() const { return _current; }
    void setTrailingGlyph(char16_t glyph)
    {
        _trailing = glyph;
        update();
    }
    // Under way (the sign-out waiting on a slow keychain): a spinning ring in the icon's place and `label`.
    void setBusy(const QString &label)
    {
        // refresh() calls this again on each change during a sign-out; only the first call may
        // create a ring.
        if (_ring)
            return;
        setText(label);
        _ring = new ProgressRing(kRingSide, AppColors::textSecondary, this);
        _ring->setObjectName(QStringLiteral("DrawerBusyRing"));
        // Centres the ring in the 24-pixel icon column. In the sign-out row, with no indent and a
        // height of 26, that is x = 10 + 4 = 14 and y = 5.
        _ring->move(_indent + 10 + (24 - kRingSide) / 2, (height() - kRingSide) / 2);
        _ring->show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixels let the one-pixel outline fall on whole pixels. The indent moves only
        // the left edge, so nested rows still end level with the others on the right.
        const QRectF box = QRectF(rect()).adjusted(_indent + 0.5, 1.5, -0.5, -1.5);
        if (_current) {
            painter.setPen(QPen(AppColors::withAlpha(AppColors::brand, 0.6), 1));
            painter.setBrush(AppColors::brandLight);
            painter.drawRoundedRect(box, 12, 12);
        } else if (underMouse() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::surfaceMuted);
            painter.drawRoundedRect(box, 12, 12);
        }
        const QColor colour = _current ? AppColors::brandDeep : AppColors::textSecondary;
        painter.setPen(colour);
        painter.setFont(AppFonts::icon(20));
        const QRectF iconBox(box.left() + 10, box.top(), 24, box.height());
        if (!_ring)
            painter.drawText(iconBox, Qt::AlignCenter, theme::iconText(_icon));
        painter.setFont(AppFonts::ui(14, _current ? QFont::DemiBold : QFont::Medium));
        // Room kept free on the right: 30 for the glyph, else 10. In a row 200 wide without
        // indent, the label gets 145 pixels, or 125 beside a glyph, and is elided beyond that.
        const qreal right = _trailing ? 30 : 10;
        const QRectF textBox(iconBox.right() + 10, box.top(), box.right() - right - iconBox.right() - 10, box.height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        if (_trailing) {
            painter.setFont(AppFonts::icon(20));
            painter.drawText(QRectF(box.right() - 30, box.top(), 24, box.height()), Qt::AlignCenter,
                             theme::iconText(_trailing));
        }
    }

    void resizeEvent(QResizeEvent *) override
    {
        // setBusy() placed the ring by the height of that moment, so a new height needs it centred
        // again; its x does not depend on the size.
        if (_ring)
            _ring->move(_ring->x(), (height() - kRingSide) / 2);
    }

private:
    static constexpr int kRingSide = 16;
    char16_t _icon;
    bool _current;
    int _indent;
    // 0 means no glyph, which also gives its room back to the label.
    char16_t _trailing = 0;
    // A child of the row, which frees it. Being set also marks the row as busy: paintEvent() then
    // leaves the icon out.
    ProgressRing *_ring = nullptr;
};

// "ธีมร้าน" and "ตลาด": a short, wide button of the last row.
class DrawerPill : public QAbstractButton {
public:
    DrawerPill(char16_t icon, const QString &label, bool filled, bool current, bool badge, QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(icon), _filled(filled), _current(current), _badge(badge)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (_filled) {
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, AppColors::brand);
            fill.setColorAt(1, AppColors::brandDeep);
            painter.setBrush(fill);
            // A filled pill has an outline only when its screen is showing; the pale kind has one
            // in both cases and thickens it from 1 to 2.
            painter.setPen(_current ? QPen(AppColors::brandDeep, 2) : Qt::NoPen);
        } else {
            painter.setBrush(AppColors::brandLight);
            painter.setPen(QPen(_current ? AppColors::brandDeep : AppColors::withAlpha(AppColors::brand, 0.5),
                                _current ? 2 : 1));
        }
        painter.drawRoundedRect(box, 12, 12);
        const QColor colour = _filled ? AppColors::textOnBrand : AppColors::brandDeep;
        painter.setPen(colour);
        QFont iconFont = AppFonts::icon(18);
        QFont textFont = AppFonts::ui(13, QFont::DemiBold);
        const int textWidth = QFontMetrics(textFont).horizontalAdvance(text());
        // A gap of 4 and the tag's 26 pixels, matching the rectangle drawn below.
        const int badgeWidth = _badge ? 30 : 0;
        // Centres icon, gap, label and badge as one block: with a label 40 wide and a badge it is
        // 18 + 6 + 40 + 30 = 94, so it starts 47 left of the middle.
        const qreal start = box.center().x() - (18 + 6 + textWidth + badgeWidth) / 2.0;
        painter.setFont(iconFont);
        painter.drawText(QRectF(start, box.top(), 18, box.height()), Qt::AlignCenter, theme::iconText(_icon));
        painter.setFont(textFont);
        painter.drawText(QRectF(start + 24, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter, text());
        if (_badge) {
            const QRectF tag(start + 24 + textWidth + 4, box.center().y() - 8, 26, 16);
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::error);
            painter.drawRoundedRect(tag, 8, 8);
            painter.setPen(AppColors::textOnBrand);
            painter.setFont(AppFonts::ui(9, QFont::Bold));
            painter.drawText(tag, Qt::AlignCenter, QStringLiteral("NEW"));
        }
    }

private:
    char16_t _icon;
    bool _filled;
    bool _current;
    bool _badge;
};

QWidget *sectionLine(const QString &text)
{
    auto *label = textLabel(text, 12, QFont::DemiBold, AppColors::textMuted);
    label->setContentsMargins(12, 12, 0, 4);
    return label;
}

// The bell on the avatar's corner: a small red circle with a white bell.
QLabel *invitationBadge(QWidget *parent)
{
    auto *badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("DrawerInvitationBadge"));
    badge->setFixedSize(16, 16);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(AppFonts::icon(11));
    badge->setText(theme::iconText(icons::notificationsActive));
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px;").arg(AppColors::error.name()));
    return badge;
}

} // namespace

AppSidebar *AppSidebar::openDrawer(QWidget *context, const QString &activeKey, const QString &brandId)
{
    // Given a context, only its own overlay will do; the root overlay serves callers without one.
    // With no overlay the result is null, and a drawer already open stays as it is.
    AppOverlay *overlay = context ? AppOverlay::of(context) : AppOverlay::root();
    if (!overlay)
        return nullptr;
    // The earlier drawer only begins to slide out here, so both can exist for a moment. One that
    // is already closing ignores the call.
    if (AppSidebar *open = openSidebar())
        open->closeDrawer();
    auto *sidebar = new AppSidebar(activeKey, brandId);
    overlay->insert(sidebar);
    // Escape reaches keyPressEvent() through the focus, so the drawer takes it on opening.
    sidebar->setFocus(Qt::PopupFocusReason);
    openSidebar() = sidebar;
    return sidebar;
}

QAbstractButton *AppSidebar::menuButton(const QString &activeKey, const QString &brandId)
{
    auto *button = new IconTileButton(icons::menu, AppColors::brandDeep, AppColors::brandLight, 44);
    button->setObjectName(QStringLiteral("DrawerMenuButton"));
    button->setToolTip(QStringLiteral("เมนู"));
    // The overlay is looked up at the click, from wherever the button then sits. The button is
    // also the connection's context, so the connection ends with it.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, activeKey, brandId] { openDrawer(button, activeKey, brandId); });
    return button;
}

AppSidebar *AppSidebar::current()
{
    AppSidebar *sidebar = openSidebar();
    // A drawer on its way out counts as gone, although the object lives until its animation ends.
    return sidebar && !sidebar->_closing ? sidebar : nullptr;
}

AppSidebar::AppSidebar(const QString &activeKey, const QString &brandId, QWidget *parent)
    : OverlayEntry(parent), _activeKey(activeKey), _state(new SidebarState(brandId, this))
{
    setObjectName(QStringLiteral("AppSidebar"));
    refuseScansWith(this, menuScanRefusal());
    setFocusPolicy(Qt::StrongFocus);
    // Starts unfolded when the active screen belongs to the products group, so that its
    // highlighted row is in sight.
    _groupOpen = SidebarRules::productsGroupActive(activeKey);

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("DrawerPanel"));
    // The panel fills its own background, since paintEvent() only dims the whole area beneath it.
    _panel->setAutoFillBackground(true);
    QPalette palette = _panel->palette();
    palette.setColor(QPalette::Window, AppColors::surface);
    _panel->setPalette(palette);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto *rule = new QWidget;
    rule->setFixedHeight(1);
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
    column->addWidget(rule);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _entries = new QWidget;
    _entries->setObjectName(QStringLiteral("DrawerEntries"));
    _entriesLayout = new QVBoxLayout(_entries);
    _entriesLayout->setContentsMargins(10, 8, 10, 12);
    _entriesLayout->setSpacing(2);
    scroll->setWidget(_entries);
    column->addWidget(scroll, 1);

    // Connected before open(), so a change reported during that call is not missed. The refresh()
    // after it fills the header and the rows even if open() reports nothing.
    connect(_state, &SidebarState::changed, this, &AppSidebar::refresh);
    connect(_state, &SidebarState::closeRequested, this, &AppSidebar::closeDrawer);
    _state->open();
    refresh();
    // Opened by a click on ☰: its partners land on the backdrop or the panel sliding in, not for them.
    refuseSecondPress(this);
    // openDrawer() inserts the drawer only after this constructor, so there is no parent yet; the
    // animation's handlers check for one before placing the panel.
    animate(1.0);
}

AppSidebar::~AppSidebar()
{
    // Also needed after closeDrawer() has its own call: a drawer deleted together with its parent
    // never went through there.
    _state->close();
    // The state outlives the drawer while an action runs; it is parented to nothing then.
    _state->setParent(nullptr);
    // Deletion waits for the event loop, so a call inside the state that led here can still
    // return.
    _state->deleteLater();
}

QWidget *AppSidebar::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("DrawerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 16, 8, 14);
    row->setSpacing(10);

    auto *avatarBox = new QWidget;
    // Four pixels larger than the avatar. With the avatar at (0, 4) and the 16-pixel badge at (24,
    // 0), the badge ends at x 40 and stands out by 4 at the top and on the right.
    avatarBox->setFixedSize(40, 40);
    _avatar = new AvatarView(36, false, avatarBox);
    _avatar->setObjectName(QStringLiteral("DrawerAvatar"));
    _avatar->move(0, 4);
    _avatar->setCursor(Qt::PointingHandCursor);
    // The avatar and the name are no buttons: eventFilter() turns a mouse release on either into
    // opening the profile.
    _avatar->installEventFilter(this);
    _badge = invitationBadge(avatarBox);
    _badge->move(24, 0);
    _badge->hide();
    row->addWidget(avatarBox, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    _name = new ElidedLabel;
    _name->setObjectName(QStringLiteral("DrawerName"));
    _name->setFont(AppFonts::ui(15, QFont::Bold));
    setTextColour(_name, AppColors::brandDeep);
    _name->setCursor(Qt::PointingHandCursor);
    _name->installEventFilter(this);
    texts->addWidget(_name);
    _email = new ElidedLabel;
    _email->setObjectName(QStringLiteral("DrawerEmail"));
    _email->setFont(AppFonts::ui(11));
    setTextColour(_email, AppColors::textSecondary);
    texts->addWidget(_email);

    texts->addSpacing(2);
    // Must stay a DrawerRow, because refresh() casts _logout back to that type to show the ring.
    _logout = new DrawerRow(ShellIcons::logout, QStringLiteral("ออกจากระบบ"), false, 0);
    _logout->setObjectName(QStringLiteral("DrawerLogoutButton"));
    _logout->setFixedHeight(26);
    // The click itself leaves the drawer open; refresh() disables the row and shows the progress
    // while the state reports a sign-out.
    connect(_logout, &QAbstractButton::clicked, this, [this] { _state->_logout(); });
    texts->addWidget(_logout);
    row->addLayout(texts, 1);

    auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surfaceMuted, 32);
    close->setObjectName(QStringLiteral("DrawerCloseButton"));
    close->setToolTip(QStringLiteral("ปิดเมนู"));
    connect(close, &QAbstractButton::clicked, this, &AppSidebar::closeDrawer);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *AppSidebar::buildButtonRow()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    const bool themeCurrent = SidebarRules::themeCurrent(_activeKey);
    auto *themes = new DrawerPill(ShellIcons::palette, QStringLiteral("ธีมร้าน"), true, themeCurrent, false);
    themes->setObjectName(QStringLiteral("DrawerThemeButton"));
    // The flag is worked out once per build, which holds because no method here changes _activeKey
    // after construction.
    connect(themes, &QAbstractButton::clicked, this,
            [this, themeCurrent] { choose(SidebarRules::kThemeRoute, themeCurrent); });
    row->addWidget(themes, 1);
    // Without the marketplace the pill is left out, not disabled, and the theme pill takes the
    // full width. refresh() rebuilds the list when the flag changes.
    if (_state->marketplaceEnabled) {
        const bool marketCurrent = SidebarRules::marketplaceCurrent(_activeKey);
        auto *market = new DrawerPill(ShellIcons::shoppingBag, QStringLiteral("ตลาด"), false, marketCurrent, true);
        market->setObjectName(QStringLiteral("DrawerMarketplaceButton"));
        connect(market, &QAbstractButton::clicked, this,
                [this, marketCurrent] { choose(SidebarRules::kMarketplaceRoute, marketCurrent); });
        row->addWidget(market, 1);
    }
    return holder;
}

// Empties the list and fills it again in the order of the role's visible entries. An indented
// entry goes into the body of the latest group, so a group has to come before its entries; with no
// group yet, the entry joins the main list.
void AppSidebar::rebuildEntries()
{
    clearLayout(_entriesLayout);
    QWidget *groupBody = nullptr;
    QVBoxLayout *groupLayout = nullptr;
    for (const SidebarEntry &entry : SidebarRules::visibleEntries(_state->role)) {
        if (entry.kind == SidebarEntry::Kind::section) {
            _entriesLayout->addWidget(sectionLine(entry.label));
            continue;
        }
        if (entry.kind == SidebarEntry::Kind::group) {
            auto *group = new DrawerRow(entry.icon, entry.label, SidebarRules::productsGroupActive(_activeKey), 0);
            group->setObjectName(QStringLiteral("DrawerGroup_products"));
            group->setTrailingGlyph(_groupOpen ? ShellIcons::expandLess : icons::expandMore);
            _entriesLayout->addWidget(group);
            groupBody = new QWidget;
            groupBody->setObjectName(QStringLiteral("DrawerGroupBody"));
            groupLayout = new QVBoxLayout(groupBody);
            groupLayout->setContentsMargins(0, 0, 0, 0);
            groupLayout->setSpacing(2);
            // _groupOpen belongs to the drawer and not to the row, so a group the user folded
            // stays folded through a rebuild.
            groupBody->setVisible(_groupOpen);
            _entriesLayout->addWidget(groupBody);
            connect(group, &QAbstractButton::clicked, this, [this, group, groupBody] {
                _groupOpen = !_groupOpen;
                groupBody->setVisible(_groupOpen);
                static_cast<DrawerRow *>(group)->setTrailingGlyph(_groupOpen ? ShellIcons::expandLess : icons::expandMore);
            });
            continue;
        }
        const bool current = SidebarRules::isCurrent(entry, _activeKey);
        auto *row = new DrawerRow(entry.icon, entry.label, current, entry.indented ? 18 : 0);
        row->setObjectName(QStringLiteral("DrawerEntry_") + entry.key);
        row->setProperty("current", current);
        // A copy for the lambda, which runs long after `entry`, a reference for this pass of the
        // loop, is gone.
        const QString route = entry.route;
        connect(row, &QAbstractButton::clicked, this, [this, route, current] { choose(route, current); });
        if (entry.indented && groupLayout)
            groupLayout->addWidget(row);
        else
            _entriesLayout->addWidget(row);
    }
    _entriesLayout->addWidget(buildButtonRow());
    // Takes up the spare height, so a short list stays at the top of the scroll area.
    _entriesLayout->addStretch();
    // What these rows were built for; refresh() compares it with the state to see whether they
    // still fit.
    _builtRole = _state->role;
    _builtMarketplace = _state->marketplaceEnabled;
    _built = true;
}

void AppSidebar::refresh()
{
    _name->setFullText(_state->displayName);
    _email->setFullText(_state->email);
    _email->setVisible(!_state->email.isEmpty());
    _avatar->setPicture(_state->avatarBytes, _state->localAvatarPath, _state->avatarUrl);
    _badge->setVisible(_state->hasInvitation);
    // Bell and avatar are siblings in one box, so the order of stacking decides which of them is
    // in front.
    _badge->raise();
    _logout->setEnabled(!_state->loggingOut);
    // At once: a keychain that is slow to give the session up holds the sign-out for seconds.
    if (_state->loggingOut)
        static_cast<DrawerRow *>(_logout)->setBusy(QStringLiteral("กำลังออกจากระบบ…"));
    // Compares what the roles may do, not the roles: moving between two roles with the same
    // canManageStore() answer keeps the rows, and with them focus and unfolded group. _built
    // forces the first build, when there is nothing to compare with.
    if (!_built || SidebarRules::canManageStore(_builtRole) != SidebarRules::canManageStore(_state->role) ||
        _builtMarketplace != _state->marketplaceEnabled)
        rebuildEntries();
}

void AppSidebar::choose(const QString &route, bool current)
{
    // The screen is already showing, so there is nowhere to go and its page stays untouched.
    if (current) {
        closeDrawer();
        return;
    }
    _replaceFromDrawer(route);
}

void AppSidebar::_replaceFromDrawer(const QString &route)
{
    // This only starts the slide-out, so the drawer still has its parent for the search below.
    closeDrawer();
    Navigator *navigator = nullptr;
    // Climbs from the overlay and looks only at each ancestor's direct children, so the nearest
    // navigator is used before the root one.
    for (QWidget *widget = parentWidget(); widget && !navigator; widget = widget->parentWidget())
        navigator = widget->findChild<Navigator *>(QString(), Qt::FindDirectChildrenOnly);
    if (!navigator)
        navigator = Navigator::root();
    if (!navigator)
        return;
    // The page may already be in the stack (the till at the bottom): back to it, with what it holds.
    if (navigator->returnTo(route))
        return;
    // The test ignores the route it is offered and asks for the depth, so removal ends when a
    // single page is left, whichever page that is.
    navigator->pushNamedAndRemoveUntil(route, [navigator](const RouteSettings &) { return navigator->depth() <= 1; });
}

void AppSidebar::closeDrawer()
{
    // The backdrop, Escape, the close button, a chosen row and the state can each ask for this,
    // even during the slide. The flag is not reset here, so a closing drawer cannot be opened
    // again; openDrawer() makes a new one.
    if (_closing)
        return;
    _closing = true;
    _state->close();
    // Closed by a click: its partners are not for what the drawer uncovers (a product card under the backdrop).
    if (parentWidget())
        refuseSecondPress(window());
    animate(0.0);
}

int AppSidebar::panelWidth() const
{
    return width() < 280 ? kNarrowWidth : kWidth;
}

void AppSidebar::placeIn(const QRect &area)
{
    // Set first, because panelWidth() reads the drawer's own width to choose between the narrow
    // and the normal panel.
    setGeometry(area);
    const int width = panelWidth();
    // The panel moves in from the left: one 300 wide at a progress of 0.25 sits at x -225 and
    // shows 75 pixels.
    _panel->setGeometry(int(-width * (1 - _progress)), 0, width, area.height());
    update();
}

void AppSidebar::animate(qreal to)
{
    // Stopping midway does not emit finished(), so the old end handler stays silent. The new run
    // starts from the present _progress: a drawer closed at 0.6 goes from there to 0 without a
    // jump.
    if (_animation)
        _animation->stop();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kSlideMs);
    animation->setStartValue(_progress);
    animation->setEndValue(to);
    // Sliding in starts fast and settles; sliding out starts slowly and speeds up.
    animation->setEasingCurve(to > _progress ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        if (parentWidget())
            placeIn(parentWidget()->rect());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        _progress = to;
        // _closing decides, not the target value: a closing drawer leaves its overlay only now,
        // with the panel out of sight.
        if (_closing)
            remove();
        else if (parentWidget())
            placeIn(parentWidget()->rect());
    });
    _animation = animation;
    // The animation deletes itself when it ends or when a later animate() stops it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = AppColors::barrier;
    // The dimming follows the slide and reaches at most 0.8 of the barrier's own alpha: with an
    // alpha of 0.5 and half the way done it is 0.5 * 0.5 * 0.8 = 0.2.
    barrier.setAlphaF(float(barrier.alphaF() * _progress * 0.8));
    painter.fillRect(rect(), barrier);
}

void AppSidebar::mousePressEvent(QMouseEvent *event)
{
    // Accepted wherever it lands, so a press on a bare part of the panel or on the backdrop does
    // not travel on to the parent widget.
    event->accept();
    if (!_panel->geometry().contains(event->position().toPoint()))
        closeDrawer();
}

void AppSidebar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted so that this Escape closes the drawer alone and is not passed on to a parent.
        event->accept();
        closeDrawer();
        return;
    }
    OverlayEntry::keyPressEvent(event);
}

bool AppSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _avatar || watched == _name) && event->type() == QEvent::MouseButtonRelease) {
        // The profile screen, also from the profile screen itself.
        _replaceFromDrawer(SidebarRules::kProfileRoute);
        // The release ends here and does not reach the avatar or the name.
        return true;
    }
    return OverlayEntry::eventFilter(watched, event);
}

} // namespace app
