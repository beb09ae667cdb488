/*
 * Builds the crop dialog around a CropArea and returns the result through the modal that hosts it.
 * The zoom has two sources, the slider and gestures on the area; both store it in _zoom and call
 * refresh, which moves the slider with its signals blocked so that neither echoes the other.
 * Confirming captures the area as PNG and pops the modal with it as base64 text, which show
 * decodes for the caller. Closing or cancelling pops without a value, and show then returns none.
 */
#include "app/kit/crop/crop_dialog.h"

#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

using theme::AppColors;
using theme::AppFonts;

namespace {

namespace glyphs {
// Private-use code points: they show a glyph only in the icon font, such as the one set on the
// label in _buildToolButton.
inline constexpr char16_t cropRotate = 0xe437;
inline constexpr char16_t rotateLeft = 0xe419;
inline constexpr char16_t rotateRight = 0xe41a;
inline constexpr char16_t zoomIn = 0xe8ff;
inline constexpr char16_t zoomOut = 0xe900;
} // namespace glyphs

constexpr int kSliderSteps = 300; // the slider runs 1..4 in hundredths

// The dark, rounded frame the crop area sits in.
class CropFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on its path, so half its width is taken off each side to keep the
        // border inside the widget.
        const double half = CropDialog::kBorder / 2;
        const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
        painter.setBrush(AppColors::darkTile);
        painter.setPen(QPen(AppColors::border, CropDialog::kBorder));
        painter.drawRoundedRect(box, 18, 18);
    }
};

} // namespace

CropDialog::CropDialog(const QByteArray &imageBytes, const CropDialogConfig &config, QWidget *parent)
    : QWidget(parent), _config(config)
{
    setObjectName(QStringLiteral("CropDialog"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppColors::surface);
    setPalette(palette);
    setFixedWidth(kWidth);
    // Created before the build methods, as buildFrame gives it its parent and place. Bytes that do
    // not decode leave an empty picture, which only shows as an error when capture is called.
    _area = new CropArea(QImage::fromData(imageBytes), config.guide, config.panMargin);
    // Only gestures arrive here. The area already has this zoom, so it is stored and the slider
    // follows, with no call back into the area.
    connect(_area, &CropArea::zoomChanged, this, [this](double zoom) {
        _zoom = zoom;
        refresh();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    column->addWidget(buildHeader());
    column->addWidget(buildFrame(), 0, Qt::AlignHCenter);
    column->addWidget(buildTools(), 0, Qt::AlignHCenter);
    column->addWidget(buildZoom());
    column->addWidget(buildButtons());
    // Must come after the build methods: it uses _slider and _use, which buildZoom and
    // buildButtons create.
    refresh();
}

QWidget *CropDialog::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new IconLabel(glyphs::cropRotate, 22, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 42, 12);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *title = textLabel(_config.title, 17, QFont::Bold, AppColors::textPrimary);
    title->setObjectName(QStringLiteral("CropDialogTitle"));
    texts->addWidget(title);
    QLabel *subtitle = textLabel(_config.subtitle, 12, QFont::Normal, AppColors::textSecondary);
    subtitle->setObjectName(QStringLiteral("CropDialogSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *close = new IconTileButton(theme::MaterialIcons::close, AppColors::textSecondary, AppColors::surfaceMuted, 34);
    close->setObjectName(QStringLiteral("CropDialogClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget *CropDialog::buildFrame()
{
    auto *frame = new CropFrame;
    frame->setFixedSize(int(std::round(_config.frame.width())), int(std::round(_config.frame.height())));
    // Rounded up so that the area never covers the border. The capture takes this inner area, not
    // the frame: with an inset of 2, say, a 300 px frame yields 296 logical pixels a side.
    const int inset = int(std::ceil(kBorder));
    _area->setParent(frame);
    _area->setGeometry(frame->rect().adjusted(inset, inset, -inset, -inset));
    return frame;
}

// The action is a member function of the dialog without parameters, so the clicked signal's
// checked flag is dropped.
QWidget *CropDialog::_buildToolButton(char16_t icon, const QString &label, void (CropDialog::*action)())
{
    auto *button = new QPushButton(label);
    button->setProperty("variant", QStringLiteral("secondary"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFonts::ui(12, QFont::DemiBold));
    button->setIcon(QIcon());
    button->setMinimumHeight(34);
    // The glyph goes before the label as text of the icon font.
    auto *glyph = new QLabel(theme::iconText(icon), button);
    glyph->setFont(AppFonts::icon(16));
    glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::brandDeep.name()));
    // The label lies on top of the button and would otherwise take the clicks meant for it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->move(10, 9);
    // The left padding clears the glyph, which starts at 10 px and is set at size 16, so the text
    // begins after it.
    button->setStyleSheet(QStringLiteral("padding-left: 30px; padding-right: 12px;"));
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

QWidget *CropDialog::buildTools()
{
    auto *tools = new QWidget;
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QWidget *left = _buildToolButton(glyphs::rotateLeft, QStringLiteral("หมุนซ้าย"), &CropDialog::_rotateLeft);
    left->setObjectName(QStringLiteral("CropRotateLeft"));
    QWidget *right = _buildToolButton(glyphs::rotateRight, QStringLiteral("หมุนขวา"), &CropDialog::_rotateRight);
    right->setObjectName(QStringLiteral("CropRotateRight"));
    QWidget *reset = _buildToolButton(theme::MaterialIcons::refresh, QStringLiteral("รีเซ็ต"), &CropDialog::_reset);
    reset->setObjectName(QStringLiteral("CropReset"));
    row->addWidget(left);
    row->addWidget(right);
    row->addWidget(reset);
    return tools;
}

QWidget *CropDialog::buildZoom()
{
    auto *zoom = new QWidget;
    auto *row = new QHBoxLayout(zoom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new IconLabel(glyphs::zoomOut, 20, AppColors::textSecondary));
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("CropZoomSlider"));
    _slider->setRange(0, kSliderSteps);
    connect(_slider, &QSlider::valueChanged, this, [this](int position) {
        // Position 150 stands for a zoom of 2.5, as the range starts at 1.
        const double value = CropTransform::kMinSlider + position / 100.0;
        // Half a slider step of tolerance: a gesture zoom of 2.347 shows at position 135, which is
        // 2.35, and that small difference must not replace the exact value. A real step of 0.01
        // passes.
        if (std::abs(value - _zoom) > 0.005)
            _onSliderChanged(value);
    });
    row->addWidget(_slider, 1);
    row->addWidget(new IconLabel(glyphs::zoomIn, 20, AppColors::textSecondary));
    return zoom;
}

QWidget *CropDialog::buildButtons()
{
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(10);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
    cancel->setObjectName(QStringLiteral("CropCancel"));
    cancel->setProperty("variant", QStringLiteral("secondary"));
    cancel->setMinimumHeight(46);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    _use = new QPushButton(QStringLiteral("ใช้รูปนี้"));
    _use->setObjectName(QStringLiteral("CropUse"));
    _use->setMinimumHeight(46);
    _use->setCursor(Qt::PointingHandCursor);
    _use->setDefault(true);
    _use->setAutoDefault(true);
    // The task is dropped because the coroutine never suspends: it has finished by the time the
    // handler returns.
    connect(_use, &QPushButton::clicked, this, [this] { _cropAndSave(); });
    row->addWidget(cancel, 1);
    row->addWidget(_use, 1);
    return buttons;
}

// Brings the slider and the confirm button in line with _zoom and _saving; call it after changing
// either.
void CropDialog::refresh()
{
    // Without the block, setValue would emit valueChanged and could send a rounded zoom back into
    // the area.
    const QSignalBlocker block(_slider);
    // A zoom of 2.5 gives position 150. Values outside the range are clamped for the slider only;
    // _zoom keeps them.
    _slider->setValue(int(std::round((std::clamp(_zoom, CropTransform::kMinSlider, CropTransform::kMaxSlider) -
                                      CropTransform::kMinSlider) *
                                     100)));
    _use->setEnabled(!_saving);
    _use->setText(_saving ? QStringLiteral("กำลังบันทึก...") : QStringLiteral("✓  ใช้รูปนี้"));
}

void CropDialog::_rotateLeft()
{
    // Three quarter turns clockwise equal one to the left, and setQuarterTurns wraps the sum: from
    // 1 it goes to 4, which is 0.
    _area->setQuarterTurns(_area->quarterTurns() + 3);
}

void CropDialog::_rotateRight()
{
    _area->setQuarterTurns(_area->quarterTurns() + 1);
}

void CropDialog::_reset()
{
    // Set here as well, because the area's reset does not emit zoomChanged.
    _zoom = 1.0;
    _area->reset();
    refresh();
}

void CropDialog::_onSliderChanged(double value)
{
    // Stored before refresh, which would otherwise move the slider back to the old zoom.
    _zoom = value;
    _area->setSliderZoom(value);
    refresh();
}

QCoro::Task<> CropDialog::_cropAndSave()
{
    // A second call during a save is ignored, so the modal is not popped twice.
    if (_saving)
        co_return;
    _saving = true;
    refresh();
    // Popping may delete the dialog, so the members are touched again only if this pointer is
    // still set.
    QPointer<CropDialog> self(this);
    try {
        const QByteArray png = _area->capture(_config.captureRatio);
        // The modal's result is a Json value, which has no place for raw bytes, so the PNG travels
        // as base64 text.
        ResponsiveModal::pop(this, Json(png.toBase64().toStdString()));
    } catch (const std::exception &error) {
        // When capture throws, the pop is skipped: the dialog stays open with its placement, and
        // the button is enabled again below.
        AppToast::error(this, kCaptureFailed + QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: ")));
    }
    if (self) {
        _saving = false;
        refresh();
    }
}

// The parameters are taken by value, so they live in the coroutine while it waits for the modal.
QCoro::Task<std::optional<QByteArray>> CropDialog::show(QWidget *context, QByteArray imageBytes, CropDialogConfig config)
{
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [imageBytes, config] { return new CropDialog(imageBytes, config); };
    const Json result = co_await showResponsiveModal(std::move(build), context, kWidth, options);
    // Only the confirm button pops with a string; any other result means that nothing was chosen.
    if (!result.is_string())
        co_return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(result.get<std::string>()));
    // Text that decodes to nothing also counts as none, so a returned array is never empty.
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return bytes;
}

} // namespace app
