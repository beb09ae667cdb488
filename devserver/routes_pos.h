#pragma once

#include "devserver/dev_server.h"

namespace devserver {

class RealtimeServer;

// Where the POS routes announce new orders (the developer call that places a customer's order). Without
// one, orders are only stored. The realtime server must outlive the devserver or be detached first.
void attachRealtime(DevServer &server, RealtimeServer *realtime);

// The store's tables as the sales screen reads them (`label`, `access_token`, `access_tokens`); each table
// gets a stable order token the first time it is asked for.
Json &posTables(DevServer &server, const std::string &storeId);

// A small PNG of one colour with a light band, for demo product pictures (no image library needed).
QByteArray demoPicturePng(const QString &seed, int size = 96);

// A PNG of 8-bit RGB rows, each led by its filter byte (0).
QByteArray rgbPng(int width, int height, const QByteArray &rows);

} // namespace devserver
