// Exported entries of the stable feature and lock operations: locks,
// feature descriptions, attribute values and SFS transfers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/sfs.h"
#include "bridge/spatial.h"
#include "core/client/qvo_stable_client.h"
#include "core/exports/entry_frame.h"

namespace {
using Stable = qvo::client::QvoStableClient;
using OptionalBox = std::optional<QVO3::BoundingBox>;
using OptionalWidth = std::optional<double>;
using OptionalId = std::optional<std::int64_t>;
using OptionalText = std::optional<std::string>;
using AttributeInList = std::vector<QVO3::FeatureAttributeInXfer>;
using IdList = std::vector<std::int64_t>;
}  // namespace

QVO_EXPORT_STABLE(ziruz_acquire_lock, (std::int64_t, OptionalBox, OptionalWidth),
                  [](Stable& c, std::int64_t feature_id, OptionalBox bbox, OptionalWidth width) {
                    return c.acquire_lock(feature_id, std::move(bbox), width);
                  })

QVO_EXPORT_STABLE(ziruz_release_lock, (std::string),
                  [](Stable& c, std::string lock) { return c.release_lock(std::move(lock)); })

QVO_EXPORT_STABLE(ziruz_get_lock_infos, (std::int64_t),
                  [](Stable& c, std::int64_t feature_id) { return c.get_lock_infos(feature_id); })

QVO_EXPORT_STABLE(ziruz_get_feature_description_for_lock, (std::string), [](Stable& c, std::string lock) {
  return c.get_feature_description_for_lock(std::move(lock));
})

QVO_EXPORT_STABLE(ziruz_get_feature_description, (std::int64_t),
                  [](Stable& c, std::int64_t feature_id) { return c.get_feature_description(feature_id); })

QVO_EXPORT_STABLE(ziruz_list_features_of_class2, (std::int64_t),
                  [](Stable& c, std::int64_t class_id) { return c.list_features_of_class2(class_id); })

QVO_EXPORT_STABLE(ziruz_delete_feature, (std::int64_t),
                  [](Stable& c, std::int64_t feature_id) { return c.delete_feature(feature_id); })

QVO_EXPORT_STABLE(ziruz_get_feature_attribute_values, (std::int64_t, OptionalId),
                  [](Stable& c, std::int64_t feature_id, OptionalId commit_id) {
                    return c.get_feature_attribute_values(feature_id, commit_id);
                  })

QVO_EXPORT_STABLE(ziruz_update_feature_attribute_values, (std::int64_t, AttributeInList, OptionalText),
                  [](Stable& c, std::int64_t feature_id, AttributeInList values, OptionalText name) {
                    return c.update_feature_attribute_values(feature_id, std::move(values), std::move(name));
                  })

QVO_EXPORT_STABLE(ziruz_get_constrained_value_map, (IdList, QVO3::ConstrainedAttributeTypeXfer),
                  [](Stable& c, IdList ids, QVO3::ConstrainedAttributeTypeXfer type) {
                    return c.get_constrained_value_map(std::move(ids), type);
                  })

QVO_EXPORT_STABLE(ziruz_download_feature_as_sfs, (QVO3::DownloadSfsRequest),
                  [](Stable& c, QVO3::DownloadSfsRequest request) {
                    return c.download_feature_as_sfs(std::move(request));
                  })

QVO_EXPORT_STABLE(ziruz_upload_new_feature_from_sfs, (QVO3::UploadFeatureFromSfs),
                  [](Stable& c, QVO3::UploadFeatureFromSfs request) {
                    return c.upload_new_feature_from_sfs(std::move(request));
                  })

QVO_EXPORT_STABLE(ziruz_update_feature_from_sfs, (QVO3::UpdateFeatureFromSfs),
                  [](Stable& c, QVO3::UpdateFeatureFromSfs request) {
                    return c.update_feature_from_sfs(std::move(request));
                  })
