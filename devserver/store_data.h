#pragma once

#include "devserver/dev_server.h"

#include <string>
#include <vector>

// Where each store keeps its data. Routes reach a store's menu, tables, discounts, banners, settings and
// sales only through these, with the caller's store, so one store never reads or changes another's.
//
// The demo café's data sits at the top of the document, where its demo file and the tests put it; every
// other store's under "stores"/<id>. Documents are ordered objects: adding a key moves its siblings, so a
// route holds one list of a store at a time and takes it again after adding another.
namespace devserver::stores {

std::string demoStoreId(DevServer &server);

// The store's data, made on first use; throws std::invalid_argument for "".
Json &dataOf(DevServer &server, const std::string &storeId);

// A list of the store's data ("tables", "discounts", "products" …), made empty on first use.
Json &listOf(DevServer &server, const std::string &storeId, const char *key);

// The store's own record (name, phone, tax id, PromptPay number …): the demo "brand" or its entry under
// "brands"; none when the store was never made.
Json *brandOf(DevServer &server, const std::string &storeId);

// The demo café and every store with data of its own.
std::vector<std::string> storeIds(DevServer &server);

} // namespace devserver::stores
