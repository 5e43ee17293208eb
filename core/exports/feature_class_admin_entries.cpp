// The exported entries of the feature-class administration on the full
// connection: each hands its decoded arguments to one operation.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/client/qvo_client.h"
#include "core/exports/entry_frame.h"

namespace {
using Client = qvo::client::QvoClient;
using Tags = std::vector<QVO3::FeatureClassTagXfer>;
}  // namespace

QVO_EXPORT_CLIENT(ziruz_chown_feature_class2, (std::int64_t, std::int32_t, std::string),
                  std::mem_fn(&Client::chown_feature_class2))
QVO_EXPORT_CLIENT(ziruz_delete_feature_class2, (std::int64_t), std::mem_fn(&Client::delete_feature_class2))
QVO_EXPORT_CLIENT(ziruz_protect_feature_class2, (std::int64_t), std::mem_fn(&Client::protect_feature_class2))
QVO_EXPORT_CLIENT(ziruz_deprotect_feature_class2, (std::int64_t), std::mem_fn(&Client::deprotect_feature_class2))
QVO_EXPORT_CLIENT(ziruz_change_feature_class_tag2, (std::int64_t, Tags),
                  std::mem_fn(&Client::change_feature_class_tag2))
QVO_EXPORT_CLIENT(ziruz_create_feature_class_snapshot2, (std::string, std::string, std::int32_t, std::int64_t),
                  std::mem_fn(&Client::create_feature_class_snapshot2))
QVO_EXPORT_CLIENT(ziruz_change_feature_class_srs2, (std::int64_t, std::int32_t),
                  std::mem_fn(&Client::change_feature_class_srs2))
QVO_EXPORT_CLIENT(ziruz_change_feature_class_srs_without_transformations, (std::int64_t, std::int32_t),
                  std::mem_fn(&Client::change_feature_class_srs_without_transformations))
QVO_EXPORT_CLIENT(ziruz_setup_feature_class_widget2, (std::int64_t), std::mem_fn(&Client::setup_feature_class_widget2))
