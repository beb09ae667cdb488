#pragma once

#include <QString>

namespace app {

// A picture address ready to load: surrounding blanks removed. The desktop needs no proxy in front of it.
QString wrapWebCorsProxy(const QString &url);

} // namespace app
