#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace app {

// Where a picture sits inside a crop area: a content point p shows at p × scale + offset. The scale stays
// within 0.5..6; the slider shows it clamped to 1..4.
struct CropTransform {
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 6.0;
    static constexpr double kMinSlider = 1.0;
    static constexpr double kMaxSlider = 4.0;

    double scale = 1.0;
    QPointF offset;

    double sliderZoom() const;
    // The slider's value becomes the scale; the offset (the picture's top-left) stays.
    void setSliderZoom(double value);
    // A pinch or wheel step around `focal` (area coordinates), the scale kept within its limits.
    void zoomAt(const QPointF &focal, double factor);
    void panBy(const QPointF &delta) { offset += delta; }
    // Keeps the content (an area of `area` at the current scale) from moving further than `margin` (at
    // that scale) beyond any edge of the area.
    void keepWithin(const QSizeF &area, double margin);
    void reset() { *this = CropTransform(); }
    QTransform matrix() const;
};

} // namespace app
