/*
 * Builds a scrolling preview of one theme: a back bar, an optional phone/tablet switch, a picture
 * carousel with arrows, dots and swiping, then the name and feature texts. The device mode decides
 * the picture list, and a change of mode rebuilds the carousel from its first picture. Arrows,
 * arrow keys and swipes share the same two step methods, which wrap round at the ends and pass
 * through showPicture, where the stack and the dots are moved together. Sizes that depend on the
 * width are set on each resize, and the arrows are placed afterwards, once the layout has settled.
 */
#include "app/themes/theme_detail_screen.h"

#include "app/kit/card.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/icon_label.h"
#include "app/kit/navigator.h"
#include "app/kit/swipe_area.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/themes/carousel_motion.h"
#include "app/themes/device_switch.h"
#include "app/themes/iphone_mockup.h"
#include "app/themes/theme_icons.h"
#include "app/themes/theme_rules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// Widest the content column may grow; on a wider window the layout centres it in the space left
// over.
constexpr int kMaxBodyWidth = 560;

QPushButton *roundButton(char16_t icon, const QString &name, const QString &tip)
{
    auto *button = new QPushButton(QString(QChar(icon)));
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // The places are filled by number, not by position: the first arg call takes %1 and %2, the
    // next %3 and the last %4, so the background comes first in the text but last in the calls.
    // HexArgb is needed there because a plain name() drops the alpha.
    button->setStyleSheet(QStringLiteral("QPushButton{background:%4;color:%1;border:1px solid %2;"
                                         "border-radius:%3px;padding:0;min-height:0;font-family:'Material Icons';font-size:18px;}")
                              .arg(AppColors::textPrimary.name(), AppColors::border.name())
                              .arg(22)
                              .arg(AppColors::white(235).name(QColor::HexArgb)));
    // Half of 44 is the radius of 22 above, which makes the button a circle.
    button->setFixedSize(44, 44);
    return button;
}

// A tablet picture: loaded directly in a dark slate frame.
QWidget *tabletPage(const QString &url)
{
    // The frame owns everything put into its layout, so the caller has only the returned widget to
    // place.
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("TabletFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#TabletFrame{background:%1;border-radius:20px;}").arg(AppColors::slateDark.name()));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *fallback = new QWidget;
    auto *centre = new QVBoxLayout(fallback);
    centre->addWidget(new IconLabel(ThemeIcons::brokenImage, 32, AppColors::textMuted), 0, Qt::AlignCenter);
    auto *image = new NetworkImage(url.trimmed(), fallback);
    image->setCornerRadius(12);
    layout->addWidget(image);
    return frame;
}

// A page that keeps its child at one width-to-height ratio, centred with 24 at the sides.
class RatioBox : public QWidget {
public:
    // Takes ownership of the child. There is no layout here, so the child gets its geometry from
    // resizeEvent alone. The ratio is width divided by height and must not be zero, as it is a
    // divisor there.
    RatioBox(QWidget *child, double ratio) : _child(child), _ratio(ratio) { child->setParent(this); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Clamped so that a box narrower than 48 gives a width of 0, not a negative one.
        const double room = std::max(0, width() - 48);
        // Tries the full height first and falls back to the full width when that is too wide. With
        // ratio 0.72 in a 400 by 560 box, the width would be 403.2 but only 352 is free, so the
        // child becomes 352 by about 489, with 24 left at each side and about 36 above and below.
        double h = height(), w = h * _ratio;
        if (w > room) {
            w = room;
            h = w / _ratio;
        }
        _child->setGeometry(QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect());
    }

private:
    QWidget *_child;
    double _ratio;
};

QWidget *featureRow(char16_t icon, const QColor &colour, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto *badge = new IconLabel(icon, 18, colour);
    // The tile behind the icon is a faint tint of the icon's own colour; 18 is half of 36, so it
    // is round.
    badge->setTile(AppColors::withAlpha(colour, 0.14), 36, 18);
    layout->addWidget(badge);
    QLabel *label = textLabel(text, 14, QFont::Normal, AppColors::textPrimary);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

ThemeDetailScreen::ThemeDetailScreen(Json theme, QString coverUrl, QWidget *parent)
    : QWidget(parent), _theme(std::move(theme)), _cover(std::move(coverUrl))
{
    setObjectName(QStringLiteral("ThemeDetailScreen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // Qt draw it. The id selector below keeps the rule from reaching the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ThemeDetailScreen{background:%1;}").arg(AppColors::background.name()));
    const themes::ThemeDetail detail = themes::themeDetail(_theme);
    _hasTabletGallery = detail.hasTabletGallery;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _topBar = new QWidget;
    _topBar->setFixedHeight(56);
    auto *topRow = new QHBoxLayout(_topBar);
    topRow->setContentsMargins(16, 8, 16, 8);
    auto *back = new QPushButton(QStringLiteral("←  ย้อนกลับ"));
    back->setObjectName(QStringLiteral("ThemeDetailBack"));
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(128, 40);
    back->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid %1;border-radius:20px;color:%2;"
                                       "font-weight:600;}")
                            .arg(AppColors::border.name(), AppColors::textPrimary.name()));
    connect(back, &QPushButton::clicked, this, &ThemeDetailScreen::_goBack);
    topRow->addWidget(back);
    topRow->addStretch(1);
    // The bar's width is fixed in resizeEvent and can be less than the window's, so it is centred
    // here.
    outer->addWidget(_topBar, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 24);
    _column = new QWidget;
    _column->setMaximumWidth(kMaxBodyWidth);
    auto *column = new QVBoxLayout(_column);
    column->setSpacing(14);
    centre->addWidget(_column);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Without a tablet gallery none of this is made and _toggle, both halves and _thumb stay null;
    // code outside this block must test them first.
    if (_hasTabletGallery) {
        _toggle = new QWidget;
        _toggle->setObjectName(QStringLiteral("DeviceToggle"));
        _toggle->setAttribute(Qt::WA_StyledBackground);
        _toggle->setFixedHeight(38);
        _toggle->setStyleSheet(QStringLiteral("#DeviceToggle{background:%1;border-radius:19px;}").arg(AppColors::border.name()));
        auto *halves = new QHBoxLayout(_toggle);
        halves->setContentsMargins(3, 3, 3, 3);
        halves->setSpacing(0);
        _phoneHalf = new QPushButton(QStringLiteral("มือถือ"));
        _phoneHalf->setObjectName(QStringLiteral("DevicePhone"));
        _tabletHalf = new QPushButton(QStringLiteral("แท็บเล็ต"));
        _tabletHalf->setObjectName(QStringLiteral("DeviceTablet"));
        // Equal stretch gives both halves the same width.
        for (QPushButton *half : {_phoneHalf, _tabletHalf}) {
            half->setCursor(Qt::PointingHandCursor);
            half->setFixedHeight(32);
            halves->addWidget(half, 1);
        }
        connect(_phoneHalf, &QPushButton::clicked, this, [this] { setPhoneMode(true); });
        connect(_tabletHalf, &QPushButton::clicked, this, [this] { setPhoneMode(false); });
        _thumb = new themes::DeviceSwitchThumb(_phoneHalf, _tabletHalf, _toggle);
        column->addWidget(_toggle);
    }

    _carouselBox = new QWidget;
    _carouselBox->setObjectName(QStringLiteral("ThemeCarousel"));
    auto *carouselLayout = new QVBoxLayout(_carouselBox);
    carouselLayout->setContentsMargins(0, 0, 0, 0);
    _carousel = new QStackedWidget;
    _motion = new themes::CarouselMotion(_carousel);
    carouselLayout->addWidget(_carousel);
    _previous = roundButton(ThemeIcons::chevronLeft, QStringLiteral("PreviousImage"), QStringLiteral("ภาพก่อนหน้า"));
    // The arrows are children of the box but not in its layout, so they float over the pictures
    // and stay where placeArrows puts them.
    _previous->setParent(_carouselBox);
    _next = roundButton(ThemeIcons::chevronRight, QStringLiteral("NextImage"), QStringLiteral("ภาพถัดไป"));
    _next->setParent(_carouselBox);
    connect(_previous, &QPushButton::clicked, this, &ThemeDetailScreen::_showPreviousImage);
    connect(_next, &QPushButton::clicked, this, &ThemeDetailScreen::_showNextImage);
    column->addWidget(_carouselBox);
    // A sideways drag on the pictures goes to the next or previous one, as the arrows do.
    _swipe = new SwipeArea(_carouselBox);
    connect(_swipe, &SwipeArea::swiped, this, [this](int step) {
        if (step > 0)
            _showNextImage();
        else
            _showPreviousImage();
    });
    _dots = new themes::PageDots;
    column->addWidget(_dots, 0, Qt::AlignHCenter);

    // Header: category pill and mode, the name, the shop line.
    auto *pills = new QHBoxLayout;
    QLabel *category = textLabel(detail.category, 12, QFont::DemiBold, AppColors::info);
    category->setObjectName(QStringLiteral("ThemeCategoryPill"));
    category->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:3px 10px;")
                                .arg(AppColors::withAlpha(AppColors::info, 0.12).name(QColor::HexArgb)));
    pills->addWidget(category);
    if (!detail.mode.isEmpty()) {
        QLabel *mode = textLabel(QStringLiteral("โหมด ") + detail.mode, 12, QFont::Normal, AppColors::textSecondary);
        mode->setObjectName(QStringLiteral("ThemeMode"));
        pills->addWidget(mode);
    }
    pills->addStretch(1);
    column->addLayout(pills);
    _name = textLabel(detail.name, 30, QFont::Bold, AppColors::textPrimary);
    _name->setObjectName(QStringLiteral("ThemeDetailName"));
    _name->setWordWrap(true);
    column->addWidget(_name);
    QLabel *shop = textLabel(QStringLiteral("Shop Theme: ") + detail.category, 14, QFont::Normal, AppColors::textSecondary);
    shop->setObjectName(QStringLiteral("ThemeShopLine"));
    column->addWidget(shop);

    auto *features = new Card;
    features->setRadius(18);
    features->setPadding(QMargins(18, 16, 18, 16));
    auto *featureColumn = new QVBoxLayout(features);
    featureColumn->addWidget(textLabel(QStringLiteral("สิ่งที่คุณจะได้รับ"), 16, QFont::Bold, AppColors::textPrimary));
    featureColumn->addWidget(featureRow(ThemeIcons::bolt, AppColors::emerald, QStringLiteral("ติดตั้งผ่านระบบอัตโนมัติทันที")));
    featureColumn->addWidget(featureRow(ThemeIcons::phoneIphone, AppColors::info, QStringLiteral("รองรับการแสดงผลทุกขนาดหน้าจอ")));
    column->addWidget(features);
    column->addStretch(1);

    // Lets the screen take focus by Tab or click; without focus keyPressEvent would not get the
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    // Must come last: it uses the stack, the motion, the arrows, the swipe area and the dots,
    // which hold no valid pointer until they are created above.
    _updateDisplayImages();
}

void ThemeDetailScreen::_updateDisplayImages()
{
    // The list can differ in content and length between the modes, so the old index is dropped and
    // the carousel starts again at 0.
    _pictures = themes::detailPictures(_theme, _cover, _phoneMode);
    _current = 0;
    buildCarousel();
}

void ThemeDetailScreen::setPhoneMode(bool phone)
{
    // Choosing the mode already shown still rebuilds the carousel and returns to the first
    // picture.
    _phoneMode = phone;
    _updateDisplayImages();
}

void ThemeDetailScreen::buildCarousel()
{
    // Each removal moves the next page to index 0, and widget(0) is null once the stack is empty,
    // which ends the loop. removeWidget does not delete the page, so deleteLater frees it when
    // control is back in the event loop.
    while (QWidget *old = _carousel->widget(0)) {
        _carousel->removeWidget(old);
        old->deleteLater();
    }
    // With no pictures a placeholder page is added, so index 0 exists for showPicture(0) below.
    if (_pictures.isEmpty()) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("NoPictures"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#NoPictures{background:white;border-radius:20px;}"));
        auto *centre = new QVBoxLayout(box);
        centre->addWidget(new IconLabel(ThemeIcons::imageNotSupported, 40, AppColors::textMuted), 0, Qt::AlignCenter);
        _carousel->addWidget(box);
    }
    for (const QString &url : std::as_const(_pictures)) {
        QWidget *shown = _phoneMode ? static_cast<QWidget *>(new IphoneMockup(url, false)) : tabletPage(url);
        _carousel->addWidget(new RatioBox(shown, _phoneMode ? themes::kPhoneRatio : 0.72));
    }
    // With no picture or just one there is nowhere to step to, so the arrows, the dots and swiping
    // are all turned off.
    const bool several = _pictures.size() > 1;
    _previous->setVisible(several);
    _next->setVisible(several);
    _dots->setVisible(several);
    _swipe->setEnabled(several);
    // 0 and 1 follow the order in which the constructor gave the halves to the thumb: phone, then
    // tablet.
    if (_thumb)
        _thumb->select(_phoneMode ? 0 : 1, true);
    showPicture(0);
}

void ThemeDetailScreen::showPicture(int index, int direction)
{
    // The index is not checked here; callers pass one that lies in the stack. The dots animate
    // only when a direction is given, so a rebuild sets them at once.
    _current = index;
    _motion->moveTo(index, direction);
    _dots->setPages(int(_pictures.size()), _current, direction != 0);
}

void ThemeDetailScreen::_showNextImage()
{
    // Also keeps the remainder below from dividing by zero when the list is empty.
    if (_pictures.size() <= 1)
        return;
    // Wraps from last to first: with three pictures and _current 2, (2 + 1) % 3 gives 0.
    showPicture((_current + 1) % int(_pictures.size()), 1);
}

void ThemeDetailScreen::_showPreviousImage()
{
    if (_pictures.size() <= 1)
        return;
    // The size is added before the remainder because -1 % 3 is -1 in C++. With three pictures and
    // _current 0, (0 + 3 - 1) % 3 gives 2, the last one.
    showPicture((_current + int(_pictures.size()) - 1) % int(_pictures.size()), -1);
}

void ThemeDetailScreen::_goBack()
{
    if (Navigator *navigator = Navigator::root(); navigator && navigator->canPop() && navigator->currentPage() == this)
        navigator->pop();
    else if (Navigator *root = Navigator::root(); root && root->canPop())
        root->pop();
}

void ThemeDetailScreen::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        _goBack();
        return;
    case Qt::Key_Left:
        _showPreviousImage();
        return;
    case Qt::Key_Right:
        _showNextImage();
        return;
    default:
        // The base class ignores keys it has no use for, so they travel on to the parent widget;
        // the keys handled above stop here.
        QWidget::keyPressEvent(event);
    }
}

void ThemeDetailScreen::placeArrows()
{
    const bool narrow = themes::isNarrowDetail(width());
    const int size = narrow ? 38 : 44;
    // Centres the arrows vertically: a box 500 high with arrows of 38 gives 231.
    const int y = (_carouselBox->height() - size) / 2;
    _previous->setFixedSize(size, size);
    _next->setFixedSize(size, size);
    _previous->move(10, y);
    // Measured from the right edge: in a box 400 wide, the narrow form puts the left side of the
    // arrow at 400 - 38 - 4 = 358.
    _next->move(_carouselBox->width() - size - (narrow ? 4 : 10), y);
    // Keeps the arrows above their siblings in the box, the picture stack among them, so they stay
    // visible and clickable.
    _previous->raise();
    _next->raise();
}

void ThemeDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int s = width();
    // Up to 1000 the bar spans the whole width; above that it takes 70 percent, so 1500 gives
    // 1050.
    _topBar->setFixedWidth(s > 1000 ? int(s * 0.7) : s);
    _carouselBox->setFixedHeight(int(themes::carouselHeight(s)));
    const int side = themes::isNarrowDetail(s) ? 18 : 24;
    _column->layout()->setContentsMargins(side, 8, side, 8);
    QFont font = _name->font();
    font.setPixelSize(themes::isNarrowDetail(s) ? 27 : 30);
    _name->setFont(font);
    // Queued because the layout has not yet given the carousel box its new size, and placeArrows
    // reads that size. With this as the context object, the call is dropped if the screen is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this] { placeArrows(); }, Qt::QueuedConnection);
}

} // namespace app
