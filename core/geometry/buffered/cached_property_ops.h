// Operations of the in-memory geometry code on single in-memory properties
// (`Property<CachedPropertyTypes>`): length and null tests, reading one
// value, appending nulls and copies, appending a whole property, filtering
// by flags and by positions; `MergeProperties`, which joins the property
// lists of the parts of a collection when they are merged into one
// geometry; and `duplicate_primitive`, which repeats every value four
// times (one per triangle of a tetrahedron).
//
// Every write makes the container exclusive first (copy on write), so a
// container shared with another property never shows the change. Values are
// never converted between value types: operations between two properties of
// different types fail with the geometry error PropertyTypeMismatch.
//
// Positions must be below the property's length; the callers guarantee it.
// A broken position is a fault (std::out_of_range from the container),
// never an out-of-bounds access, and happens before anything is written.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/base/error_report.h"
#include "core/geometry/common/property.h"

namespace qvo::geometry {

using CachedProperty = Property<CachedPropertyTypes>;

// Number of values, missing ones included.
std::size_t len(const CachedProperty& property);
bool is_empty(const CachedProperty& property);
// Whether the value at `position` is missing.
bool nth_is_none(const CachedProperty& property, std::size_t position);
// No position holds a value (true for an empty property).
bool all_are_none(const CachedProperty& property);
// An owned copy of the value at `position` in the property's alternative
// (missing stays missing; a date-time comes back at millisecond precision).
SinglePropertyValueContainer nth(const CachedProperty& property, std::size_t position);

// Appends one missing value.
void push_null(CachedProperty& property);
// Appends a copy of the property's own value at `position`.
void push_value_to_self(CachedProperty& property, std::size_t position);
// Appends a copy of this property's value at `position` to `other`; this
// property does not change. Another value type fails and changes nothing.
Outcome<Ok> copy_value_to_other(const CachedProperty& property, std::size_t position, CachedProperty& other);
// Moves every value of `other` to the end of `property`, leaving `other`
// without values (its name and alignment stay). Names are not compared.
// Another value type fails and changes nothing.
Outcome<Ok> append(CachedProperty& property, CachedProperty& other);
// Keeps the values whose flag is true, in order. The flags must be as many
// as the values ("Property length and filter list mismatch"); on failure
// the property does not change.
Outcome<Ok> filter(CachedProperty& property, const std::vector<bool>& flags);
// Replaces the values by those at the listed positions, in list order; a
// position may repeat.
void filter_by_indices(CachedProperty& property, std::span<const std::size_t> positions);

// A new container of the same value type holding every value four times in
// a row: value k lands at 4k .. 4k+3.
PropertyContainer<CachedPropertyTypes> duplicate_primitive(PropertyContainer<CachedPropertyTypes> container);

// The accumulator of one merge of geometry parts: each part's property
// list, sorted by name, is joined to the merged list property by property
// (values moved, never copied). The first part's list (sorted) sets names,
// value types and alignments.
struct MergeProperties {
  std::vector<CachedProperty> merged_properties;
  bool first = true;

  // Adds the property list of one part. Fails with "Geometry parts should
  // have the same number of properties" (nothing changed), "Geometry parts
  // should have the same properties" or the value-type mismatch; after the
  // latter two the properties before the failing pair already hold the
  // part's values, so the caller discards the accumulator.
  Outcome<Ok> add(std::vector<CachedProperty> part);
};

}  // namespace qvo::geometry
