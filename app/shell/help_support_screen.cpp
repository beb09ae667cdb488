/*
 * Builds a help page that is laid out once, in the constructor, from the `build…` methods: a fixed
 * top bar over a scrolling column of banner, contact rows, questions and version card. Afterwards
 * just two kinds of state change, the press flag of a TapRow and the open or shut answer of a
 * FaqItem. The contact macros pass through the static helpers, which give the text to show and the
 * link to open. A tapped contact row hands its link to the coroutine `_openUrl` and does not wait
 * for the result. Widgets are created without a parent and are owned once a layout takes them in.
 */
#include "app/shell/help_support_screen.h"

#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/page_navigation.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"
#include "app/core/url_launcher.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

// Support contacts, set at build time (-DPLATTERA_SUPPORT_LINE_ID="..." and so on).
#ifndef PLATTERA_SUPPORT_LINE_ID
#define PLATTERA_SUPPORT_LINE_ID "@plattera"
#endif
#ifndef PLATTERA_SUPPORT_LINE_HOST
// Host name alone: `chatLink` puts the scheme in front and the path behind it.
#define PLATTERA_SUPPORT_LINE_HOST "line.me"
#endif
#ifndef PLATTERA_SUPPORT_PHONE
// Ten plain digits with no separators. `formatPhone` adds the dashes for display, while the dial
// link takes this text unchanged, so dashes written here would end up in the link too.
#define PLATTERA_SUPPORT_PHONE "0612345678"
#endif

namespace app {

using theme::AppColors;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

// Returns a pill without a parent; the caller must put it in a layout. With `icon` 0 it holds the
// text alone.
QWidget *chip(const QString &text, const QColor &foreground, const QColor &background, char16_t icon = 0)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("HelpChip"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The `#HelpChip` selector keeps the background on the box, since a rule without a selector
    // would also reach the labels inside. HexArgb keeps the alpha: plain `name()` would drop it
    // and turn the banner's translucent pill opaque.
    box->setStyleSheet(QStringLiteral("#HelpChip { background: %1; border-radius: 13px; }")
                           .arg(background.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(icon ? 10 : 12, 4, 12, 4);
    row->setSpacing(6);
    if (icon)
        row->addWidget(new IconLabel(icon, 15, foreground));
    row->addWidget(textLabel(text, 13, QFont::Medium, foreground));
    // Fixed in both directions, so a layout with room to spare does not stretch the pill beyond
    // its size hint.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// A row that runs its action when tapped anywhere on it, with a light wash under the pointer.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap, QWidget *parent = nullptr) : QWidget(parent), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; `paintEvent` reads
        // `underMouse()` and would otherwise keep showing the old wash.
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Arms the tap for the left button. Pressing another button while the left one is held clears
    // the flag, so that tap is cancelled. The base class is not called because it would ignore the
    // press and let it travel on to the parent.
    void mousePressEvent(QMouseEvent *event) override
    {
        _down = event->button() == Qt::LeftButton;
        update();
    }
    // A tap counts when the press began here and the release is still inside the row; dragging off
    // before letting go cancels it. The action comes last, after the flag is reset, so this
    // handler touches no member once the action has run.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool tap = _down && rect().contains(event->position().toPoint());
        _down = false;
        update();
        if (tap && _onTap)
            _onTap();
    }
    // An idle row paints nothing and lets the card behind it show. Pressed wins over hovered when
    // both hold.
    void paintEvent(QPaintEvent *) override
    {
        if (!_down && !underMouse())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_down ? AppColors::divider : AppColors::surfaceMuted);
        painter.drawRoundedRect(QRectF(rect()), AppMetrics::radiusMedium, AppMetrics::radiusMedium);
    }

private:
    std::function<void()> _onTap;
    bool _down = false;
};

// A thin line between rows.
QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
    return line;
}

// The green banner: a brand gradient with a soft green glow under it.
class BannerCard : public QWidget {
public:
    // The margins are the room for the glow plus 22 px of padding. `paintEvent` takes the same
    // shadow margins off the widget's rectangle, so children start at least 22 px inside the
    // painted card, not inside the widget's edge. Changing one side alone would misplace the
    // content.
    explicit BannerCard(QWidget *parent = nullptr) : QWidget(parent)
    {
        setContentsMargins(_shadow.margins() + QMargins(22, 22, 22, 22));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(_shadow.margins()));
        // The shadow goes first because the card must cover its inner part.
        _shadow.paint(painter, card, AppMetrics::radiusLarge);
        QLinearGradient fill(card.topLeft(), card.bottomRight());
        fill.setColorAt(0, AppColors::brand);
        fill.setColorAt(1, AppColors::brandDeep);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(card, AppMetrics::radiusLarge, AppMetrics::radiusLarge);
        // A large faint disc in the corner for depth.
        painter.setClipRect(card);
        painter.setBrush(AppColors::withAlpha(AppColors::surface, 0.08));
        // The centre lies 30 px in from the right edge and 10 px below the top. With a radius of
        // 110 the disc reaches 140 px in from the right and 120 px down, and the clip cuts what
        // would pass the top and right edges.
        painter.drawEllipse(QPointF(card.right() - 30, card.top() + 10), 110, 110);
    }

private:
    SoftShadow _shadow{AppColors::withAlpha(AppColors::brandDeep, 0.28), 14, 5};
};

// One question that opens to show its answer.
class FaqItem : public QWidget {
public:
    // Stacks a tappable header over the answer. The header's closure keeps a plain `this`, which
    // holds because the header is a child of the item and dies with it.
    FaqItem(const QString &question, const QString &answer, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *header = new TapRow([this] { toggle(); });
        header->setObjectName(QStringLiteral("HelpSupportFaqQuestion"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM);
        row->setSpacing(AppMetrics::spaceM);
        row->addWidget(new IconLabel(icons::helpOutline, 20, AppColors::brandDark));
        auto *text = textLabel(question, 15, QFont::Medium, AppColors::textPrimary);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        _chevron = new IconLabel(icons::expandMore, 22, AppColors::textSecondary);
        row->addWidget(_chevron);
        _answer = textLabel(answer, 14, QFont::Normal, AppColors::textSecondary);
        _answer->setObjectName(QStringLiteral("HelpSupportFaqAnswer"));
        _answer->setWordWrap(true);
        // The extra 32 moves the answer past the header's icon: 20 px of glyph and 12 px of gap. A
        // change of the icon's size needs a matching change here.
        _answer->setContentsMargins(AppMetrics::spaceM + 32, 0, AppMetrics::spaceM, AppMetrics::spaceM);
        // An explicit hide survives the later show of the page, so the answer stays shut, and the
        // layout gives a hidden widget no space.
        _answer->hide();
        layout->addWidget(header);
        layout->addWidget(_answer);
    }

    // Flips the answer, then reads its new state to turn the chevron: the first tap shows the
    // answer and sets 180, the second hides it and sets 0. `isVisibleTo(this)` looks at the
    // answer's state within this item. `isVisible()` would be false whenever the page itself is
    // hidden, and a toggle would then never close the answer.
    void toggle()
    {
        _answer->setVisible(!_answer->isVisibleTo(this));
        _chevron->setRotation(_answer->isVisibleTo(this) ? 180 : 0);
    }

private:
    QLabel *_answer;
    IconLabel *_chevron;
};

} // namespace

QString HelpSupportScreen::supportChatId()
{
    return QStringLiteral(PLATTERA_SUPPORT_LINE_ID);
}

// The chat id goes in unescaped, so the build setting must hold characters that are valid in a URL
// path.
QString HelpSupportScreen::chatLink()
{
    return QStringLiteral("https://") + QStringLiteral(PLATTERA_SUPPORT_LINE_HOST) + QStringLiteral("/ti/p/~") +
           supportChatId();
}

QString HelpSupportScreen::formatPhone(const QString &digits)
{
    if (digits.size() != 10)
        return digits;
    // `isDigit` accepts the decimal digits of other scripts as well, so ten Thai digits are
    // grouped too.
    for (const QChar c : digits)
        if (!c.isDigit())
            return digits;
    // "0123456789" becomes "012-345-6789".
    return digits.left(3) + QLatin1Char('-') + digits.mid(3, 3) + QLatin1Char('-') + digits.mid(6);
}

QString HelpSupportScreen::supportPhoneDisplay()
{
    return formatPhone(QStringLiteral(PLATTERA_SUPPORT_PHONE));
}

// Built from the raw setting, not from the display text, so the grouping dashes stay out of the
// link.
QString HelpSupportScreen::supportPhoneLink()
{
    return QStringLiteral("tel:") + QStringLiteral(PLATTERA_SUPPORT_PHONE);
}

// `url` is taken by value so that the coroutine frame has its own copy; a reference could dangle
// once the caller has gone on while the launcher is still awaited.
QCoro::Task<bool> HelpSupportScreen::_openUrl(QString url)
{
    // Text that QUrl cannot parse becomes an empty address here.
    const QString address = QUrl(url).toString();
    try {
        co_return co_await UrlLauncher::openUrl(address);
    } catch (const std::exception &error) {
        // The contact rows drop the returned value, so this line is the page's own record of a
        // launcher that threw.
        qDebug().noquote() << "[Help] cannot open" << address << ":" << error.what();
    }
    co_return false;
}

HelpSupportScreen::HelpSupportScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HelpSupportScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    // `palette()` gives a const reference, hence the copy that is changed and set back. The Window
    // colour is what `setAutoFillBackground` paints with.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::background);
    setPalette(palette);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("HelpSupportColumn"));
    column->setMaximumWidth(kMaxContentWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(AppMetrics::spaceS, AppMetrics::spaceS, AppMetrics::spaceS, AppMetrics::spaceXl);
    columnLayout->setSpacing(AppMetrics::spaceS);
    columnLayout->addWidget(buildBanner());
    columnLayout->addWidget(sectionTitle(icons::supportAgent, QStringLiteral("ช่องทางติดต่อเจ้าหน้าที่")));
    columnLayout->addWidget(buildContacts());
    columnLayout->addWidget(sectionTitle(icons::helpOutline, QStringLiteral("คำถามที่พบบ่อย (FAQ)")));
    columnLayout->addWidget(buildFaq());
    columnLayout->addWidget(sectionTitle(icons::infoOutline, QStringLiteral("ข้อมูลระบบและเวอร์ชัน")));
    columnLayout->addWidget(buildVersion());
    // Takes up spare height in a tall window; without it the cards would be spread or stretched to
    // fill the column.
    columnLayout->addStretch();

    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(AppMetrics::spaceS, 0, AppMetrics::spaceS, 0);
    // The column takes nearly all the width up to its maximum; the two stretches share the rest equally.
    centring->addStretch(1);
    // With 1000 px inside the margins the column stops at its maximum of 640 and each side gets
    // about 180.
    centring->addWidget(column, 1000);
    centring->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("HelpSupportScroll"));
    // The content follows the viewport's width, which lets the wrapped texts reflow. This matters
    // because the horizontal bar is off and anything wider could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    centred->setAutoFillBackground(false);
    scroll->setWidget(centred);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar stays outside the scroll area, so the back button remains in reach while the content
    // moves.
    layout->addWidget(buildTopBar());
    layout->addWidget(scroll, 1);
}

QWidget *HelpSupportScreen::buildTopBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("HelpSupportTopBar"));
    bar->setFixedHeight(64);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceS, AppMetrics::spaceL, AppMetrics::spaceS);
    row->setSpacing(AppMetrics::spaceM);
    auto *back = new IconTileButton(icons::arrowBack, AppColors::textPrimary, AppColors::surface, 42);
    back->setObjectName(QStringLiteral("HelpSupportBack"));
    back->setGlyphSize(22);
    // `this` as context object ends the connection when the page is destroyed.
    connect(back, &QAbstractButton::clicked, this, [this] { closeCurrentPage(this); });
    row->addWidget(back);
    row->addWidget(textLabel(QStringLiteral("ความช่วยเหลือและการสนับสนุน"), 19, QFont::DemiBold, AppColors::textPrimary));
    row->addStretch();
    return bar;
}

QWidget *HelpSupportScreen::buildBanner()
{
    auto *banner = new BannerCard;
    banner->setObjectName(QStringLiteral("HelpSupportBanner"));
    auto *layout = new QVBoxLayout(banner);
    // Just the spacing is set: the inset from glow and card edge comes from BannerCard's contents
    // margins, and the layout's default margins add to it.
    layout->setSpacing(AppMetrics::spaceM);
    auto *top = new QHBoxLayout;
    top->setSpacing(AppMetrics::spaceL);
    auto *headset = new IconLabel(icons::headsetMic, 30, AppColors::textOnBrand);
    headset->setTile(AppColors::withAlpha(AppColors::surface, 0.2), 56, 18);
    top->addWidget(headset, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = textLabel(QStringLiteral("ศูนย์บริการลูกค้า Plattera"), 21, QFont::DemiBold, AppColors::textOnBrand);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto *line = textLabel(QStringLiteral("เราพร้อมช่วยเหลือและดูแลร้านค้าของคุณทุกวัน"), 14, QFont::Normal,
                           AppColors::withAlpha(AppColors::textOnBrand, 0.9));
    line->setWordWrap(true);
    texts->addWidget(line);
    top->addLayout(texts, 1);
    // Until this call the icon and texts have no parent; joining the outer layout hands them to
    // the banner.
    layout->addLayout(top);
    layout->addWidget(chip(QStringLiteral("เวลาทำการ: ทุกวัน 08:30 - 22:00 น."), AppColors::textOnBrand,
                           AppColors::withAlpha(AppColors::surface, 0.2), icons::schedule),
                      0, Qt::AlignLeft);
    return banner;
}

// The bottom margin is 0 while the top one is not, which places a heading nearer to the card it
// introduces than to the one above.
QWidget *HelpSupportScreen::sectionTitle(char16_t icon, const QString &text)
{
    auto *title = new QWidget;
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(AppMetrics::spaceL, AppMetrics::spaceM, AppMetrics::spaceL, 0);
    row->setSpacing(AppMetrics::spaceS);
    row->addWidget(new IconLabel(icon, 20, AppColors::brandDark));
    row->addWidget(textLabel(text, 16, QFont::DemiBold, AppColors::textPrimary));
    row->addStretch();
    return title;
}

// Makes both contact rows from one table, so they share a single layout and differ just in name,
// texts, icon, colour and link.
QWidget *HelpSupportScreen::buildContacts()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("HelpSupportContacts"));
    card->setPadding(AppMetrics::spaceS);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(AppMetrics::spaceXs);

    struct Contact {
        const char *name;
        QString title;
        QString subtitle;
        QString chipText;
        char16_t icon;
        QColor colour;
        QString link;
    };
    // The size 2 is repeated as the bound of the loop below; a further contact needs both raised.
    const Contact contacts[2] = {
        {"HelpSupportLineRow", QStringLiteral("LINE ติดต่อเจ้าหน้าที่"),
         QStringLiteral("ID: ") + supportChatId() + QStringLiteral(" (ตอบกลับเร็วที่สุด)"), QStringLiteral("แชทเลย"),
         icons::chatBubble, AppColors::lineGreen, chatLink()},
        {"HelpSupportPhoneRow", QStringLiteral("โทรศัพท์สายด่วน"), supportPhoneDisplay(), QStringLiteral("โทร"),
         icons::phone, AppColors::info, supportPhoneLink()},
    };
    for (int i = 0; i < 2; ++i) {
        const Contact &contact = contacts[i];
        const QString link = contact.link;
        // The closure holds a copy of the link because the table is gone when this method returns.
        // `_openUrl` is static and no page pointer is captured, so a launch still running after
        // the page closes does not reach into it.
        auto *row = new TapRow([link] { _openUrl(link); });
        row->setObjectName(QString::fromLatin1(contact.name));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM);
        line->setSpacing(AppMetrics::spaceM);
        auto *icon = new IconLabel(contact.icon, 24, contact.colour);
        icon->setTile(AppColors::withAlpha(contact.colour, 0.12), 48, 16);
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        for (QLabel *text : {textLabel(contact.title, 16, QFont::Medium, AppColors::textPrimary),
                             textLabel(contact.subtitle, 13, QFont::Normal, AppColors::textSecondary)}) {
            text->setWordWrap(true);
            texts->addWidget(text);
        }
        line->addLayout(texts, 1);
        line->addWidget(chip(contact.chipText, AppColors::brandDeep, AppColors::brandLight));
        // Drawn before each row but the first, which leaves no line at the card's top or bottom
        // edge.
        if (i > 0)
            layout->addWidget(divider());
        layout->addWidget(row);
    }
    return card;
}

// Each FaqItem keeps its own state, so opening one question leaves the others as they are.
QWidget *HelpSupportScreen::buildFaq()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("HelpSupportFaq"));
    card->setPadding(AppMetrics::spaceS);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(AppMetrics::spaceXs);
    const std::pair<QString, QString> questions[3] = {
        {QStringLiteral("วิธีเปลี่ยนชื่อร้านค้าหรือข้อมูลร้าน"),
         QStringLiteral("เข้าที่เมนู \"ตั้งค่าร้าน\" จากแถบเมนูด้านซ้าย เพื่อแก้ไขชื่อร้าน โลโก้ และข้อมูลภาษีได้ตลอดเวลา")},
        {QStringLiteral("เครื่องพิมพ์ใบเสร็จไม่ตอบสนองทำอย่างไร?"),
         QStringLiteral("ตรวจสอบว่าเปิด Bluetooth/LAN ของเครื่องพิมพ์แล้ว จากนั้นไปที่ \"ตั้งค่าใบเสร็จ\" "
                        "เพื่อเชื่อมต่อหรือทดสอบพิมพ์ใบเสร็จใหม่อีกครั้ง")},
        {QStringLiteral("การใช้งานแบบออฟไลน์ (เมื่อเน็ตหลุด)"),
         QStringLiteral("แอป Plattera มีระบบ Local Database สำรอง สามารถเปิดบิลและรับออเดอร์ได้ต่อเนื่อง "
                        "และระบบจะซิงก์ขึ้นคลาวด์อัตโนมัติเมื่ออินเทอร์เน็ตกลับมา")},
    };
    // The bound repeats the array's size of 3, and the index goes into the object names,
    // HelpSupportFaq0 to HelpSupportFaq2.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            layout->addWidget(divider());
        auto *item = new FaqItem(questions[i].first, questions[i].second);
        item->setObjectName(QStringLiteral("HelpSupportFaq%1").arg(i));
        layout->addWidget(item);
    }
    return card;
}

// Both texts are constants, `kVersionText` from the header and the edition label here; neither is
// read from the running program. The version takes the stretch, which pushes the label to the
// right edge.
QWidget *HelpSupportScreen::buildVersion()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("HelpSupportVersion"));
    auto *row = new QHBoxLayout(card);
    row->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(icons::terminal, 22, AppColors::textOnBrand);
    icon->setTile(AppColors::darkTile, 42, 13);
    row->addWidget(icon);
    auto *version = textLabel(kVersionText, 15, QFont::Medium, AppColors::textPrimary);
    version->setWordWrap(true);
    row->addWidget(version, 1);
    row->addWidget(textLabel(QStringLiteral("Stable Edition"), 14, QFont::DemiBold, AppColors::success));
    return card;
}

} // namespace app
