// Entry definitions that must not compile. It is not part of any target:
// check_entry_definitions.sh compiles it and expects, for every definition,
// the error its comment names.
#include "core/client/qvo_client.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

using Stable = qvo::client::QvoStableClient;

// error: ziruz_acquire_lock: the operation takes another number of arguments than 2
QVO_EXPORT_STABLE_CALL(ziruz_acquire_lock, 2, &Stable::acquire_lock)

// error: ziruz_release_lock: the definition's parameters differ from its declaration in qvo_api.h
QVO_EXPORT_STABLE_CALL(ziruz_release_lock, 2, &Stable::rename_element)

// error: '::ziruz_not_declared' has not been declared
QVO_EXPORT_STABLE_CALL(ziruz_not_declared, 1, &Stable::delete_feature)

// error: ziruz_get_api_version2: the definition's parameters differ from its declaration in qvo_api.h
QVO_EXPORT_LOCAL(ziruz_get_api_version2, (bool), [](bool b) -> qvo::Outcome<bool> { return b; })

// error: ziruz_list_srs: the definition's parameters differ from its declaration in qvo_api.h
QVO_EXPORT_CLIENT(ziruz_list_srs, (), [](qvo::client::QvoClient& c) { return c.get_server_version2(); })
