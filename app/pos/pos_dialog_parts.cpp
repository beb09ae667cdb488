/*
 * Builds the shared pieces of the sales screen's dialogs (painted body, buttons, texts, header)
 * and shows a form as a bottom sheet whose result a coroutine can await. The widget builders
 * return widgets without a parent, so the caller must put them in a layout or give them an owner.
 * showPosSheet wraps the caller's form in a SheetHolder, puts that in a modal on the overlay and
 * suspends. A SheetCompletion in the coroutine's own frame carries the result across, because the
 * modal may be gone by the time the coroutine resumes.
 */
#include "app/pos/pos_dialog_parts.h"

#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/pos/pos_style.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::pos {

using theme::AppColors;
using theme::AppFonts;

PosDialogBody::PosDialogBody(const QColor &background, QWidget *parent) : QWidget(parent), _background(background)
{
}

void PosDialogBody::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_background);
    if (_topRadius <= 0) {
        painter.drawRect(rect());
        return;
    }
    // Only the top corners may look round, so the rounded shape is made _topRadius taller than the
    // widget and the surplus is clipped. With a height of 300 and a radius of 20 the shape is 320
    // tall: its lower corners start to bend at y 300, just out of sight. The outline's bottom edge
    // falls outside too, so the border shows on the top and sides alone.
    const QRectF area = rect();
    QPainterPath path;
    path.addRoundedRect(area.adjusted(0, 0, 0, _topRadius), _topRadius, _topRadius);
    painter.setClipRect(area);
    painter.drawPath(path);
    painter.setPen(QPen(AppColors::black(20), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void PosDialogBody::keyPressEvent(QKeyEvent *event)
{
    // Handles both the main and the keypad Enter, but only when a handler is set. Other keys go to
    // the base class, which ignores them so that they can reach the parent widget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && _onEnter) {
        event->accept();
        _onEnter();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The owner gets a layout without margins holding one painted body, and the returned layout is the
// one inside that body, where the caller adds its content. `body` may be null when the caller has
// no use for the face itself.
QVBoxLayout *posDialogFrame(QWidget *owner, const QMargins &margins, int spacing, PosDialogBody **body)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *face = new PosDialogBody;
    outer->addWidget(face);
    auto *layout = new QVBoxLayout(face);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    if (body)
        *body = face;
    return layout;
}

QPushButton *posCloseButton(const QString &name)
{
    auto *close = new QPushButton(QString(QChar(PosIcons::close)));
    close->setObjectName(name);
    close->setFont(AppFonts::icon(18));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    // The radius is half of the fixed 36 pixels, which makes the button a circle; changing the
    // size means changing both, and the heights in the style sheet as well.
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                        " padding: 0; min-height: 36px; max-height: 36px; min-width: 36px; font-family: 'Material Icons'; }")
                             .arg(PosColors::greyPale.name(), AppColors::textPrimary.name()));
    return close;
}

QPushButton *posButton(const QString &text, PosButtonKind kind, int height)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(height);
    QString background, colour, border, pressed;
    switch (kind) {
    case PosButtonKind::Dark:
        background = PosColors::ink.name(), colour = AppColors::textOnBrand.name(), border = PosColors::ink.name();
        pressed = AppColors::darkTilePressed.name();
        break;
    case PosButtonKind::Outline:
        background = AppColors::surface.name(), colour = AppColors::textPrimary.name(), border = AppColors::border.name();
        pressed = AppColors::divider.name();
        break;
    case PosButtonKind::Danger:
        background = PosColors::red.name(), colour = AppColors::textOnBrand.name(), border = PosColors::red.name();
        pressed = PosColors::red.darker(120).name();
        break;
    case PosButtonKind::Blue:
        background = PosColors::blue.name(), colour = AppColors::textOnBrand.name(), border = PosColors::blue.name();
        pressed = PosColors::blue.darker(120).name();
        break;
    case PosButtonKind::Green:
        background = PosColors::green.name(), colour = AppColors::textOnBrand.name(), border = PosColors::green.name();
        pressed = PosColors::green.darker(120).name();
        break;
    }
    // The six-string arg() fills %1 to %6 in one pass and leaves %7 for the numeric arg() after
    // it, which replaces both uses. A height of 46 gives 44 for the content plus two border lines.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
                                         " padding: 0 14px; font-size: 15px; font-weight: 600; min-height: %7px; max-height: %7px; }"
                                         "QPushButton:pressed { background: %4; }"
                                         "QPushButton:disabled { background: %5; color: %6; border-color: %5; }")
                              .arg(background, colour, border, pressed, AppColors::border.name(),
                                   AppColors::textMuted.name())
                              // The style sheet sets the minimum height when it is applied: it must say the
                              // fixed height too (less the two border lines), or the button is squeezed.
                              .arg(height - 2));
    return button;
}

QLabel *posText(const QString &text, int pixelSize, int weight, const QColor &colour)
{
    auto *label = new QLabel(text);
    // HexArgb keeps the colour's alpha, which a plain name() would drop, so translucent text
    // colours work here.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(colour.name(QColor::HexArgb))
                             .arg(pixelSize)
                             .arg(weight));
    return label;
}

QWidget *posDialogHeader(char16_t icon, const QString &title, const QString &subtitle, const QColor &tile,
                         const QColor &iconColour)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *glyph = new QLabel(QString(QChar(icon)));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setFixedSize(44, 44);
    glyph->setFont(AppFonts::icon(22));
    glyph->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 14px;").arg(tile.name(), iconColour.name()));
    // Aligned to the top so that the icon stays beside the first line when a long title or
    // subtitle wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = posText(title, 18, 700, AppColors::textPrimary);
    titleLabel->setObjectName(QStringLiteral("PosDialogTitle"));
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *line = posText(subtitle, 13, 400, AppColors::textSecondary);
        line->setObjectName(QStringLiteral("PosDialogSubtitle"));
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    return header;
}

ResponsiveModalOptions posDialogOptions()
{
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(140);
    return options;
}

namespace {
// Survives the sheet inside the awaiting coroutine.
class SheetCompletion : public QObject {
    Q_OBJECT
public:
    // The first call wins. A modal that finishes and is then destroyed calls this twice, and the
    // second, empty result must not replace the real one. The value is stored before the signal,
    // since the waiting coroutine reads it on resuming.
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

// Holds the sheet's form at most `maxWidth` wide, centred at the bottom of a wide window.
class SheetHolder : public QWidget {
public:
    SheetHolder(QWidget *content, int maxWidth) : _content(content), _maxWidth(maxWidth)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // Reparenting makes the holder own the form, so the form is deleted together with the
        // sheet.
        content->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The form is measured at the width it will really get: in a 1000 pixel window with a
        // limit of 600, wrapped text is measured at 600. This must match the width used in
        // resizeEvent.
        const int inner = qMin(width, _maxWidth);
        const int wanted = _content->hasHeightForWidth() ? _content->heightForWidth(inner) : _content->sizeHint().height();
        // A form of a set height is that tall: its layout's measure alone left the sheet short, and the
        // form's bottom (its buttons) below the window.
        return qBound(_content->minimumHeight(), wanted, _content->maximumHeight());
    }
    QSize sizeHint() const override { return _content->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int inner = qMin(width(), _maxWidth);
        // With a width of 1000 and a limit of 600 the form starts at x 200; in a window narrower
        // than the limit it starts at 0 and fills the width.
        _content->setGeometry((width() - inner) / 2, 0, inner, height());
    }

private:
    QWidget *_content;
    int _maxWidth;
};
} // namespace

QCoro::Task<Json> showPosSheet(ModalBuilder builder, QWidget *context, int maxWidth, ResponsiveModalOptions options)
{
    AppOverlay *overlay = context ? AppOverlay::of(context) : AppOverlay::root();
    // Without an overlay the builder is never called, and the caller gets the same default Json as
    // for a sheet destroyed without a result.
    if (!overlay)
        co_return Json();
    SheetCompletion completion;
    auto *modal = new ResponsiveModal(new SheetHolder(builder(), maxWidth), false, maxWidth, options);
    QObject::connect(modal, &ResponsiveModal::finished, &completion,
                     [&completion, modal] { completion.complete(modal->result()); });
    // Covers a modal deleted without finishing, which would otherwise leave the coroutine waiting
    // forever. The handler does not touch the modal, whose derived part is already destroyed at
    // this point. With the completion as context object, both connections end when the coroutine's
    // frame goes.
    QObject::connect(modal, &QObject::destroyed, &completion, [&completion] { completion.complete(Json()); });
    overlay->insert(modal);
    modal->focusFirstControl();
    // The sheet may already have completed during the insert or the focus call; awaiting a signal
    // that has already been emitted would never resume.
    if (!completion.done)
        co_await qCoro(&completion, &SheetCompletion::finished);
    co_return completion.value;
}

} // namespace app::pos

#include "pos_dialog_parts.moc"
