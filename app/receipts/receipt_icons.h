#pragma once

#include "app/kit/theme/material_icons.h"

// Material Icons code points of the receipt screens that the shared theme does not list.
namespace app::receipticons {
inline constexpr char16_t arrowForward = 0xe5c8;
inline constexpr char16_t chevronLeft = 0xe5cb;
inline constexpr char16_t dateRange = 0xe916;
inline constexpr char16_t description = 0xe873;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t image = 0xe3f4;
inline constexpr char16_t pictureAsPdf = 0xe415;
inline constexpr char16_t warning = 0xe002;
} // namespace app::receipticons
