#include "app/kit/responsive_modal.h"
#include "app/kit/press_guard.h"

#include "app/kit/rounded_clip_effect.h"
#include "app/kit/text_entry.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDebug>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {

// The content's frame: the sheet's background, if any, with smooth rounded corners.
class ModalFrame : public QWidget {
public:
    ModalFrame(const QColor &background, QWidget *parent) : QWidget(parent), _background(background) {}

    void setRadii(qreal top, qreal bottom)
    {
        _top = top;
        _bottom = bottom;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_background.alpha() == 0)
            return;
        QPainter painter(this);
        if (_top <= 0 && _bottom <= 0) {
            painter.fillRect(rect(), _background);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(RoundedClipEffect::outline(QRectF(rect()), _top, _bottom), _background);
    }

private:
    QColor _background;
    qreal _top = 0;
    qreal _bottom = 0;
};

// Outlives the modal inside the awaiting coroutine, so the result arrives even when the window goes first.
class ModalCompletion : public QObject {
    Q_OBJECT
public:
    void complete(Json result)
    {
        if (done)
            return;
        done = true;
        value = std::move(result);
        emit finished();
    }
    bool done = false;
    Json value;

signals:
    void finished();
};

} // namespace

ResponsiveModal::ResponsiveModal(QWidget *content, bool asDialog, int maxWidth, const ResponsiveModalOptions &options,
                                 QWidget *parent)
    : OverlayEntry(parent), _content(content), _focusBefore(QApplication::focusWidget()), _asDialog(asDialog),
      _maxWidth(maxWidth), _options(options)
{
    setObjectName(asDialog ? QStringLiteral("ResponsiveModalDialog") : QStringLiteral("ResponsiveModalSheet"));
    setFocusPolicy(Qt::StrongFocus);
    // The frame paints the form's background itself, so the clip can round it smoothly. Anything opaque
    // inside would stop the pages behind from being painted under the cut corners, so the form sits in a
    // holder masked just inside the rounded outline.
    QColor background = asDialog ? QColor(Qt::transparent) : options.mobileBackgroundColor;
    if (content && content->autoFillBackground()) {
        if (background.alpha() == 0)
            background = content->palette().color(content->backgroundRole());
        content->setAutoFillBackground(false);
    }
    _frame = new ModalFrame(background, this);
    _frame->setObjectName(QStringLiteral("ResponsiveModalFrame"));
    auto *frameLayout = new QVBoxLayout(_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    _holder = new QWidget;
    _holder->setObjectName(QStringLiteral("ResponsiveModalHolder"));
    _holder->installEventFilter(this);
    frameLayout->addWidget(_holder);
    auto *layout = new QVBoxLayout(_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        layout->addWidget(content);
        content->installEventFilter(this);
    }
    if (asDialog) {
        _topRadius = _bottomRadius = kDialogRadius;
    } else if (options.mobileShape) {
        _topRadius = options.mobileShape->topRadius;
    }
    static_cast<ModalFrame *>(_frame)->setRadii(_topRadius, _bottomRadius);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocus(now); });
    // Opened by a tap, it must not be closed by that tap's second half landing on its barrier or a button.
    refuseSecondPress(this);
    animate(1.0, kOpenMs);
}

QRect ResponsiveModal::dialogRect(const QSize &window, int maxWidth, const std::function<int(int)> &heightForWidth)
{
    const int width = qMax(0, qMin(maxWidth, window.width() - 2 * kEdgeGap));
    const int limit = qMin(int(window.height() * kMaxHeightShare), window.height() - 2 * kEdgeGap);
    const int height = qMax(0, qMin(heightForWidth(width), limit));
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

QRect ResponsiveModal::sheetRect(const QSize &window, const std::function<int(int)> &heightForWidth)
{
    const int height = qMax(0, qMin(heightForWidth(window.width()), int(window.height() * kMaxHeightShare)));
    return QRect(0, window.height() - height, window.width(), height);
}

ResponsiveModal *ResponsiveModal::of(QWidget *from)
{
    for (QWidget *widget = from; widget; widget = widget->parentWidget())
        if (auto *modal = qobject_cast<ResponsiveModal *>(widget))
            return modal;
    return nullptr;
}

void ResponsiveModal::pop(QWidget *from, Json result)
{
    if (ResponsiveModal *modal = of(from))
        modal->done(std::move(result));
}

QRect ResponsiveModal::frameGeometry() const
{
    return _frame->geometry();
}

int ResponsiveModal::contentHeightFor(int width) const
{
    if (!_content)
        return 0;
    QLayout *layout = _content->layout();
    int height = 0;
    if (_content->hasHeightForWidth()) {
        height = _content->heightForWidth(width);
        // A form that measures itself is taken at its word; one measured by its layout may be short.
        if (layout && height == layout->totalHeightForWidth(width))
            height += scrolledShortfall();
    } else {
        height = _content->sizeHint().height();
        if (layout && height == layout->totalSizeHint().height())
            height += scrolledShortfall();
    }
    // A form of a set height is that tall: its layout's measure alone left its bottom (its buttons) below
    // the window.
    return qBound(_content->minimumHeight(), height, _content->maximumHeight());
}

QList<QScrollArea *> ResponsiveModal::scrolledColumns() const
{
    QList<QScrollArea *> columns;
    for (QScrollArea *scroll : _content->findChildren<QScrollArea *>()) {
        if (!scroll->widget() || !scroll->isVisibleTo(_content) ||
            scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        bool nested = false;
        for (QWidget *up = scroll->parentWidget(); up && up != _content; up = up->parentWidget())
            nested = nested || qobject_cast<QScrollArea *>(up);
        if (!nested)
            columns << scroll;
    }
    return columns;
}

int ResponsiveModal::scrolledShortfall() const
{
    // A scroll area asks for at most about 24 lines, so a form whose column scrolls would open that short,
    // its button below the fold, where the window has room. The column asks for its whole height instead
    // (its own maximum kept); the modal's share of the window still bounds a long one.
    int shortfall = 0;
    for (QScrollArea *scroll : scrolledColumns()) {
        const int natural =
            qMin(scroll->widget()->sizeHint().height() + 2 * scroll->frameWidth(), scroll->maximumHeight());
        const int asked = qBound(scroll->minimumHeight(), scroll->sizeHint().height(), scroll->maximumHeight());
        shortfall = qMax(shortfall, natural - asked);
    }
    return shortfall;
}

void ResponsiveModal::placeIn(const QRect &area)
{
    setGeometry(area);
    const auto height = [this](int width) { return contentHeightFor(width); };
    _target = _asDialog ? dialogRect(area.size(), _maxWidth, height) : sheetRect(area.size(), height);
    applyProgress();
}

void ResponsiveModal::applyProgress()
{
    const qreal t = _progress;
    if (_asDialog) {
        _frame->setGeometry(_target);
        if (_clip) {
            _clip->setOpacity(t);
            _clip->setScale(0.96 + 0.04 * t);
        }
    } else {
        _frame->setGeometry(_target.translated(0, int((1 - t) * _target.height())));
    }
    update();
}

void ResponsiveModal::focusFirstControl()
{
    // Nobody asked to type in a form that came by itself: Escape and Enter still reach it.
    if (_options.opensByItself) {
        setFocus(Qt::PopupFocusReason);
        return;
    }
    // A form that says where typing goes (its focus proxy, or itself) gets the keys; what it leaves reaches
    // the modal (Escape, Enter).
    if (_content && (_content->focusProxy() || (_content->focusPolicy() & Qt::TabFocus))) {
        _content->setFocus(Qt::PopupFocusReason);
        return;
    }
    // Else its first field, where what is typed is meant to go (a ✕ or a tab before it would take the
    // typing for nothing), or, with none, its first control.
    QWidget *first = nullptr;
    if (_content) {
        for (QWidget *widget = _content->nextInFocusChain(); widget && _content->isAncestorOf(widget);
             widget = widget->nextInFocusChain()) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(_content))
                continue;
            if (isTextEntry(widget)) {
                first = widget;
                break;
            }
            if (!first)
                first = widget;
        }
    }
    if (first)
        first->setFocus(Qt::TabFocusReason);
    else
        setFocus(Qt::PopupFocusReason);
}

bool ResponsiveModal::isTopModal() const
{
    if (!parentWidget())
        return false;
    const QObjectList &siblings = parentWidget()->children(); // in stacking order, lowest first
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        const auto *modal = qobject_cast<const ResponsiveModal *>(*it);
        if (modal && !modal->isClosing() && modal->isVisible())
            return modal == this;
    }
    return false;
}

void ResponsiveModal::keepFocus(QWidget *now)
{
    if (_closing || !isVisible() || (now && (now == this || isAncestorOf(now))))
        return;
    // The window lost the keyboard to another one: the field that had it is the one Qt gives it back to.
    if (!now && !isActiveWindow())
        return;
    // Pop-ups (a combo box's list, a menu) are windows of their own: leave them be.
    if (now && now->window() != window())
        return;
    if (isTopModal())
        setFocus(Qt::OtherFocusReason);
}

void ResponsiveModal::giveFocusBack()
{
    // Left to Qt, the keyboard would go on from the hidden form to whatever follows it in the window: a row's
    // remove button, the page's back button. A form that sent it somewhere itself is left to it.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    QWidget *before = _focusBefore;
    if (before && before->isVisible() && before->isEnabled() && before->window() == window() && !isAncestorOf(before))
        before->setFocus(Qt::OtherFocusReason);
}

void ResponsiveModal::setMoving(bool moving)
{
    if (!rounded() || moving == (_clip != nullptr))
        return;
    if (moving) {
        _clip = new RoundedClipEffect(_frame);
        _clip->setRadii(_topRadius, _bottomRadius);
        _frame->setGraphicsEffect(_clip);
    } else {
        _frame->setGraphicsEffect(nullptr); // deletes the effect; the frame and its children repaint whole
        _clip = nullptr;
    }
}

void ResponsiveModal::animate(qreal to, int ms)
{
    if (_animation)
        _animation->stop();
    setMoving(true);
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(ms);
    animation->setStartValue(_progress);
    animation->setEndValue(to);
    animation->setEasingCurve(to > _progress ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        applyProgress();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        _progress = to;
        applyProgress();
        if (_closing) {
            remove();
            return;
        }
        setMoving(false);
    });
    _animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ResponsiveModal::done(Json result)
{
    if (_closing)
        return;
    _closing = true;
    _result = std::move(result);
    // A closing form takes no more presses or keys: a second tap on its main button, or Enter, while it
    // fades would save it again.
    holdInput(this);
    giveFocusBack();
    // Closed by a press: its double-click partner is not for what the modal leaves uncovered either.
    if (parentWidget())
        refuseSecondPress(window());
    emit finished();
    animate(0.0, kCloseMs);
}

void ResponsiveModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor barrier = _options.barrierColor;
    barrier.setAlphaF(float(barrier.alphaF() * _progress));
    painter.fillRect(rect(), barrier);
}

void ResponsiveModal::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_options.barrierDismissible && !_target.contains(event->position().toPoint()))
        done(Json());
}

void ResponsiveModal::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click on the barrier: the first already did what a tap there does.
    event->accept();
}

void ResponsiveModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        done(Json());
        return;
    }
    // Enter in a field of the form (the field passes it on) does what the form's main button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _content) {
        for (QPushButton *button : _content->findChildren<QPushButton *>())
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                event->accept();
                button->click();
                return;
            }
    }
    OverlayEntry::keyPressEvent(event);
}

bool ResponsiveModal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _holder && event->type() == QEvent::Resize && rounded()) {
        // One pixel inside the smooth outline: the clip draws the edge from the frame's own background.
        const QRectF inner = QRectF(_holder->rect()).adjusted(1, 1, -1, -1);
        const QPolygon outline = RoundedClipEffect::outline(inner, _topRadius, _bottomRadius).toFillPolygon().toPolygon();
        _holder->setMask(QRegion(outline));
    }
    if (watched == _content && event->type() == QEvent::LayoutRequest && parentWidget())
        placeIn(parentWidget()->rect());
    return OverlayEntry::eventFilter(watched, event);
}

void setFormGround(QWidget *form, const QColor &colour)
{
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, colour);
    form->setPalette(palette);
    form->setAutoFillBackground(true);
}

QCoro::Task<Json> showResponsiveModal(ModalBuilder builder, QWidget *context, int maxWidth,
                                      ResponsiveModalOptions options)
{
    AppOverlay *overlay = context ? AppOverlay::of(context) : AppOverlay::root();
    if (!overlay) {
        qDebug() << "[Modal] no overlay to show the form on";
        co_return Json();
    }
    // The form is chosen by the window's width at the call.
    const bool asDialog = ResponsiveModal::usesDialog(overlay->host()->width());
    ModalCompletion completion;
    auto *modal = new ResponsiveModal(builder(), asDialog, maxWidth, options);
    QObject::connect(modal, &ResponsiveModal::finished, &completion,
                     [&completion, modal] { completion.complete(modal->result()); });
    QObject::connect(modal, &QObject::destroyed, &completion, [&completion] { completion.complete(Json()); });
    overlay->insert(modal);
    modal->focusFirstControl();
    if (!completion.done)
        co_await qCoro(&completion, &ModalCompletion::finished);
    co_return completion.value;
}

} // namespace app

#include "responsive_modal.moc"
