/*
 * Trims a picture address and leaves the rest of it unchanged.
 */
#include "app/core/cors_proxy.h"

namespace app {

QString wrapWebCorsProxy(const QString &url)
{
    return url.trimmed();
}

} // namespace app
