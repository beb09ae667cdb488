#pragma once

#include <QString>

namespace app {

// A table as people read it: "โต๊ะ " + its label, unless the label already begins with the word (the back
// end names tables "โต๊ะ 3"; older data and the table screens give "3"). A blank label reads "โต๊ะ -".
QString tableTitle(const QString &label);
// The label without a leading "โต๊ะ", for places that print the word themselves ("โต๊ะ: 3").
QString tableNumberText(const QString &label);

} // namespace app
