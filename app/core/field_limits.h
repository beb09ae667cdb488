#pragma once

namespace app {

// The longest name a form takes (people, stores, products, tables, categories): the back end keeps names of
// this size, and a longer one only pushes the till's panels out of shape.
inline constexpr int kNameMaxLength = 100;

} // namespace app
