#pragma once

#include "engine/json.h"

#include <QString>

namespace app {

// Deployment values of the realtime channel and of Firebase. Each comes from the build setting of the
// same name (CMake cache variable, empty by default) and can be overridden at run time by an
// environment variable of that name, as PLATTERA_API_BASE_URL is. The values are credentials of the
// deployment: log whether they are set, never what they are.
class DeploymentSettings {
public:
    // PLATTERA_REALTIME_HOST: the realtime service's host ("example.supabase.co"), or a whole
    // "wss://host[:port]" address; "ws://" is taken for loopback hosts only (local stand-ins).
    static QString realtimeHost();
    // PLATTERA_REALTIME_ANON_KEY: the anonymous-role token sent as the `apikey` query parameter.
    static QString realtimeAnonKey();

    // PLATTERA_FIREBASE_API_KEY, _APP_ID, _MESSAGING_SENDER_ID, _PROJECT_ID, _AUTH_DOMAIN,
    // _STORAGE_BUCKET, _MEASUREMENT_ID, as the options object of the Firebase core channel
    // (apiKey, appId, messagingSenderId, projectId, authDomain, storageBucket, measurementId).
    static Json firebaseOptions();
    // The options Firebase needs at the least: API key, app id and project id.
    static bool firebaseConfigured();
};

} // namespace app
