// The opaque C types of the connection objects and the core's classes
// behind them: the C side only ever holds addresses that came from here.
#pragma once

#include "core/client/qvo_client.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/qvo_api.h"

namespace qvo::exports {

inline ::QvoClient* to_c(client::QvoClient* client) { return reinterpret_cast<::QvoClient*>(client); }
inline ::QvoStableClient* to_c(client::QvoStableClient* client) { return reinterpret_cast<::QvoStableClient*>(client); }
inline client::QvoClient* from_c(::QvoClient* client) { return reinterpret_cast<client::QvoClient*>(client); }
inline client::QvoStableClient* from_c(::QvoStableClient* client) {
  return reinterpret_cast<client::QvoStableClient*>(client);
}

}  // namespace qvo::exports
