#pragma once

namespace app::theme {

// Corner radii, spacing and the common sizes of touch targets, in logical pixels.
struct AppMetrics {
    static constexpr int radiusSmall = 10;
    static constexpr int radiusMedium = 14;
    static constexpr int radiusCard = 20;
    static constexpr int radiusLarge = 24;

    static constexpr int spaceXs = 4;
    static constexpr int spaceS = 8;
    static constexpr int spaceM = 12;
    static constexpr int spaceL = 16;
    static constexpr int spaceXl = 24;
    static constexpr int spaceXxl = 32;

    static constexpr int tileSize = 44;     // icon tiles of headers and rows
    static constexpr int touchTarget = 44;  // smallest comfortable button
    static constexpr int shadowBlur = 18;   // soft card shadow
    static constexpr int shadowOffsetY = 6;
};

} // namespace app::theme
