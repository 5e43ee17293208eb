// Declaring bridge enumerations. A bridge enumeration `E` is a record with
// one member `value`, a std::variant of the records `E::V`, one per variant
// in index order; a variant that carries data keeps it in its member
// `value`. The generic codec (xcodec.h) reads and writes every such type.
//
// For enumerations of unit variants only, list the names once:
//
//   #define QVO3_SRS_TYPE_VARIANTS(X) X(Esri) X(Wkt) X(Proj4) X(Epsg)
//   struct SrsTypeXfer {
//     QVO3_UNIT_ENUMERATION(SrsTypeXfer, QVO3_SRS_TYPE_VARIANTS)
//   };
#pragma once

#include <variant>

#include "bridge/field_list.h"

namespace bridgecodec::detail {

template <class Void, class... Ts>
struct variant_after_void {
  using type = std::variant<Ts...>;
};
template <class... Ts>
using variant_after_void_t = typename variant_after_void<Ts...>::type;

}  // namespace bridgecodec::detail

// A variant without data: reads and writes nothing after the index.
#define QVO3_UNIT_VARIANT(name)                                 \
  struct name {                                                 \
    static constexpr auto fields = bridgecodec::field_list<>{}; \
    bool operator==(const name&) const = default;               \
  };

#define QVO3_DETAIL_COMMA_NAME(name) , name

#define QVO3_UNIT_ENUMERATION(Type, LIST)                                                         \
  LIST(QVO3_UNIT_VARIANT)                                                                         \
  using Variant = ::bridgecodec::detail::variant_after_void_t<void LIST(QVO3_DETAIL_COMMA_NAME)>; \
  Variant value;                                                                                  \
  bool operator==(const Type&) const = default;

// A variant that carries one value of type T in its member `value`. No
// default member initialiser: inside the still incomplete enumeration it
// would make the alternative look not default-constructible; the variant
// value-initialises it anyway.
#define QVO3_DATA_VARIANT(name, T)                                          \
  struct name {                                                             \
    T value;                                                                \
    static constexpr auto fields = bridgecodec::field_list<&name::value>{}; \
    bool operator==(const name&) const = default;                           \
  };
