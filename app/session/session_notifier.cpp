#include "app/session/session_notifier.h"

namespace app {

SessionNotifier &SessionNotifier::instance()
{
    static SessionNotifier *notifier = new SessionNotifier; // lives as long as the process, like the session
    return *notifier;
}

} // namespace app
