// The stable client's commits, model-tree elements and links, child
// listings, recursive property values, users and owners.
#include <cstdint>
#include <optional>
#include <string>

#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

using Stable = qvo::client::QvoStableClient;

QVO_EXPORT_STABLE(ziruz_create_commit, (std::string),
                  [](Stable& c, std::string message) { return c.create_commit(std::move(message)); })

QVO_EXPORT_STABLE(ziruz_list_commits, (), [](Stable& c) { return c.list_commits(); })

QVO_EXPORT_STABLE(ziruz_list_commits_by_feature, (std::int64_t),
                  [](Stable& c, std::int64_t feature_id) { return c.list_commits_by_feature(feature_id); })

QVO_EXPORT_STABLE(ziruz_create_element, (QVO3::NewElementXfer),
                  [](Stable& c, QVO3::NewElementXfer element) { return c.create_element(std::move(element)); })

QVO_EXPORT_STABLE(ziruz_rename_element, (std::int64_t, std::string),
                  [](Stable& c, std::int64_t element_id, std::string new_label) {
                    return c.rename_element(element_id, std::move(new_label));
                  })

QVO_EXPORT_STABLE(ziruz_list_elements, (std::optional<std::int32_t>),
                  [](Stable& c, std::optional<std::int32_t> owner_id) { return c.list_elements(owner_id); })

QVO_EXPORT_STABLE(ziruz_create_link_adjacency,
                  (std::int64_t, std::int64_t, QVO3::TargetTypeXfer, std::int32_t, std::int64_t),
                  [](Stable& c, std::int64_t parent_id, std::int64_t ref_id, QVO3::TargetTypeXfer target_type,
                     std::int32_t owner_id, std::int64_t sibling_rank) {
                    return c.create_link_adjacency(parent_id, ref_id, target_type, owner_id, sibling_rank);
                  })

QVO_EXPORT_STABLE(ziruz_delete_link_adjacency, (std::int64_t),
                  [](Stable& c, std::int64_t link_id) { return c.delete_link_adjacency(link_id); })

QVO_EXPORT_STABLE(ziruz_get_all_child_element_infos_for_node_link, (std::int64_t),
                  [](Stable& c, std::int64_t link_id) {
                    return c.get_all_child_element_infos_for_node_link(link_id);
                  })

QVO_EXPORT_STABLE(ziruz_list_zivi_property_values_recursive, (std::int64_t),
                  [](Stable& c, std::int64_t element_link_id) {
                    return c.list_zivi_property_values_recursive(element_link_id);
                  })

QVO_EXPORT_STABLE(ziruz_get_user_by_name, (std::string),
                  [](Stable& c, std::string user_name) { return c.get_user_by_name(std::move(user_name)); })

QVO_EXPORT_STABLE(ziruz_list_owners, (), [](Stable& c) { return c.list_owners(); })

QVO_EXPORT_STABLE(ziruz_list_all_owners, (), [](Stable& c) { return c.list_all_owners(); })
