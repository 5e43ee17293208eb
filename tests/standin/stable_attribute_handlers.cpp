#include "tests/standin/stable_attribute_handlers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/network/network_error.h"
#include "core/network/wire/attributes.pb.h"
#include "core/network/wire/features.pb.h"
#include "tests/standin/stable_feature_classes_service.h"
#include "tests/standin/stable_features_service.h"
#include "tests/standin/standin_server.h"
#include "tests/standin/typed_handlers.h"

namespace qvo::test {
namespace {

using net::NetworkErrorKind;
using Attributes = google::protobuf::RepeatedPtrField<wire::FeatureAttributeDescription>;
using Properties = google::protobuf::RepeatedPtrField<wire::FeaturePropertyDescription>;

[[noreturn]] void fail(NetworkErrorKind kind, std::string message) {
  throw StandinFailure(net::into_status(net::NetworkError(kind), std::move(message)));
}

// `wanted`, or the first of "wanted_1", "wanted_2", ... that no other
// member of `list` than `except` carries.
template <class List>
std::string unique_name(const List& list, const std::string& wanted, std::int64_t except) {
  auto taken = [&](const std::string& name) {
    for (const auto& member : list) {
      if (member.id() != except && member.name() == name) return true;
    }
    return false;
  };
  std::string name = wanted;
  for (int n = 1; taken(name); ++n) name = wanted + "_" + std::to_string(n);
  return name;
}

// The attribute list of `d` that holds attributes of `kind` (the class's
// own without one), made when `add` and missing.
Attributes* attribute_list(wire::FeatureClassDescription& d, const std::string* kind, bool add) {
  if (kind == nullptr) return d.mutable_feature_attribute_descriptions();
  for (auto& group : *d.mutable_sub_feature_attribute_descriptions()) {
    if (group.sub_feature_kind() == *kind) return group.mutable_feature_attribute_descriptions();
  }
  if (!add) return nullptr;
  auto* group = d.add_sub_feature_attribute_descriptions();
  group->set_sub_feature_kind(*kind);
  return group->mutable_feature_attribute_descriptions();
}

Properties* property_list(wire::FeatureClassDescription& d, const std::string* kind) {
  if (kind == nullptr) return d.mutable_feature_property_descriptions();
  for (auto& group : *d.mutable_sub_feature_property_descriptions()) {
    if (group.sub_feature_kind() == *kind) return group.mutable_feature_property_descriptions();
  }
  auto* group = d.add_sub_feature_property_descriptions();
  group->set_sub_feature_kind(*kind);
  return group->mutable_feature_property_descriptions();
}

// Runs `edit` on the list holding the attribute `id` and its index there.
bool edit_attribute(StableFeatureClassesService& classes, std::int64_t id,
                    const std::function<void(Attributes&, int)>& edit) {
  return classes.edit_feature_class([&](wire::FeatureClassDescription& d, const auto&) {
    std::vector<Attributes*> lists{d.mutable_feature_attribute_descriptions()};
    for (auto& group : *d.mutable_sub_feature_attribute_descriptions())
      lists.push_back(group.mutable_feature_attribute_descriptions());
    for (auto* list : lists) {
      for (int i = 0; i < list->size(); ++i) {
        if (list->Get(i).id() == id) {
          edit(*list, i);
          return true;
        }
      }
    }
    return false;
  });
}

bool edit_property(StableFeatureClassesService& classes, std::int64_t id,
                   const std::function<void(Properties&, int)>& edit) {
  return classes.edit_feature_class([&](wire::FeatureClassDescription& d, const auto&) {
    std::vector<Properties*> lists{d.mutable_feature_property_descriptions()};
    for (auto& group : *d.mutable_sub_feature_property_descriptions())
      lists.push_back(group.mutable_feature_property_descriptions());
    for (auto* list : lists) {
      for (int i = 0; i < list->size(); ++i) {
        if (list->Get(i).id() == id) {
          edit(*list, i);
          return true;
        }
      }
    }
    return false;
  });
}

// True when a class has a constraint column of id `id`.
bool has_constraint_column(const StableFeatureClassesService& classes, std::int64_t id) {
  auto in = [id](const Attributes& list) {
    for (const auto& a : list) {
      for (const auto& field : a.constrained_data().fields()) {
        if (field.id() == id) return true;
      }
    }
    return false;
  };
  for (const auto& d : classes.feature_classes()) {
    if (in(d.feature_attribute_descriptions())) return true;
    for (const auto& group : d.sub_feature_attribute_descriptions()) {
      if (in(group.feature_attribute_descriptions())) return true;
    }
  }
  return false;
}

void require_attribute(StableFeatureClassesService& classes, std::int64_t id, bool is_constraint) {
  const bool found =
      is_constraint ? has_constraint_column(classes, id) : edit_attribute(classes, id, [](Attributes&, int) {});
  if (!found) fail(NetworkErrorKind::AttributeNotFound, "Feature attribute not found");
}

void require_property(StableFeatureClassesService& classes, std::int64_t id) {
  if (!edit_property(classes, id, [](Properties&, int) {})) {
    fail(NetworkErrorKind::PropertyNotFound, "Feature property not found");
  }
}

// The aliases set so far.
struct Aliases {
  std::mutex mutex;
  std::map<std::pair<std::int64_t, bool>, wire::FeatureAttributeAlias> attributes;
  std::map<std::int64_t, wire::FeaturePropertyAlias> properties;
};

void install_attribute_methods(StandinServer& server, StableFeatureClassesService& classes,
                               const StableFeaturesService& features, const std::shared_ptr<Aliases>& aliases) {
  server.handle(
      "/QvoStableFeatureAttributeApi/AddFeatureAttribute",
      unary<wire::AddFeatureAttributeRequest>([&classes](const wire::AddFeatureAttributeRequest& r) {
        const auto& wanted = r.feature_attribute();
        wire::FeatureAttributeDescription added;
        const bool found = classes.edit_feature_class([&](wire::FeatureClassDescription& d, const auto& new_id) {
          if (d.id() != r.feature_class_id()) return false;
          auto* list = attribute_list(d, wanted.has_sub_feature_kind() ? &wanted.sub_feature_kind() : nullptr, true);
          added.set_id(new_id());
          added.set_name(unique_name(*list, wanted.name(), added.id()));
          added.set_type(wanted.type());
          *list->Add() = added;
          return true;
        });
        if (!found) fail(NetworkErrorKind::FeatureClassNotFound, "Feature class not found");
        return added;
      }));
  server.handle("/QvoStableFeatureAttributeApi/RenameFeatureAttribute",
                unary<wire::RenameFeatureAttributeRequest>([&classes](const wire::RenameFeatureAttributeRequest& r) {
                  wire::FeatureAttributeDescription renamed;
                  if (!edit_attribute(classes, r.feature_attribute_id(), [&](Attributes& list, int i) {
                        list.Mutable(i)->set_name(unique_name(list, r.new_name(), r.feature_attribute_id()));
                        renamed = list.Get(i);
                      })) {
                    fail(NetworkErrorKind::AttributeNotFound, "Feature attribute not found");
                  }
                  return renamed;
                }));
  server.handle(
      "/QvoStableFeatureAttributeApi/DeleteFeatureAttribute",
      unary<wire::DeleteFeatureAttributeRequest>([&classes, aliases](const wire::DeleteFeatureAttributeRequest& r) {
        if (!edit_attribute(classes, r.feature_attribute_id(),
                            [](Attributes& list, int i) { list.DeleteSubrange(i, 1); })) {
          fail(NetworkErrorKind::AttributeNotFound, "Feature attribute not found");
        }
        std::lock_guard lock(aliases->mutex);
        aliases->attributes.erase({r.feature_attribute_id(), false});
        return wire::Void();
      }));
  server.handle("/QvoStableFeatureAttributeApi/CreateUpdateFeatureAttributeAlias",
                unary<wire::CreateUpdateFeatureAttributeAliasRequest>(
                    [&classes, aliases](const wire::CreateUpdateFeatureAttributeAliasRequest& r) {
                      const auto& alias = r.new_alias();
                      require_attribute(classes, alias.feature_attribute_id(), alias.is_constraint());
                      std::lock_guard lock(aliases->mutex);
                      return aliases->attributes[{alias.feature_attribute_id(), alias.is_constraint()}] = alias;
                    }));
  server.handle(
      "/QvoStableFeatureAttributeApi/DeleteFeatureAttributeAlias",
      unary<wire::DeleteFeatureAttributeAliasRequest>([aliases](const wire::DeleteFeatureAttributeAliasRequest& r) {
        std::lock_guard lock(aliases->mutex);
        if (aliases->attributes.erase({r.feature_attribute_id(), r.is_constraint()}) == 0) {
          fail(NetworkErrorKind::AttributeNotFound, "Feature attribute alias not found");
        }
        return wire::Void();
      }));
  server.handle("/QvoStableFeatureAttributeApi/GetFeatureAttributeValuesOfFeatureClass",
                stream<wire::GetFeatureAttributeValuesOfFeatureClassRequest>(
                    [&classes, &features](const wire::GetFeatureAttributeValuesOfFeatureClassRequest& r) {
                      if (!classes.feature_class(r.feature_class_id())) {
                        fail(NetworkErrorKind::FeatureClassNotFound, "Feature class not found");
                      }
                      std::vector<wire::FeatureAttributeWithFeatureData> out;
                      for (const auto& feature : features.features_of_class(r.feature_class_id())) {
                        wire::FeatureAttributeWithFeatureData head;
                        head.set_feature_id(feature.feature_description().id());
                        head.set_feature_name(feature.feature_description().name());
                        if (feature.feature_attribute_values().empty()) out.push_back(head);
                        for (const auto& value : feature.feature_attribute_values()) {
                          *out.emplace_back(head).add_feature_attribute_values() = value;
                        }
                      }
                      return out;
                    }));
}

void install_property_methods(StandinServer& server, StableFeatureClassesService& classes,
                              const std::shared_ptr<Aliases>& aliases) {
  server.handle(
      "/QvoStableFeaturePropertyApi/AddFeatureProperty",
      unary<wire::AddFeaturePropertyRequest>([&classes](const wire::AddFeaturePropertyRequest& r) {
        const auto& wanted = r.feature_property();
        wire::FeaturePropertyDescription added;
        const bool found = classes.edit_feature_class([&](wire::FeatureClassDescription& d, const auto& new_id) {
          if (d.id() != r.feature_class_id()) return false;
          auto* list = property_list(d, wanted.has_sub_feature_kind() ? &wanted.sub_feature_kind() : nullptr);
          added.set_id(new_id());
          added.set_name(unique_name(*list, wanted.name(), added.id()));
          added.set_type(wanted.type());
          added.set_dimension(StableFeatureClassesService::property_dimension(wanted.type()));
          added.set_kind(wanted.kind());
          *list->Add() = added;
          return true;
        });
        if (!found) fail(NetworkErrorKind::FeatureClassNotFound, "Feature class not found");
        return added;
      }));
  server.handle("/QvoStableFeaturePropertyApi/RenameFeatureProperty",
                unary<wire::RenameFeaturePropertyRequest>([&classes](const wire::RenameFeaturePropertyRequest& r) {
                  wire::FeaturePropertyDescription renamed;
                  if (!edit_property(classes, r.feature_property_id(), [&](Properties& list, int i) {
                        list.Mutable(i)->set_name(unique_name(list, r.new_name(), r.feature_property_id()));
                        renamed = list.Get(i);
                      })) {
                    fail(NetworkErrorKind::PropertyNotFound, "Feature property not found");
                  }
                  return renamed;
                }));
  server.handle(
      "/QvoStableFeaturePropertyApi/DeleteFeatureProperty",
      unary<wire::DeleteFeaturePropertyRequest>([&classes, aliases](const wire::DeleteFeaturePropertyRequest& r) {
        if (!edit_property(classes, r.feature_property_id(),
                           [](Properties& list, int i) { list.DeleteSubrange(i, 1); })) {
          fail(NetworkErrorKind::PropertyNotFound, "Feature property not found");
        }
        std::lock_guard lock(aliases->mutex);
        aliases->properties.erase(r.feature_property_id());
        return wire::Void();
      }));
  server.handle("/QvoStableFeaturePropertyApi/CreateUpdatePropertyAlias",
                unary<wire::CreateUpdateFeaturePropertyAliasRequest>(
                    [&classes, aliases](const wire::CreateUpdateFeaturePropertyAliasRequest& r) {
                      require_property(classes, r.new_alias().feature_property_id());
                      std::lock_guard lock(aliases->mutex);
                      return aliases->properties[r.new_alias().feature_property_id()] = r.new_alias();
                    }));
  server.handle(
      "/QvoStableFeaturePropertyApi/DeleteFeaturePropertyAlias",
      unary<wire::DeleteFeaturePropertyAliasRequest>([aliases](const wire::DeleteFeaturePropertyAliasRequest& r) {
        std::lock_guard lock(aliases->mutex);
        if (aliases->properties.erase(r.feature_property_id()) == 0) {
          fail(NetworkErrorKind::PropertyNotFound, "Feature property alias not found");
        }
        return wire::Void();
      }));
}

}  // namespace

void install_stable_attributes(StandinServer& server, StableFeatureClassesService& classes,
                               const StableFeaturesService& features) {
  const auto aliases = std::make_shared<Aliases>();
  install_attribute_methods(server, classes, features, aliases);
  install_property_methods(server, classes, aliases);
}

}  // namespace qvo::test
