/*
 * Works out where a picture sits in the crop area from one scale and one offset. The slider sets
 * the scale alone, while zoomAt changes both together. No method here calls keepWithin, so a new
 * position stays unbounded until that is called.
 */
#include "app/kit/crop/crop_transform.h"

#include <QtGlobal>

#include <algorithm>

namespace app {

double CropTransform::sliderZoom() const
{
    return std::clamp(scale, kMinSlider, kMaxSlider);
}

void CropTransform::setSliderZoom(double value)
{
    if (scale != 0)
        scale = value;
}

void CropTransform::zoomAt(const QPointF &focal, double factor)
{
    const double next = std::clamp(scale * factor, kMinScale, kMaxScale);
    // The ratio comes from the clamped scale, not from `factor`: at a limit it is 1 and the
    // picture does not drift.
    const double applied = next / scale;
    // Keeps the content point under `focal` in place. From scale 1 and offset 0, focal 100 and
    // factor 2 give offset 100 - 100 * 2 = -100, and point 100 still shows at 100 * 2 - 100 = 100.
    offset = focal - (focal - offset) * applied;
    scale = next;
}

void CropTransform::keepWithin(const QSizeF &area, double margin)
{
    const auto clampAxis = [&](double position, double extent) {
        const double low = extent - (extent + margin) * scale; // content's far edge plus margin reaches the area's
        const double high = margin * scale;                    // content's near edge less margin reaches the area's
        // std::clamp needs low <= high. Otherwise the content is centred: extent 400, margin 100,
        // scale 0.5 give low 150 and high 50, so position 100 for a 200 wide picture.
        return low <= high ? std::clamp(position, low, high) : (low + high) / 2;
    };
    offset.setX(clampAxis(offset.x(), area.width()));
    offset.setY(clampAxis(offset.y(), area.height()));
}

QTransform CropTransform::matrix() const
{
    return QTransform(scale, 0, 0, scale, offset.x(), offset.y());
}

} // namespace app
