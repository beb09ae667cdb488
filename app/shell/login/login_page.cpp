/*
 * Shows the sign-in page as a card centred in a scroll area and swaps the card's content when the
 * state's step changes. LoginPageState holds the step, the typed text, the message and the busy
 * flags; its changed signal runs refresh(), which rebuilds for a new step and otherwise updates
 * the widgets in place. Clicks and Enter go the other way, as calls into the state. buildStep()
 * ends with refresh(), so a new step gets its busy, message and password look from the same code.
 * The card's height follows from its width, so fitCard() comes after changes to width, padding or
 * text.
 */
#include "app/shell/login/login_page.h"

#include "app/kit/card.h"
#include "app/kit/kelvaro_loading.h"
#include "app/shell/login/auth_look.h"
#include "app/shell/login/login_errors.h"
#include "app/shell/login/login_page_state.h"
#include "app/shell/login/progress_ring.h"
#include "app/main.h"
#include "app/kit/navigator.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QAction>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTimer>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace Icons = theme::MaterialIcons;

namespace {

constexpr int kStepFadeMs = 220;

// The ring of the product's logo, cut out of the picture and set in a rounded frame.
QPixmap logoPixmap(int side)
{
    // Painted in raw pixels at twice the logical size; the ratio set after painting makes it come
    // out sharp at `side`. For 64 the pixmap is 128 pixels wide and the corner radius 64 × 0.56 ≈
    // 36 pixels, so about 18 on screen.
    QPixmap frame(side * 2, side * 2);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side * 2, side * 2), side * 0.56, side * 0.56);
    painter.fillPath(rounded, AppColors::brandLight);
    const QImage logo(QDir(assetsDirectory()).filePath(QStringLiteral("app_logo.png")));
    if (!logo.isNull()) {
        // The picture holds the ring above the product's name; the name is set as text below it.
        const QRect ring(logo.width() / 2 - logo.height() * 0.33, 0, logo.height() * 0.66, logo.height() * 0.66);
        const QRectF target =
            QRectF(0, 0, side * 2, side * 2).adjusted(side * 0.36, side * 0.36, -side * 0.36, -side * 0.36);
        // Drawn in the brand's deep green rather than the picture's black.
        QImage tinted(ring.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the alpha in it decides below where the green
        // goes, so it must start out transparent.
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawImage(QPoint(0, 0), logo, ring);
        // SourceIn keeps the alpha already in the image and takes the colour from the fill, so
        // soft edges stay soft. A plain fill would give a solid square.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), AppColors::brandDeep);
        tint.end();
        painter.drawImage(target, tinted);
    }
    painter.end();
    frame.setDevicePixelRatio(2.0);
    return frame;
}

QIcon googleIcon(int side)
{
    QSvgRenderer svg(QDir(assetsDirectory()).filePath(QStringLiteral("google_g.svg")));
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    if (svg.isValid()) {
        QPainter painter(&pixmap);
        svg.render(&painter);
    }
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// The role is set before the label is shown, because Qt does not restyle a widget by itself when
// such a property changes later. Wrapping is on, which makes the card's height depend on its
// width.
QLabel *roleLabel(const QString &text, const QString &role, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(text);
    label->setProperty("textRole", role);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Order matters here: refresh() touches the card and the loader, so the lasting widgets exist
// before buildStep() runs, and the signals are connected before open() so that nothing it emits is
// lost. Later steps replace only the content inside the card.
LoginPage::LoginPage(AuthStep step, QWidget *parent)
    : QWidget(parent), _state(new LoginPageState(step)), _builtStep(step)
{
    setObjectName(QStringLiteral("LoginPage"));

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Made see-through, otherwise the area and its viewport would cover the backdrop that
    // paintEvent() draws on the page.
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _centre = new QWidget;
    _centre->setObjectName(QStringLiteral("LoginCentre"));
    auto *centre = new QVBoxLayout(_centre);
    _card = new Card;
    _card->setObjectName(QStringLiteral("LoginCard"));
    _card->setRadius(28);
    _card->setPadding(QMargins(28, 28, 28, 22));
    _cardLayout = new QVBoxLayout(_card);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    centre->addStretch();
    centre->addWidget(_card, 0, Qt::AlignHCenter);
    centre->addStretch();
    _scroll->setWidget(_centre);
    // The page's own bar floats over the right edge, so the centred card never moves when it appears.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _overlayBar = new QScrollBar(Qt::Vertical, this);
    _overlayBar->setObjectName(QStringLiteral("LoginScrollBar"));
    _overlayBar->hide();
    QScrollBar *inner = _scroll->verticalScrollBar();
    // The hidden inner bar still does the scrolling; the overlay copies its range. A range of 0 to
    // 0 hides the overlay, 0 to 140 shows it.
    connect(inner, &QScrollBar::rangeChanged, _overlayBar, [this](int minimum, int maximum) {
        _overlayBar->setRange(minimum, maximum);
        _overlayBar->setPageStep(_scroll->verticalScrollBar()->pageStep());
        _overlayBar->setVisible(maximum > minimum);
        _overlayBar->raise();
    });
    // The two bars drive each other without looping, since setValue() emits valueChanged only when
    // the value really differs.
    connect(inner, &QScrollBar::valueChanged, _overlayBar, &QScrollBar::setValue);
    connect(_overlayBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    _loader = new KelvaroLoading(true, kLoaderMessage, this);
    _loader->setObjectName(QStringLiteral("LoginLoader"));
    // It only covers: the busy flag already disables the buttons.
    _loader->setAttribute(Qt::WA_TransparentForMouseEvents);
    _loader->hide();

    connect(_state, &LoginPageState::changed, this, &LoginPage::refresh);
    connect(_state, &LoginPageState::openPos, this, &LoginPage::openPos);
    connect(_state, &LoginPageState::openOnboarding, this, &LoginPage::openOnboarding);
    buildStep();
    _state->open();
}

LoginPage::~LoginPage()
{
    _state->close();
}

void LoginPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AuthLook::paintBackdrop(painter, rect());
}

// Places the children by hand, as the page has no layout of its own. The density sets the card's
// padding, then the width is fixed, and fitCard() comes last because it works out the height from
// both.
void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _scroll->setGeometry(rect());
    _loader->setGeometry(rect());
    const int barWidth = _overlayBar->sizeHint().width();
    _overlayBar->setGeometry(width() - barWidth, 0, barWidth, height());
    const int margin = height() >= 820 ? 28 : 8;
    _centre->layout()->setContentsMargins(AppMetrics::spaceS, margin, AppMetrics::spaceS, margin);
    applyDensity();
    // As wide as the card may be, narrower only when the window is.
    const QMargins shadow = _card->shadowMargins();
    // The bar's width is taken off twice, so the centred card stays clear of the bar on the right
    // and balanced on the left. The shadow margins are added to the maximum because the fixed
    // width applies to the whole widget.
    const int room = width() - 2 * AppMetrics::spaceS - 2 * barWidth;
    _card->setFixedWidth(qMin(AuthLook::kCardMaxWidth + shadow.left() + shadow.right(), room));
    fitCard();
}

// Brings the parts that follow the state up to date. For a new step buildStep() runs first; it
// records the step before it calls refresh() again, so the inner call does not rebuild and the
// nesting ends there. The rest then runs once more on the same widgets.
void LoginPage::refresh()
{
    if (!_built || _builtStep != _state->_step)
        buildStep();
    // Set on each refresh because the title also depends on _otpType; the subtitle follows from
    // the step alone and is written only in buildHeader().
    _title->setText(LoginPageState::headerTitle(_state->_step, _state->_otpType));
    refreshMessageBox();

    const bool busy = _state->_loading;
    // A button that must lock while a call runs has to be added to this list by its build method.
    // Entries whose widget is gone are skipped.
    for (const QPointer<QWidget> &widget : _busyDisabled)
        if (widget)
            widget->setEnabled(!busy);
    _primary->setText(busy ? QString() : LoginPageState::primaryLabel(_state->_step));
    _primaryRing->setVisible(busy);

    // One flag serves the step's password fields together, so a password and its confirmation are
    // revealed at the same time.
    for (const auto &[field, eye] : _passwordFields) {
        field->setEchoMode(_state->_showPassword ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(AuthLook::glyphIcon(_state->_showPassword ? Icons::visibilityOff : Icons::visibility,
                                         AppColors::textSecondary, 20));
    }
    if (LoginPageState::isOwnerAndShopStep(_state->_step))
        refreshOwnerAndShop();

    fitCard();
    // Widgets added to a shown layout appear once the event loop is back; fit again then.
    QTimer::singleShot(0, this, &LoginPage::fitCard);
    const bool covered = _state->_loading || _state->_routing;
    _loader->setVisible(covered);
    if (covered)
        _loader->raise();
}

bool LoginPage::isCompact() const
{
    // The default 1280 × 720 window: every step, with a message, fits without scrolling.
    return height() < 820;
}

void LoginPage::applyDensity()
{
    const bool compact = isCompact();
    _card->setPadding(compact ? QMargins(26, 18, 26, 14) : QMargins(28, 28, 28, 22));
    if (_stepColumn)
        _stepColumn->setSpacing(compact ? AppMetrics::spaceM : AppMetrics::spaceL);
    // Drawing the logo reads the picture from disk, so it is done only when the density flips, not
    // on each resize event.
    if (_logo && _logoCompact != compact) {
        _logoCompact = compact;
        _logo->setPixmap(logoPixmap(compact ? 40 : 64));
    }
    if (_title)
        _title->setStyleSheet(compact ? QStringLiteral("font-size: 22px;") : QStringLiteral("font-size: 26px;"));
}

// The first build happens in the constructor, while the page is still hidden, and
// focusFirstField() gives no focus to a hidden page, so it is called again here.
void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusFirstField();
}

void LoginPage::focusFirstField()
{
    // The e-mail (or the step's first field) is ready for typing, unless the user is already in a field.
    for (QLineEdit *field : _fields)
        if (field->hasFocus())
            return;
    if (!_fields.isEmpty() && isVisible())
        _fields.first()->setFocus(Qt::OtherFocusReason);
}

// Reads the card's present width, so the width has to be set before. The height is fixed, not a
// minimum, so the card also shrinks when a message goes away.
void LoginPage::fitCard()
{
    // Wrapped texts make the card's height depend on its width, which a scroll area does not ask
    // about: the card takes the height its width needs and the page scrolls when that is too tall.
    if (_card->hasHeightForWidth())
        _card->setFixedHeight(_card->heightForWidth(_card->width()));
}

// Replaces the card's content with the widgets of the state's current step; called by the
// constructor and by refresh(). Typed text lives in the state's controllers, not in these widgets,
// so deleting the old fields does not lose it.
void LoginPage::buildStep()
{
    // Taken before the recorded step is overwritten, and false for the first build, so the page
    // opens without a fade.
    const bool stepChanged = _built && _builtStep != _state->_step;
    // Recorded before the rest, since refresh() at the end compares them with the state and would
    // otherwise build again without end.
    _built = true;
    _builtStep = _state->_step;
    // These lists and pointers refer to the old step's widgets, so they are emptied before the new
    // ones are made. The phone pointers staying null tells refreshOwnerAndShop() that a step has
    // no shop phone.
    _busyDisabled.clear();
    _fields.clear();
    _passwordFields.clear();
    _shopPhone = nullptr;
    _suggestion = nullptr;
    _suggestionNumber = nullptr;
    if (_stepContent) {
        // Deleted later: the change may come from one of its own buttons.
        _stepContent->hide();
        // Until the event loop deletes it, the old content is still in the card's layout; being
        // hidden, it takes no room beside the new one.
        _stepContent->deleteLater();
    }

    _stepContent = new QWidget;
    _stepContent->setObjectName(QStringLiteral("LoginStepContent"));
    _stepContent->setProperty("step", int(_builtStep));
    auto *column = new QVBoxLayout(_stepContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceL);
    _stepColumn = column;
    column->addWidget(buildHeader());

    _messageHolder = new QWidget;
    _messageHolder->setObjectName(QStringLiteral("LoginMessageHolder"));
    auto *holder = new QVBoxLayout(_messageHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_messageHolder);

    column->addWidget(buildFields(_builtStep));

    _primary = new QPushButton(LoginPageState::primaryLabel(_builtStep));
    _primary->setObjectName(QStringLiteral("LoginPrimaryButton"));
    _primary->setMinimumHeight(AuthLook::kButtonHeight);
    _primary->setCursor(Qt::PointingHandCursor);
    _primary->setFont(AppFonts::ui(16, QFont::Medium));
    auto *ringLayout = new QHBoxLayout(_primary);
    _primaryRing = new ProgressRing(22, AppColors::textOnBrand);
    ringLayout->addWidget(_primaryRing, 0, Qt::AlignCenter);
    _primaryRing->hide();
    connect(_primary, &QPushButton::clicked, this, &LoginPage::submit);
    // Enter on the focused button presses it.
    _primary->setAutoDefault(true);
    _busyDisabled << _primary;
    column->addWidget(_primary);

    if (LoginPageState::_showGoogle(_builtStep))
        column->addWidget(buildGoogleSection(_builtStep));
    column->addWidget(buildFooter(_builtStep));

    _cardLayout->addWidget(_stepContent);
    // The effect belongs to the content and the animation to the effect, so both go with the
    // content if the step changes again before the fade is over.
    if (stepChanged) {
        auto *fade = new QGraphicsOpacityEffect(_stepContent);
        _stepContent->setGraphicsEffect(fade);
        auto *animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(kStepFadeMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QPointer<QWidget> content = _stepContent;
        // Takes the effect off after the fade, because while it is set the content is drawn
        // through an off-screen picture. The call also deletes the effect.
        connect(animation, &QPropertyAnimation::finished, _stepContent, [content] {
            if (content)
                content->setGraphicsEffect(nullptr);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Density comes first: it sets the padding, spacing and title size from which refresh() works
    // out the card's height.
    applyDensity();
    refresh();
    QTimer::singleShot(0, this, &LoginPage::focusFirstField);
}

QWidget *LoginPage::buildHeader()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, AppMetrics::spaceXs);
    column->setSpacing(AppMetrics::spaceXs);
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("LoginLogo"));
    _logo = logo;
    _logoCompact = isCompact();
    logo->setPixmap(logoPixmap(_logoCompact ? 40 : 64));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(AppMetrics::spaceXs);

    auto *caption = new QLabel(QStringLiteral("POS Plattera"));
    caption->setFont(AppFonts::ui(14, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(AppColors::brandDeep.name()));
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);

    _title = roleLabel(LoginPageState::headerTitle(_builtStep, _state->_otpType), QStringLiteral("heading"),
                       Qt::AlignCenter);
    _title->setObjectName(QStringLiteral("LoginTitle"));
    column->addWidget(_title);
    _subtitle = roleLabel(LoginPageState::headerSubtitle(_builtStep), QStringLiteral("subtitle"), Qt::AlignCenter);
    _subtitle->setObjectName(QStringLiteral("LoginSubtitle"));
    _subtitle->setStyleSheet(QStringLiteral("font-size: 14px;"));
    column->addWidget(_subtitle);
    return header;
}

void LoginPage::refreshMessageBox()
{
    QLayout *holder = _messageHolder->layout();
    // takeAt() hands the item to the caller, and deleting a layout item does not delete the widget
    // it holds, so both are deleted here.
    while (QLayoutItem *item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty but visible holder would still cost the column one extra spacing; a hidden one is
    // left out of the layout.
    _messageHolder->setVisible(_state->_message.has_value());
    if (!_state->_message)
        return;

    const bool error = _state->_messageIsError;
    const QColor accent = error ? AppColors::error : AppColors::success;
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("LoginMessageBox"));
    box->setProperty("error", error);
    // Selecting by object name keeps the border and background off the labels and buttons inside.
    // HexArgb is needed because the plain colour name drops the alpha.
    box->setStyleSheet(QStringLiteral("#LoginMessageBox { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(AppColors::withAlpha(accent, 0.08).name(QColor::HexArgb),
                                AppColors::withAlpha(accent, 0.28).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(AuthLook::glyphIcon(error ? Icons::errorOutline : Icons::checkCircle, accent, 20).pixmap(20, 20));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(*_state->_message);
    text->setObjectName(QStringLiteral("LoginMessageText"));
    text->setWordWrap(true);
    text->setFont(AppFonts::ui(14));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(accent.darker(115).name()));
    row->addWidget(text, 1);
    column->addLayout(row);

    if (_state->_message->contains(kAlreadyRegisteredMarker)) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(AppMetrics::spaceS);
        auto *login = new QPushButton(QStringLiteral("เข้าสู่ระบบ"));
        login->setObjectName(QStringLiteral("MessageLoginButton"));
        auto *reset = new QPushButton(QStringLiteral("รีเซ็ตรหัสผ่าน"));
        reset->setObjectName(QStringLiteral("MessageResetButton"));
        reset->setProperty("variant", QStringLiteral("secondary"));
        for (QPushButton *button : {login, reset}) {
            button->setCursor(Qt::PointingHandCursor);
            actions->addWidget(button, 1);
        }
        connect(login, &QPushButton::clicked, _state, [this] { _state->_setStep(AuthStep::login); });
        connect(reset, &QPushButton::clicked, _state, [this] { _state->_setStep(AuthStep::recovery); });
        column->addLayout(actions);
    }
    holder->addWidget(box);
}

// Reached from the main button and from Enter in a field. The page picks no action by step;
// _submit is the same entry for each of them.
void LoginPage::submit()
{
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    _state->start(&LoginPageState::_submit);
}

void LoginPage::openPos(const QString &brandId)
{
    if (Navigator *navigator = Navigator::root())
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/pos"), {}, Json{{"brandId", brandId.toStdString()}});
}

void LoginPage::openOnboarding(const QString &brandId, bool replaceStack)
{
    Navigator *navigator = Navigator::root();
    if (!navigator)
        return;
    const Json arguments{{"brandId", brandId.toStdString()}};
    if (replaceStack)
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/onboarding"), {}, arguments);
    else
        navigator->pushNamed(QStringLiteral("/onboarding"), arguments);
}

QWidget *LoginPage::buildGoogleSection(AuthStep step)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppMetrics::spaceM);
    auto *divider = new QHBoxLayout;
    // A widget can sit in only one place, so each side of the word gets its own line.
    const auto line = [] {
        auto *rule = new QFrame;
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::border.name()));
        return rule;
    };
    divider->addWidget(line(), 1);
    divider->addWidget(roleLabel(QStringLiteral("หรือ"), QStringLiteral("caption"), Qt::AlignCenter));
    divider->addWidget(line(), 1);
    column->addLayout(divider);

    auto *google = new QPushButton(step == AuthStep::register_ ? QStringLiteral("สมัครด้วย Google")
                                                               : QStringLiteral("เข้าสู่ระบบด้วย Google"));
    google->setObjectName(QStringLiteral("GoogleButton"));
    google->setProperty("variant", QStringLiteral("secondary"));
    google->setIcon(googleIcon(20));
    google->setIconSize(QSize(20, 20));
    google->setMinimumHeight(AuthLook::kButtonHeight);
    google->setCursor(Qt::PointingHandCursor);
    connect(google, &QPushButton::clicked, this, [this] {
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        _state->start(&LoginPageState::_googleAuth);
    });
    _busyDisabled << google;
    column->addWidget(google);
    return section;
}

// Chooses the way out of the step. Sign-in offers registration and returns early; registration,
// recovery and the code step go back by a plain change of step, the owner-and-shop step through
// _leaveOwnerAndShop. A step that matches none of these shows only the closing line.
QWidget *LoginPage::buildFooter(AuthStep step)
{
    auto *footer = new QWidget;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, AppMetrics::spaceXs, 0, 0);
    column->setSpacing(AppMetrics::spaceS);
    if (step == AuthStep::login) {
        auto *row = new QHBoxLayout;
        row->addStretch();
        QLabel *question = roleLabel(QStringLiteral("ยังไม่มีบัญชีร้านค้า?"), QStringLiteral("subtitle"), Qt::AlignVCenter);
        question->setWordWrap(false);
        question->setStyleSheet(QStringLiteral("font-size: 14px;"));
        row->addWidget(question, 0, Qt::AlignVCenter);
        QPushButton *join = AuthLook::linkButton(QStringLiteral("สมัครสมาชิกใหม่"), QStringLiteral("RegisterLink"));
        connect(join, &QPushButton::clicked, _state, [this] { _state->_setStep(AuthStep::register_); });
        row->addWidget(join, 0, Qt::AlignVCenter);
        row->addStretch();
        column->addLayout(row);
        return footer;
    }
    // The lambda borrows `column` by reference and is used only during this call. What outlives
    // the call is `go`, which is moved into the connection and captures just the page.
    auto backToLogin = [&](std::function<void()> go) {
        QPushButton *back = AuthLook::linkButton(QStringLiteral("กลับหน้าเข้าสู่ระบบ"), QStringLiteral("BackToLoginLink"));
        back->setIcon(AuthLook::glyphIcon(Icons::arrowBack, AppColors::brandDeep, 18));
        connect(back, &QPushButton::clicked, _state, std::move(go));
        column->addWidget(back, 0, Qt::AlignHCenter);
    };
    if (step == AuthStep::register_ || step == AuthStep::recovery || step == AuthStep::checkEmail)
        backToLogin([this] { _state->_setStep(AuthStep::login); });
    else if (LoginPageState::isOwnerAndShopStep(step))
        // The signed-in account has no store: back to the sign-in means signing it out.
        backToLogin([this] { _state->start(&LoginPageState::_leaveOwnerAndShop); });
    auto *everywhere = roleLabel(QStringLiteral("บัญชีเดียว ใช้งานได้ทุกอุปกรณ์ทั้ง Mac, iPad, Android และเว็บไซต์"),
                                 QStringLiteral("caption"), Qt::AlignCenter);
    everywhere->setObjectName(QStringLiteral("LoginEverywhereLine"));
    column->addWidget(everywhere);
    return footer;
}

} // namespace app
