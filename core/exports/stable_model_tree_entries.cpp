// The stable client's commits, model-tree elements and links, child
// listings, recursive property values, users and owners.
#include <cstdint>
#include <optional>
#include <string>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

using Stable = qvo::client::QvoStableClient;

QVO_EXPORT_STABLE_CALL(ziruz_create_commit, 1, &Stable::create_commit)
QVO_EXPORT_STABLE_CALL(ziruz_list_commits, 0, &Stable::list_commits)
QVO_EXPORT_STABLE_CALL(ziruz_list_commits_by_feature, 1, &Stable::list_commits_by_feature)

QVO_EXPORT_STABLE_CALL(ziruz_create_element, 1, &Stable::create_element)
QVO_EXPORT_STABLE_CALL(ziruz_rename_element, 2, &Stable::rename_element)
QVO_EXPORT_STABLE_CALL(ziruz_list_elements, 1, &Stable::list_elements)

QVO_EXPORT_STABLE_CALL(ziruz_create_link_adjacency, 5, &Stable::create_link_adjacency)
QVO_EXPORT_STABLE_CALL(ziruz_delete_link_adjacency, 1, &Stable::delete_link_adjacency)
QVO_EXPORT_STABLE_CALL(ziruz_get_all_child_element_infos_for_node_link, 1,
                       &Stable::get_all_child_element_infos_for_node_link)
QVO_EXPORT_STABLE_CALL(ziruz_list_zivi_property_values_recursive, 1, &Stable::list_zivi_property_values_recursive)

QVO_EXPORT_STABLE_CALL(ziruz_get_user_by_name, 1, &Stable::get_user_by_name)
QVO_EXPORT_STABLE_CALL(ziruz_list_owners, 0, &Stable::list_owners)
QVO_EXPORT_STABLE_CALL(ziruz_list_all_owners, 0, &Stable::list_all_owners)
