/*
 * Resolves the deployment values on demand: each public method goes through one lookup that
 * prefers the process environment to the text compiled in. Nothing is cached, so a changed
 * environment variable shows at the next call.
 */
#include "app/session/deployment_settings.h"

#include <QByteArray>

#ifndef PLATTERA_REALTIME_HOST
// Keeps the file compiling when the build defines no value; a definition must be a string literal,
// since it is passed as a `const char *`. The same holds for those below.
#define PLATTERA_REALTIME_HOST ""
#endif
#ifndef PLATTERA_REALTIME_ANON_KEY
#define PLATTERA_REALTIME_ANON_KEY ""
#endif
#ifndef PLATTERA_FIREBASE_API_KEY
#define PLATTERA_FIREBASE_API_KEY ""
#endif
#ifndef PLATTERA_FIREBASE_APP_ID
#define PLATTERA_FIREBASE_APP_ID ""
#endif
#ifndef PLATTERA_FIREBASE_MESSAGING_SENDER_ID
#define PLATTERA_FIREBASE_MESSAGING_SENDER_ID ""
#endif
#ifndef PLATTERA_FIREBASE_PROJECT_ID
#define PLATTERA_FIREBASE_PROJECT_ID ""
#endif
#ifndef PLATTERA_FIREBASE_AUTH_DOMAIN
#define PLATTERA_FIREBASE_AUTH_DOMAIN ""
#endif
#ifndef PLATTERA_FIREBASE_STORAGE_BUCKET
#define PLATTERA_FIREBASE_STORAGE_BUCKET ""
#endif
#ifndef PLATTERA_FIREBASE_MEASUREMENT_ID
#define PLATTERA_FIREBASE_MEASUREMENT_ID ""
#endif

namespace app {

static QString setting(const char *name, const char *built)
{
    // A variable set to nothing or only spaces still counts as set, so it blanks the built value
    // instead of falling back to it.
    if (qEnvironmentVariableIsSet(name))
        return qEnvironmentVariable(name).trimmed();
    return QString::fromUtf8(built).trimmed();
}

QString DeploymentSettings::realtimeHost()
{
    return setting("PLATTERA_REALTIME_HOST", PLATTERA_REALTIME_HOST);
}

QString DeploymentSettings::realtimeAnonKey()
{
    return setting("PLATTERA_REALTIME_ANON_KEY", PLATTERA_REALTIME_ANON_KEY);
}

Json DeploymentSettings::firebaseOptions()
{
    const auto value = [](const char *name, const char *built) { return setting(name, built).toStdString(); };
    // Unset values stay in the object as empty strings; firebaseConfigured() relies on its keys
    // being present and holding text.
    return Json{{"apiKey", value("PLATTERA_FIREBASE_API_KEY", PLATTERA_FIREBASE_API_KEY)},
                {"appId", value("PLATTERA_FIREBASE_APP_ID", PLATTERA_FIREBASE_APP_ID)},
                {"messagingSenderId",
                 value("PLATTERA_FIREBASE_MESSAGING_SENDER_ID", PLATTERA_FIREBASE_MESSAGING_SENDER_ID)},
                {"projectId", value("PLATTERA_FIREBASE_PROJECT_ID", PLATTERA_FIREBASE_PROJECT_ID)},
                {"authDomain", value("PLATTERA_FIREBASE_AUTH_DOMAIN", PLATTERA_FIREBASE_AUTH_DOMAIN)},
                {"storageBucket", value("PLATTERA_FIREBASE_STORAGE_BUCKET", PLATTERA_FIREBASE_STORAGE_BUCKET)},
                {"measurementId", value("PLATTERA_FIREBASE_MEASUREMENT_ID", PLATTERA_FIREBASE_MEASUREMENT_ID)}};
}

bool DeploymentSettings::firebaseConfigured()
{
    const Json options = firebaseOptions();
    // Values arrive trimmed, so a project id of " " becomes "" and gives false even with the other
    // two set.
    return !options["apiKey"].get<std::string>().empty() && !options["appId"].get<std::string>().empty() &&
           !options["projectId"].get<std::string>().empty();
}

} // namespace app
