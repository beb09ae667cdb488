#pragma once

#include "devserver/dev_server.h"

namespace devserver {

class RealtimeServer;

// Where the POS routes announce new orders (the developer call that places a customer's order). Without
// one, orders are only stored. The realtime server must outlive the devserver or be detached first.
void attachRealtime(DevServer &server, RealtimeServer *realtime);

// A small PNG of one colour with a light band, for demo product pictures (no image library needed).
QByteArray demoPicturePng(const QString &seed, int size = 96);

} // namespace devserver
