#include "devserver/dev_server.h"

namespace devserver {

// Lets scripts wait until the server answers.
static RouteRegistrar healthRoutes([](DevServer &server) {
    server.route(QStringLiteral("GET"), QStringLiteral("/health"), Access::anyone, [](Request &) { return Reply::ok(Json{{"status", "ok"}}); });
});

} // namespace devserver
