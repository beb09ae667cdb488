#pragma once

#include "app/onboarding/onboarding_catalogue.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app::onboarding {

struct CompletionOutcome {
    enum class Kind {
        accepted, // the back end took it; brand id and onboarding flag are stored
        noStore,  // no brand id given or stored: nothing sent, the owner must sign in again
        failed,   // not sent or refused: nothing stored, the owner may try again
    };
    Kind kind = Kind::failed;
    QString brandId;
    QString message; // for noStore and failed
};

// Sends the wizard's choices for the store. Only an accepted completion marks the store as set up.
QCoro::Task<CompletionOutcome> completeOnboarding(QString givenBrandId, OnboardingState state);

} // namespace app::onboarding
