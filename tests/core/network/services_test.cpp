// The service definitions against the protocol's method tables: every
// path, the kind of every method, the generated stub table, and the
// generated per-service headers with the records they include.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "core/network/wire/services.pb.h"
#include "core/network/wire/services.stubs.h"

namespace qvo::net {
namespace {

using google::protobuf::FileDescriptor;

// Every method of the protocol.
const std::set<std::string> kAllPaths = {
    "/QvoBackgroundTaskApi/DeleteTask",
    "/QvoBackgroundTaskApi/ListAllTasks",
    "/QvoColorSchemeApi/CreateColorScheme",
    "/QvoColorSchemeApi/DeleteColorScheme",
    "/QvoColorSchemeApi/GetColorScheme",
    "/QvoColorSchemeApi/ListColorScheme",
    "/QvoColorSchemeApi/UpdateColorScheme",
    "/QvoColormaps/DeleteColormap",
    "/QvoCommits/EditCommitMessage",
    "/QvoCommits/GetCommit",
    "/QvoCommits/GetLatestVersionForGeometry",
    "/QvoConstrainedAttributesService/get_column_description",
    "/QvoConstrainedAttributesService/list_columns_for_table",
    "/QvoDynamicColorScales/DeleteColorscale",
    "/QvoFeatureApi/create_feature2",
    "/QvoFeatureApi/download_texture",
    "/QvoFeatureApi/get_additional_metadata_for_features",
    "/QvoFeatureApi/get_bbox_for_features_transformed",
    "/QvoFeatureApi/get_feature_bbox_transformed",
    "/QvoFeatureApi/get_feature_description_with_subgeometries",
    "/QvoFeatureApi/list_versioned_feature_attribute_values_for_attribute",
    "/QvoFeatureApi/list_versioned_feature_attribute_values_for_feature",
    "/QvoFeatureApi/load_feature2",
    "/QvoFeatureApi/stream_texture_update",
    "/QvoFeatureApi/stream_texture_upload",
    "/QvoFeatureApi/update_feature2",
    "/QvoFeatureApi/update_feature_attribute_value",
    "/QvoFeatureClassApi/GetAttributeAlias",
    "/QvoFeatureClassApi/GetPropertyAlias",
    "/QvoFeatureClassApi/ListAttributeAliases",
    "/QvoFeatureClassApi/ListPropertyAliases",
    "/QvoFeatureClassApi/change_feature_class_srs",
    "/QvoFeatureClassApi/change_feature_class_srs_without_transformations",
    "/QvoFeatureClassApi/change_feature_class_tag",
    "/QvoFeatureClassApi/chown_feature_class",
    "/QvoFeatureClassApi/create_feature_class_snapshot",
    "/QvoFeatureClassApi/delete_feature_class",
    "/QvoFeatureClassApi/deprotect_feature_class",
    "/QvoFeatureClassApi/get_fc_description_of_feature",
    "/QvoFeatureClassApi/protect_feature_class",
    "/QvoFeatureClassApi/resolve_feature_attribute_by_name",
    "/QvoFeatureClassApi/setup_feature_class_widget",
    "/QvoFeatureClassApi/update_constrained_feature_attribute",
    "/QvoGeometryHullApi/calculate_concave_hull",
    "/QvoGeometryHullApi/get_hull_version",
    "/QvoGeometryHullApi/get_latest_hull_geojson",
    "/QvoGeometryHullApi/has_geometry_hull",
    "/QvoGeometryHullApi/remove_latest_geometry_hull",
    "/QvoGeometryHullApi/upload_hull_for_latest_geometry",
    "/QvoIntersectionApi/borehole",
    "/QvoIntersectionApi/cross_section",
    "/QvoIntersectionApi/horizontal_section",
    "/QvoIntersectionApi/many_boreholes",
    "/QvoIntersectionApi/many_sgrid_boreholes",
    "/QvoIntersectionApi/propertySgridSurfaceSection",
    "/QvoIntersectionApi/property_borehole",
    "/QvoIntersectionApi/property_cross_section",
    "/QvoIntersectionApi/property_horizontal_section",
    "/QvoIntersectionApi/sgrid_section",
    "/QvoLevelOfDetailApi/create_level_of_detail",
    "/QvoLevelOfDetailApi/delete_level_of_detail",
    "/QvoLevelOfDetailApi/get_level_of_details",
    "/QvoNetworkApi/get_build_info",
    "/QvoNetworkApi/get_version",
    "/QvoPropertyApi/compute_histogram",
    "/QvoPropertyApi/get_property_values_at_xyz",
    "/QvoQueryFilterApi/chown_query_filter",
    "/QvoQueryFilterApi/create_query_filter",
    "/QvoQueryFilterApi/delete_query_filters",
    "/QvoQueryFilterApi/filter_features",
    "/QvoQueryFilterApi/transfer_query_filters",
    "/QvoQueryFilterApi/update_query_filter",
    "/QvoSrsApi/delete_srs",
    "/QvoSrsApi/get_proj4_params",
    "/QvoStableColorMapApi/CreateColormap",
    "/QvoStableColorMapApi/GetColormap",
    "/QvoStableColorMapApi/ListColormaps",
    "/QvoStableColorMapApi/UpdateColormap",
    "/QvoStableCommitsApi/CreateCommit",
    "/QvoStableCommitsApi/ListCommits",
    "/QvoStableCommitsApi/ListCommitsByFeature",
    "/QvoStableDataTableApi/DeleteRecord",
    "/QvoStableDataTableApi/GetTableValues",
    "/QvoStableDataTableApi/InsertRecord",
    "/QvoStableDataTableApi/ListAllTables",
    "/QvoStableDataTableApi/UpdateTableValues",
    "/QvoStableDynamicColorScalesApi/CreateColorscale",
    "/QvoStableDynamicColorScalesApi/GetColorscale",
    "/QvoStableDynamicColorScalesApi/ListColorscales",
    "/QvoStableDynamicColorScalesApi/UpdateColorscale",
    "/QvoStableFeatureApi/DeleteFeature",
    "/QvoStableFeatureApi/DownloadFeatureAsSfs",
    "/QvoStableFeatureApi/GetFeatureAttributeValues",
    "/QvoStableFeatureApi/GetFeatureDescription",
    "/QvoStableFeatureApi/GetFeatureDescriptionsOfFeatureClass",
    "/QvoStableFeatureApi/GetValuesForAttribute",
    "/QvoStableFeatureApi/UpdateFeatureAttributeValues",
    "/QvoStableFeatureApi/UpdateFeatureFromSfs",
    "/QvoStableFeatureApi/UploadNewFeatureFromSfs",
    "/QvoStableFeatureAttributeApi/AddFeatureAttribute",
    "/QvoStableFeatureAttributeApi/CreateUpdateFeatureAttributeAlias",
    "/QvoStableFeatureAttributeApi/DeleteFeatureAttribute",
    "/QvoStableFeatureAttributeApi/DeleteFeatureAttributeAlias",
    "/QvoStableFeatureAttributeApi/GetFeatureAttributeValuesOfFeatureClass",
    "/QvoStableFeatureAttributeApi/RenameFeatureAttribute",
    "/QvoStableFeatureClassApi/CreateFeatureClass",
    "/QvoStableFeatureClassApi/GetFeatureClassDescription",
    "/QvoStableFeatureClassApi/GetFeatureClassDescriptions",
    "/QvoStableFeatureClassApi/RenameFeatureClass",
    "/QvoStableFeatureClassApi/ResetFullModel",
    "/QvoStableFeaturePropertyApi/AddFeatureProperty",
    "/QvoStableFeaturePropertyApi/CreateUpdatePropertyAlias",
    "/QvoStableFeaturePropertyApi/DeleteFeatureProperty",
    "/QvoStableFeaturePropertyApi/DeleteFeaturePropertyAlias",
    "/QvoStableFeaturePropertyApi/RenameFeatureProperty",
    "/QvoStableLockApi/AcquireLock",
    "/QvoStableLockApi/GetFeatureDescriptionForLock",
    "/QvoStableLockApi/GetLockInfos",
    "/QvoStableLockApi/ReleaseLock",
    "/QvoStableQueryFilterApi/ListQueryFilterSummaries",
    "/QvoStableQueryFilterApi/LoadQueryFilter",
    "/QvoStableSrsApi/CreateSrs",
    "/QvoStableSrsApi/GetSrsById",
    "/QvoStableSrsApi/ListSrs",
    "/QvoStableUserApi/GetUserByName",
    "/QvoStableUserApi/ListAllOwners",
    "/QvoStableUserApi/ListOwners",
    "/QvoStableZiviApi/CreateElement",
    "/QvoStableZiviApi/CreateLinkAdjacency",
    "/QvoStableZiviApi/DeleteLinkAdjacency",
    "/QvoStableZiviApi/GetAllChildElementInfosForNodeLink",
    "/QvoStableZiviApi/ListElements",
    "/QvoStableZiviApi/ListZiviPropertyValues",
    "/QvoStableZiviApi/RenameElement",
    "/QvoUserManagement/AddUserToGroup",
    "/QvoUserManagement/ChangeUserPassword",
    "/QvoUserManagement/ChangeUserPasswordAsAdmin",
    "/QvoUserManagement/CreateGroup",
    "/QvoUserManagement/CreateUser",
    "/QvoUserManagement/CurrentUserInfo",
    "/QvoUserManagement/DropGroup",
    "/QvoUserManagement/DropUser",
    "/QvoUserManagement/DropUserFromGroup",
    "/QvoUserManagement/DropUserKeepData",
    "/QvoUserManagement/GetGroupByName",
    "/QvoUserManagement/ListGroups",
    "/QvoUserManagement/ListGroupsByUser",
    "/QvoUserManagement/ListUsers",
    "/QvoUserManagement/ListUsersByGroup",
    "/QvoUserManagement/grant_rights_on_element",
    "/QvoUserManagement/list_rights_on_element",
    "/QvoUserManagement/remove_rights_on_element",
    "/QvoWeb/ChangeWebUserPassword",
    "/QvoWeb/CreateWebUser",
    "/QvoWeb/DropWebUser",
    "/QvoWeb/EditWebUser",
    "/QvoWeb/ListWebAccessLevels",
    "/QvoWeb/ListWebUsers",
    "/QvoWeb/ResetWebModel",
    "/QvoZivi/ChownElement",
    "/QvoZivi/ChownZiviPropertyDesc",
    "/QvoZivi/CreateZiviPropertyDesc",
    "/QvoZivi/CreateZiviPropertyValue",
    "/QvoZivi/DeleteElement",
    "/QvoZivi/DeleteZiviPropertyDesc",
    "/QvoZivi/DeleteZiviPropertyValue",
    "/QvoZivi/FetchAllChildrenMatchingFilterForOgcApi",
    "/QvoZivi/FetchNodeLinkInformation",
    "/QvoZivi/ForceUnlinkFeature",
    "/QvoZivi/GetBboxFromZivi",
    "/QvoZivi/GetGeometryIdsFromZivi",
    "/QvoZivi/GetLinkedElement",
    "/QvoZivi/GetParentLabelsByRankOfFeatures",
    "/QvoZivi/GetZiviPropertyDesc",
    "/QvoZivi/ListAllElementLinks",
    "/QvoZivi/ListAllElements",
    "/QvoZivi/ListAllFeatureLinks",
    "/QvoZivi/ListAllLinks",
    "/QvoZivi/ListElementChildren",
    "/QvoZivi/ListFeatureChildren",
    "/QvoZivi/ListModelsOfFeature",
    "/QvoZivi/ListParentsForFeature",
    "/QvoZivi/ListZiviPropertyDesc",
    "/QvoZivi/ListZiviPropertyValues",
    "/QvoZivi/ListZiviPropertyValuesForFeatureParents",
    "/QvoZivi/RemoveAutoSorting",
    "/QvoZivi/RenameZiviPropertyDesc",
    "/QvoZivi/SetAutoSorting",
    "/QvoZivi/SortZiviElementsBy",
    "/QvoZivi/UpdateLinkSiblingRank",
    "/QvoZivi/UpdateZiviPropertyValue",
};

// The server-streaming methods; every other method is unary except the
// seven client-streaming uploads.
const std::set<std::string> kServerStreaming = {
    "/QvoBackgroundTaskApi/ListAllTasks",
    "/QvoColorSchemeApi/ListColorScheme",
    "/QvoConstrainedAttributesService/list_columns_for_table",
    "/QvoFeatureApi/download_texture",
    "/QvoFeatureApi/get_additional_metadata_for_features",
    "/QvoFeatureApi/get_feature_description_with_subgeometries",
    "/QvoFeatureApi/list_versioned_feature_attribute_values_for_attribute",
    "/QvoFeatureApi/list_versioned_feature_attribute_values_for_feature",
    "/QvoFeatureApi/load_feature2",
    "/QvoFeatureClassApi/setup_feature_class_widget",
    "/QvoGeometryHullApi/get_latest_hull_geojson",
    "/QvoIntersectionApi/cross_section",
    "/QvoIntersectionApi/horizontal_section",
    "/QvoIntersectionApi/many_boreholes",
    "/QvoIntersectionApi/many_sgrid_boreholes",
    "/QvoIntersectionApi/propertySgridSurfaceSection",
    "/QvoIntersectionApi/property_cross_section",
    "/QvoIntersectionApi/property_horizontal_section",
    "/QvoIntersectionApi/sgrid_section",
    "/QvoLevelOfDetailApi/get_level_of_details",
    "/QvoPropertyApi/get_property_values_at_xyz",
    "/QvoQueryFilterApi/filter_features",
    "/QvoStableColorMapApi/ListColormaps",
    "/QvoStableCommitsApi/ListCommits",
    "/QvoStableCommitsApi/ListCommitsByFeature",
    "/QvoStableDataTableApi/ListAllTables",
    "/QvoStableDynamicColorScalesApi/ListColorscales",
    "/QvoStableFeatureApi/DownloadFeatureAsSfs",
    "/QvoStableFeatureApi/GetFeatureDescriptionsOfFeatureClass",
    "/QvoStableFeatureApi/GetValuesForAttribute",
    "/QvoStableFeatureAttributeApi/GetFeatureAttributeValuesOfFeatureClass",
    "/QvoStableFeatureClassApi/GetFeatureClassDescriptions",
    "/QvoStableFeatureClassApi/ResetFullModel",
    "/QvoStableLockApi/GetLockInfos",
    "/QvoStableQueryFilterApi/ListQueryFilterSummaries",
    "/QvoStableSrsApi/ListSrs",
    "/QvoStableUserApi/ListAllOwners",
    "/QvoStableUserApi/ListOwners",
    "/QvoStableZiviApi/ListElements",
    "/QvoStableZiviApi/ListZiviPropertyValues",
    "/QvoUserManagement/ListGroups",
    "/QvoUserManagement/ListGroupsByUser",
    "/QvoUserManagement/ListUsers",
    "/QvoUserManagement/ListUsersByGroup",
    "/QvoWeb/ListWebUsers",
    "/QvoWeb/ResetWebModel",
    "/QvoZivi/FetchAllChildrenMatchingFilterForOgcApi",
    "/QvoZivi/FetchNodeLinkInformation",
    "/QvoZivi/GetGeometryIdsFromZivi",
    "/QvoZivi/GetParentLabelsByRankOfFeatures",
    "/QvoZivi/ListAllElementLinks",
    "/QvoZivi/ListAllElements",
    "/QvoZivi/ListAllFeatureLinks",
    "/QvoZivi/ListAllLinks",
    "/QvoZivi/ListElementChildren",
    "/QvoZivi/ListFeatureChildren",
    "/QvoZivi/ListModelsOfFeature",
    "/QvoZivi/ListParentsForFeature",
    "/QvoZivi/ListZiviPropertyDesc",
    "/QvoZivi/ListZiviPropertyValues",
    "/QvoZivi/ListZiviPropertyValuesForFeatureParents",
    "/QvoZivi/SortZiviElementsBy",
};

const std::set<std::string> kClientStreaming = {
    "/QvoFeatureApi/create_feature2",
    "/QvoFeatureApi/update_feature2",
    "/QvoFeatureApi/stream_texture_upload",
    "/QvoFeatureApi/stream_texture_update",
    "/QvoGeometryHullApi/upload_hull_for_latest_geometry",
    "/QvoStableFeatureApi/UploadNewFeatureFromSfs",
    "/QvoStableFeatureApi/UpdateFeatureFromSfs",
};

struct ServiceCounts {
  int unary;
  int server_streaming;
  int client_streaming;
};

// Methods per service and kind.
const std::map<std::string, ServiceCounts> kServices = {
    {"QvoBackgroundTaskApi", {1, 1, 0}},
    {"QvoColorSchemeApi", {4, 1, 0}},
    {"QvoColormaps", {1, 0, 0}},
    {"QvoCommits", {3, 0, 0}},
    {"QvoConstrainedAttributesService", {1, 1, 0}},
    {"QvoDynamicColorScales", {1, 0, 0}},
    {"QvoFeatureApi", {3, 6, 4}},
    {"QvoFeatureClassApi", {15, 1, 0}},
    {"QvoGeometryHullApi", {4, 1, 1}},
    {"QvoIntersectionApi", {2, 8, 0}},
    {"QvoLevelOfDetailApi", {2, 1, 0}},
    {"QvoZivi", {16, 16, 0}},
    {"QvoNetworkApi", {2, 0, 0}},
    {"QvoPropertyApi", {1, 1, 0}},
    {"QvoQueryFilterApi", {5, 1, 0}},
    {"QvoSrsApi", {2, 0, 0}},
    {"QvoUserManagement", {14, 4, 0}},
    {"QvoWeb", {5, 2, 0}},
    {"QvoStableColorMapApi", {3, 1, 0}},
    {"QvoStableCommitsApi", {1, 2, 0}},
    {"QvoStableDataTableApi", {4, 1, 0}},
    {"QvoStableDynamicColorScalesApi", {3, 1, 0}},
    {"QvoStableFeatureApi", {4, 3, 2}},
    {"QvoStableFeatureAttributeApi", {5, 1, 0}},
    {"QvoStableFeatureClassApi", {3, 2, 0}},
    {"QvoStableFeaturePropertyApi", {5, 0, 0}},
    {"QvoStableLockApi", {3, 1, 0}},
    {"QvoStableZiviApi", {5, 2, 0}},
    {"QvoStableQueryFilterApi", {1, 1, 0}},
    {"QvoStableSrsApi", {2, 1, 0}},
    {"QvoStableUserApi", {1, 2, 0}},
};

MethodKind expected_kind(const std::string& path) {
  if (kServerStreaming.count(path)) return MethodKind::ServerStreaming;
  if (kClientStreaming.count(path)) return MethodKind::ClientStreaming;
  return MethodKind::Unary;
}

TEST(Services, TablesAgreeWithEachOther) {
  ASSERT_EQ(kAllPaths.size(), 191u);
  ASSERT_EQ(kServerStreaming.size(), 62u);
  ASSERT_EQ(kClientStreaming.size(), 7u);
  ASSERT_EQ(kServices.size(), 31u);
  for (const auto& p : kServerStreaming) EXPECT_TRUE(kAllPaths.count(p)) << p;
  for (const auto& p : kClientStreaming) EXPECT_TRUE(kAllPaths.count(p)) << p;
}

TEST(Services, DescriptorsMatchTheProtocol) {
  const FileDescriptor* file = services_descriptor();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->package().empty()) << "paths must carry no package";
  ASSERT_EQ(file->service_count(), 31);

  std::set<std::string> seen;
  for (int s = 0; s < file->service_count(); ++s) {
    const auto* service = file->service(s);
    SCOPED_TRACE(service->name());
    ASSERT_TRUE(kServices.count(service->name()));
    ServiceCounts counts{0, 0, 0};
    for (int m = 0; m < service->method_count(); ++m) {
      const auto* method = service->method(m);
      const std::string path = "/" + service->name() + "/" + method->name();
      EXPECT_TRUE(kAllPaths.count(path)) << path;
      EXPECT_TRUE(seen.insert(path).second) << path;
      EXPECT_FALSE(method->client_streaming() && method->server_streaming()) << path;
      const MethodKind kind = method->client_streaming()   ? MethodKind::ClientStreaming
                              : method->server_streaming() ? MethodKind::ServerStreaming
                                                           : MethodKind::Unary;
      EXPECT_EQ(kind, expected_kind(path)) << path;
      (kind == MethodKind::Unary             ? counts.unary
       : kind == MethodKind::ServerStreaming ? counts.server_streaming
                                             : counts.client_streaming)++;
    }
    const ServiceCounts& want = kServices.at(service->name());
    EXPECT_EQ(counts.unary, want.unary);
    EXPECT_EQ(counts.server_streaming, want.server_streaming);
    EXPECT_EQ(counts.client_streaming, want.client_streaming);
  }
  EXPECT_EQ(seen, kAllPaths);
}

TEST(Services, GeneratedStubTableMatchesTheDescriptors) {
  ASSERT_EQ(std::size(kMethods), 191u);
  for (const MethodInfo& m : kMethods) {
    const std::string path(m.path);
    EXPECT_EQ(path, "/" + std::string(m.service) + "/" + std::string(m.method));
    EXPECT_EQ(m.kind, expected_kind(path)) << path;
  }
}

// Each service has one header, named after the service in snake case, that
// includes the call layer and exactly the records its methods send and
// receive: a unit that talks to one service compiles nothing more.
TEST(Services, EachServiceHeaderIncludesOnlyItsOwnRecords) {
  std::map<std::string, std::string> header_of_service;      // service -> file name
  std::map<std::string, std::set<std::string>> included_by;  // file name -> includes
  for (const auto& entry : std::filesystem::directory_iterator(QVO_TEST_STUB_DIR)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find("(service ");
      if (line.rfind("// Generated from ", 0) == 0 && at != std::string::npos) {
        const auto from = at + 9;
        EXPECT_TRUE(header_of_service.emplace(line.substr(from, line.find(')', from) - from), name).second) << name;
      }
      if (line.rfind("#include \"", 0) == 0) included_by[name].insert(line.substr(10, line.size() - 11));
    }
  }

  const FileDescriptor* file = services_descriptor();
  ASSERT_EQ(header_of_service.size(), static_cast<std::size_t>(file->service_count()));
  for (int s = 0; s < file->service_count(); ++s) {
    const auto* service = file->service(s);
    SCOPED_TRACE(service->name());
    ASSERT_TRUE(header_of_service.count(service->name()));
    std::set<std::string> expected = {"core/network/call_layer.h"};
    for (int m = 0; m < service->method_count(); ++m) {
      for (const auto* type : {service->method(m)->input_type(), service->method(m)->output_type()}) {
        const std::string& proto = type->file()->name();
        expected.insert(proto.substr(0, proto.size() - 6) + ".pb.h");
      }
    }
    EXPECT_EQ(included_by[header_of_service.at(service->name())], expected);
  }

  const std::vector<std::pair<std::string, std::string>> names = {
      {"QvoStableLockApi", "qvo_stable_lock_api.stubs.h"},
      {"QvoZivi", "qvo_zivi.stubs.h"},
      {"QvoConstrainedAttributesService", "qvo_constrained_attributes_service.stubs.h"},
      {"QvoStableDynamicColorScalesApi", "qvo_stable_dynamic_color_scales_api.stubs.h"},
  };
  for (const auto& [service, header] : names) EXPECT_EQ(header_of_service[service], header);
}

// The naming rule on the generated classes: these only compile when the
// members exist under their lower-snake-case names.
using ZiviListValues = decltype(&QvoZiviClient::list_zivi_property_values);
using LockDescription = decltype(&QvoStableLockApiClient::get_feature_description_for_lock);
using ColormapGet = decltype(&QvoStableColorMapApiClient::get_colormap);
using SurfaceSection = decltype(&QvoIntersectionApiClient::property_sgrid_surface_section);
using SnakeCaseKept = decltype(&QvoFeatureClassApiClient::create_feature_class_snapshot);

}  // namespace
}  // namespace qvo::net
