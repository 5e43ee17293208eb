#include "core/geometry/buffered/cached_property_ops.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/base/log.h"
#include "core/geometry/errors/error.h"

namespace qvo::geometry {
namespace {

constexpr std::string_view kTarget = "qvo_geometry::buffered::cached_property_ops";

template <class T>
using Shared = SharedPropertyContainer<T>;

// The WARN event and the error of an operation between two value types.
ErrorReport type_mismatch(const CachedProperty& merged, const CachedProperty& other) {
  QVO_WARN(kTarget, "Mismatched property types", log::field("merged_container", debug_string(merged.raw.data)),
           log::field("container", debug_string(other.raw.data)));
  return geometry::error_report(Error::PropertyTypeMismatch{});
}

// A new container of T's in-memory representation with room for `count`
// values, filled by `fill(content)`, replacing the property's reference (the
// old content stays with its other holders, if any).
template <class T, class Fill>
void rebuild(Shared<T>& container, std::size_t count, Fill&& fill) {
  auto content = std::make_unique<CachedRepresentation<T>>();
  content->reserve_exact(count);
  fill(*content);
  container = Shared<T>(std::unique_ptr<CachedPropertyContainer<T>>(std::move(content)));
}

}  // namespace

std::size_t len(const CachedProperty& property) { return property.raw.data.len(); }

bool is_empty(const CachedProperty& property) { return len(property) == 0; }

bool nth_is_none(const CachedProperty& property, std::size_t position) {
  return property.raw.data.visit(
      [position]<class T>(const Shared<T>& container) { return !container->value_at(position).has_value(); });
}

bool all_are_none(const CachedProperty& property) {
  return property.raw.data.visit([]<class T>(const Shared<T>& container) {
    auto it = container->iterate_values();
    while (auto slot = it->next()) {
      if (slot->has_value()) return false;
    }
    return true;
  });
}

SinglePropertyValueContainer nth(const CachedProperty& property, std::size_t position) {
  return property.raw.data.visit([position]<class T>(const Shared<T>& container) {
    return SinglePropertyValueContainer::of<T>(owned_from_slot<T>(container->value_at(position)));
  });
}

void push_null(CachedProperty& property) {
  property.raw.data.visit([]<class T>(Shared<T>& container) { container.make_mut().push(std::nullopt); });
}

void push_value_to_self(CachedProperty& property, std::size_t position) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "push_value_to_self");
  property.raw.data.visit([position]<class T>(Shared<T>& container) {
    // Copied before the write: the write may move the stored values.
    std::optional<T> value = owned_from_slot<T>(container->value_at(position));
    container.make_mut().push(std::move(value));
  });
}

Outcome<Ok> copy_value_to_other(const CachedProperty& property, std::size_t position, CachedProperty& other) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "copy_value_to_other");
  if (property.raw.data.index() != other.raw.data.index()) return qvo::unexpected(type_mismatch(property, other));
  property.raw.data.visit([&]<class T>(const Shared<T>& container) {
    std::optional<T> value = owned_from_slot<T>(container->value_at(position));
    other.raw.data.get<T>().make_mut().push(std::move(value));
  });
  return Ok{};
}

Outcome<Ok> append(CachedProperty& property, CachedProperty& other) {
  if (property.raw.data.index() != other.raw.data.index()) return qvo::unexpected(type_mismatch(property, other));
  property.raw.data.visit([&]<class T>(Shared<T>& container) {
    auto& target = container.make_mut();
    auto& source = other.raw.data.get<T>().make_mut();
    // One property appended to itself would lose its values; the container
    // refuses that as a fault.
    target.append(source);
  });
  return Ok{};
}

Outcome<Ok> filter(CachedProperty& property, const std::vector<bool>& flags) {
  const auto span = QVO_SPAN(log::Level::Info, kTarget, "filter");
  if (flags.size() != len(property)) {
    return qvo::unexpected(ErrorReport("Property length and filter list mismatch"));
  }
  const auto kept = static_cast<std::size_t>(std::count(flags.begin(), flags.end(), true));
  property.raw.data.visit([&]<class T>(Shared<T>& container) {
    const Shared<T> old = container;  // keeps the values alive while the new container is built
    rebuild<T>(container, kept, [&](CachedPropertyContainer<T>& out) {
      auto it = old->iterate_values();
      for (const bool keep : flags) {
        auto slot = it->next();
        if (keep) out.push(owned_from_slot<T>(*slot));
      }
    });
  });
  return Ok{};
}

void filter_by_indices(CachedProperty& property, std::span<const std::size_t> positions) {
  property.raw.data.visit([&]<class T>(Shared<T>& container) {
    const Shared<T> old = container;
    rebuild<T>(container, positions.size(), [&](CachedPropertyContainer<T>& out) {
      for (const std::size_t position : positions) out.push(owned_from_slot<T>(old->value_at(position)));
    });
  });
}

PropertyContainer<CachedPropertyTypes> duplicate_primitive(PropertyContainer<CachedPropertyTypes> container) {
  return container.visit([]<class T>(const Shared<T>& input) {
    Shared<T> output = CachedPropertyTypes::create<T>();
    auto& out = output.make_mut();
    // In-memory length times four: 4n values of a container of n never
    // overflows a size_t in practice, but the reservation is checked anyway.
    std::size_t room = 0;
    if (!__builtin_mul_overflow(input->len(), std::size_t{4}, &room)) out.reserve_exact(room);
    auto it = input->iterate_values();
    while (auto slot = it->next()) {
      const std::optional<T> value = owned_from_slot<T>(*slot);
      for (int copy = 0; copy < 4; ++copy) out.push(value);
    }
    return PropertyContainer<CachedPropertyTypes>::of<T>(std::move(output));
  });
}

Outcome<Ok> MergeProperties::add(std::vector<CachedProperty> part) {
  std::stable_sort(part.begin(), part.end(),
                   [](const CachedProperty& a, const CachedProperty& b) { return a.raw.name < b.raw.name; });
  if (first) {
    merged_properties = std::move(part);
    first = false;
    return Ok{};
  }
  if (part.size() != merged_properties.size()) {
    return qvo::unexpected(ErrorReport("Geometry parts should have the same number of properties"));
  }
  for (std::size_t i = 0; i < part.size(); ++i) {
    CachedProperty& merged = merged_properties[i];
    CachedProperty& next = part[i];
    if (merged.raw.name != next.raw.name) {
      return qvo::unexpected(ErrorReport("Geometry parts should have the same properties"));
    }
    // Joined as they come (the merged property keeps the first part's
    // alignment), but the values of the later part then sit on the other
    // kind of element: worth a warning.
    if (merged.primitive_aligned != next.primitive_aligned) {
      QVO_WARN(kTarget, "Merging properties of different alignment", log::field("name", merged.raw.name),
               log::field("merged_primitive_aligned", merged.primitive_aligned),
               log::field("part_primitive_aligned", next.primitive_aligned));
    }
    auto appended = append(merged, next);
    if (!appended) return qvo::unexpected(std::move(appended).error());
  }
  return Ok{};
}

}  // namespace qvo::geometry
