#pragma once

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace app {

// One channel call raced against a time limit on the current Scheduler: the reply, or nothing when the
// limit came first (the call goes on by itself and its late reply is dropped). Rethrows the call's failure.
QCoro::Task<std::optional<Json>> invokeWithin(engine::MethodChannel channel, QString method, Json arguments,
                                              int limitMs);

} // namespace app
