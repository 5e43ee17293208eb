#include "tests/standin/stable_features_service.h"

#include <algorithm>
#include <utility>

#include "core/network/network_error.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {
namespace {

// Most parts one stored feature takes: a chunk number beyond it is a
// client fault, not a reason to grow the feature.
constexpr std::uint64_t kMaxParts = 1024;

[[noreturn]] void fail(net::NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

[[noreturn]] void fail_locked(const std::string& feature_name) {
  throw StandinFailure(
      net::into_status(net::NetworkError(net::NetworkErrorKind::AreaAlreadyLocked, net::FeatureNameData{feature_name}),
                       "area of feature " + feature_name + " is already locked"));
}

wire::BoundingBox unit_box() {
  wire::BoundingBox box;
  box.mutable_o();
  box.mutable_u()->set_x(1);
  box.mutable_v()->set_y(1);
  box.mutable_w()->set_z(1);
  return box;
}

// The parts an upload's chunks describe, placed by chunk number.
std::vector<StableFeaturesService::Part> assemble(const std::vector<const wire::Buffer*>& chunks) {
  std::vector<StableFeaturesService::Part> parts;
  for (const wire::Buffer* chunk : chunks) {
    const std::uint64_t id = chunk->has_chunk_id() ? chunk->chunk_id() : 0;
    if (id >= kMaxParts) fail(net::NetworkErrorKind::Internal, "chunk number out of range");
    if (parts.size() <= id) parts.resize(static_cast<std::size_t>(id) + 1);
    auto& part = parts[static_cast<std::size_t>(id)];
    switch (chunk->chunk_type()) {
      case wire::PropertyChunk:
        part.properties = part.properties.value_or("") + chunk->buffer();
        break;
      case wire::ImageData:
        part.image = part.image.value_or("") + chunk->buffer();
        break;
      default:
        part.geometry += chunk->buffer();
        break;
    }
  }
  return parts;
}

void apply_subfeatures(std::vector<StableFeaturesService::Part>& parts,
                       const google::protobuf::RepeatedPtrField<wire::SubFeatureInformation>& subfeatures) {
  if (parts.size() < static_cast<std::size_t>(subfeatures.size())) parts.resize(subfeatures.size());
  for (int i = 0; i < subfeatures.size(); ++i) {
    auto& part = parts[static_cast<std::size_t>(i)];
    part.subfeature_kind = subfeatures[i].subfeature_kind();
    part.subfeature_attributes.assign(subfeatures[i].feature_attribute_values().begin(),
                                      subfeatures[i].feature_attribute_values().end());
  }
}

// Sets each value by attribute id, adding the attributes not there yet.
void set_attributes(std::vector<wire::FeatureAttributeValue>& stored,
                    const google::protobuf::RepeatedPtrField<wire::FeatureAttributeValue>& values) {
  for (const auto& value : values) {
    auto it = std::find_if(stored.begin(), stored.end(), [&](const wire::FeatureAttributeValue& s) {
      return s.description().id() == value.description().id();
    });
    if (it == stored.end()) {
      stored.push_back(value);
    } else {
      *it->mutable_value() = value.value();
    }
  }
}

template <class Message>
std::vector<const wire::Buffer*> buffers_after_header(const std::vector<Message>& messages) {
  std::vector<const wire::Buffer*> chunks;
  for (std::size_t i = 1; i < messages.size(); ++i) {
    if (!messages[i].has_buffer()) fail(net::NetworkErrorKind::Internal, "a second header");
    chunks.push_back(&messages[i].buffer());
  }
  return chunks;
}

}  // namespace

std::int64_t StableFeaturesService::add_feature(std::int64_t class_id, const std::string& name,
                                                std::vector<wire::FeatureAttributeValue> attributes) {
  std::lock_guard lock(mutex_);
  const std::int64_t id = next_feature_id_++;
  Feature& feature = features_[id];
  feature.description.set_id(id);
  feature.description.set_name(name);
  feature.description.set_type(wire::FeatureType_Tin);
  *feature.description.mutable_box() = unit_box();
  feature.description.set_feature_class_id(class_id);
  feature.attributes = std::move(attributes);
  return id;
}

void StableFeaturesService::set_constraint_rows(std::int64_t attribute_id,
                                                std::vector<wire::ConstraintValueList> rows) {
  std::lock_guard lock(mutex_);
  constraint_rows_[attribute_id] = std::move(rows);
}

std::optional<StableFeaturesService::Feature> StableFeaturesService::feature(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = features_.find(id);
  if (it == features_.end()) return std::nullopt;
  return it->second;
}

std::vector<wire::FeatureWithAttributes> StableFeaturesService::features_of_class(std::int64_t class_id) const {
  std::lock_guard lock(mutex_);
  std::vector<wire::FeatureWithAttributes> out;
  for (const auto& [id, feature] : features_) {
    if (feature.description.feature_class_id() != class_id) continue;
    wire::FeatureWithAttributes item;
    *item.mutable_feature_description() = feature.description;
    for (const auto& value : feature.attributes) *item.add_feature_attribute_values() = value;
    for (const auto& key : lock_order_) {
      const Lock& held = locks_.at(key);
      if (held.feature_id == id) *item.add_lock() = held.info;
    }
    out.push_back(std::move(item));
  }
  return out;
}

std::size_t StableFeaturesService::lock_count() const {
  std::lock_guard lock(mutex_);
  return locks_.size();
}

StableFeaturesService::Feature& StableFeaturesService::feature_or_fail(std::int64_t id) {
  auto it = features_.find(id);
  if (it == features_.end()) fail(net::NetworkErrorKind::GeometryNotFound, "no feature " + std::to_string(id));
  return it->second;
}

StableFeaturesService::Lock& StableFeaturesService::lock_or_fail(const std::string& key) {
  auto it = locks_.find(key);
  if (it == locks_.end()) fail(net::NetworkErrorKind::LockNotFound, "no lock " + key);
  return it->second;
}

wire::LockInfo StableFeaturesService::take_lock(std::int64_t feature_id, bool partial) {
  Feature& feature = feature_or_fail(feature_id);
  for (const auto& [key, held] : locks_) {
    if (held.feature_id == feature_id) fail_locked(feature.description.name());
  }
  const std::int64_t n = locks_made_++;
  Lock lock;
  lock.feature_id = feature_id;
  lock.info.set_lock("lock-" + std::to_string(n + 1));
  lock.info.mutable_created_at()->set_seconds(kFirstLockSeconds + n);
  lock.info.mutable_created_at()->set_nanos(kFirstLockNanos);
  lock.info.set_owner(kLockOwner);
  lock.info.set_lock_state(partial ? wire::Part : wire::Full);
  feature.description.set_lock_state(lock.info.lock_state());
  lock_order_.push_back(lock.info.lock());
  locks_[lock.info.lock()] = lock;
  return lock.info;
}

std::vector<wire::DownloadFeatureAsSfsResponse> StableFeaturesService::download(
    const wire::DownloadFeatureAsSfsRequest& request) {
  std::lock_guard guard(mutex_);
  std::optional<std::string> lock;
  if (request.with_lock()) lock = take_lock(request.feature_id(), false).lock();
  const Feature& feature = feature_or_fail(request.feature_id());

  std::vector<wire::DownloadFeatureAsSfsResponse> out;
  auto chunks = [&](const std::string& bytes, wire::ChunkType type, std::size_t part) {
    std::size_t offset = 0;
    do {
      wire::DownloadFeatureAsSfsResponse message;
      auto* buffer = message.mutable_buffer();
      buffer->set_buffer(bytes.substr(std::min(offset, bytes.size()), kDownloadChunkBytes));
      buffer->set_chunk_type(type);
      buffer->set_chunk_id(part);
      offset += kDownloadChunkBytes;
      out.push_back(std::move(message));
    } while (offset < bytes.size());
  };
  for (std::size_t i = 0; i < feature.parts.size(); ++i) {
    const std::size_t first = out.size();
    chunks(feature.parts[i].geometry, wire::GeometryChunk, i);
    auto& opening = out[first];
    if (feature.parts[i].subfeature_kind) {
      opening.set_subfeature_kind(*feature.parts[i].subfeature_kind);
      for (const auto& attribute : feature.parts[i].subfeature_attributes) {
        auto* value = opening.add_feature_attribute_values();
        value->mutable_description()->set_id(attribute.id());
        *value->mutable_value() = attribute.value();
      }
    } else if (i == 0) {
      for (const auto& attribute : feature.attributes) *opening.add_feature_attribute_values() = attribute;
    }
  }
  for (std::size_t i = 0; i < feature.parts.size(); ++i) {
    if (feature.parts[i].properties && !request.skip_properties()) {
      chunks(*feature.parts[i].properties, wire::PropertyChunk, i);
    }
  }
  for (std::size_t i = 0; i < feature.parts.size(); ++i) {
    if (feature.parts[i].image) chunks(*feature.parts[i].image, wire::ImageData, i);
  }
  if (lock) {
    if (out.empty()) out.emplace_back();
    out.front().set_lock(*lock);
  }
  return out;
}

void StableFeaturesService::install(StandinServer& server) {
  // --- locks
  server.handle("/QvoStableLockApi/AcquireLock", unary<wire::AcquireLockRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  return take_lock(request.feature_id(), request.has_box());
                }));
  server.handle("/QvoStableLockApi/ReleaseLock", unary<wire::ReleaseLockRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  const Lock& held = lock_or_fail(request.lock());
                  feature_or_fail(held.feature_id).description.set_lock_state(wire::Free);
                  locks_.erase(request.lock());
                  std::erase(lock_order_, request.lock());
                  return wire::Void{};
                }));
  server.handle("/QvoStableLockApi/GetLockInfos", stream<wire::GetLockInfosRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  std::vector<wire::LockInfo> infos;
                  for (const auto& key : lock_order_) {
                    const Lock& held = locks_.at(key);
                    if (held.feature_id == request.feature_id()) infos.push_back(held.info);
                  }
                  return infos;
                }));
  server.handle("/QvoStableLockApi/GetFeatureDescriptionForLock",
                unary<wire::GetFeatureDescriptionForLockRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  return feature_or_fail(lock_or_fail(request.lock()).feature_id).description;
                }));

  // --- features
  server.handle("/QvoStableFeatureApi/GetFeatureDescription",
                unary<wire::GetFeatureDescriptionRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  return feature_or_fail(request.feature_id()).description;
                }));
  server.handle("/QvoStableFeatureApi/GetFeatureDescriptionsOfFeatureClass",
                stream<wire::GetFeatureDescriptionsOfFeatureClassRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  std::vector<wire::FeatureDescription> out;
                  for (const auto& [id, feature] : features_) {
                    if (feature.description.feature_class_id() == request.feature_class_id()) {
                      out.push_back(feature.description);
                    }
                  }
                  return out;
                }));
  server.handle("/QvoStableFeatureApi/DeleteFeature", unary<wire::DeleteFeatureRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  feature_or_fail(request.feature_id());
                  features_.erase(request.feature_id());
                  return wire::Void{};
                }));

  // --- attribute values
  server.handle("/QvoStableFeatureApi/GetFeatureAttributeValues",
                unary<wire::GetFeatureAttributeValuesRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  const Feature& feature = feature_or_fail(request.feature_id());
                  wire::GetFeatureAttributeValuesResponse response;
                  for (const auto& value : feature.attributes) *response.add_feature_attribute_values() = value;
                  response.set_feature_name(feature.description.name());
                  return response;
                }));
  server.handle("/QvoStableFeatureApi/UpdateFeatureAttributeValues",
                unary<wire::UpdateFeatureAttributeValuesRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  Feature& feature = feature_or_fail(request.feature_id());
                  // All or nothing: every attribute must exist before any changes.
                  for (const auto& value : request.feature_attribute_values()) {
                    const bool known = std::any_of(feature.attributes.begin(), feature.attributes.end(),
                                                   [&](const auto& a) { return a.description().id() == value.id(); });
                    if (!known) {
                      fail(net::NetworkErrorKind::AttributeNotFound, "no attribute " + std::to_string(value.id()));
                    }
                  }
                  for (const auto& value : request.feature_attribute_values()) {
                    for (auto& attribute : feature.attributes) {
                      if (attribute.description().id() == value.id()) *attribute.mutable_value() = value.value();
                    }
                  }
                  if (request.has_feature_name()) feature.description.set_name(request.feature_name());
                  return wire::Void{};
                }));
  server.handle("/QvoStableFeatureApi/GetValuesForAttribute",
                stream<wire::GetConstraintValuesRequest>([this](const auto& request) {
                  std::lock_guard lock(mutex_);
                  std::vector<wire::ConstraintValueList> rows;
                  for (std::int64_t id : request.attribute_ids()) {
                    auto it = constraint_rows_.find(id);
                    if (it == constraint_rows_.end()) {
                      fail(net::NetworkErrorKind::AttributeNotFound, "no constrained attribute");
                    }
                    rows.insert(rows.end(), it->second.begin(), it->second.end());
                  }
                  return rows;
                }));

  // --- SFS transfers
  server.handle("/QvoStableFeatureApi/DownloadFeatureAsSfs",
                stream<wire::DownloadFeatureAsSfsRequest>([this](const auto& request) { return download(request); }));
  server.handle("/QvoStableFeatureApi/UploadNewFeatureFromSfs",
                client_stream<wire::UploadNewFeatureFromSfsRequest>([this](const auto& messages) {
                  if (messages.empty() || !messages.front().has_header()) {
                    fail(net::NetworkErrorKind::Internal, "an upload starts with its header");
                  }
                  const auto& header = messages.front().header();
                  auto parts = assemble(buffers_after_header(messages));
                  apply_subfeatures(parts, header.subfeature_information());
                  std::lock_guard lock(mutex_);
                  const std::int64_t id = next_feature_id_++;
                  Feature& feature = features_[id];
                  feature.description.set_id(id);
                  feature.description.set_name(header.feature_name());
                  feature.description.set_type(wire::FeatureType_Tin);
                  *feature.description.mutable_box() = unit_box();
                  feature.description.set_feature_class_id(header.target_feature_class_id());
                  set_attributes(feature.attributes, header.feature_attribute_values());
                  feature.parts = std::move(parts);
                  return feature.description;
                }));
  server.handle("/QvoStableFeatureApi/UpdateFeatureFromSfs",
                client_stream<wire::UpdateFeatureFromSfsRequest>([this](const auto& messages) {
                  if (messages.empty() || !messages.front().has_header()) {
                    fail(net::NetworkErrorKind::Internal, "an update starts with its header");
                  }
                  const auto& header = messages.front().header();
                  auto parts = assemble(buffers_after_header(messages));
                  apply_subfeatures(parts, header.subfeature_information());
                  std::lock_guard lock(mutex_);
                  const std::int64_t feature_id = lock_or_fail(header.lock()).feature_id;
                  Feature& feature = feature_or_fail(feature_id);
                  set_attributes(feature.attributes, header.feature_attribute_values());
                  feature.parts = std::move(parts);
                  if (!header.keep_lock()) {
                    locks_.erase(header.lock());
                    std::erase(lock_order_, header.lock());
                    feature.description.set_lock_state(wire::Free);
                  }
                  return wire::Void{};
                }));
}

}  // namespace qvo::test
