// The shared enumerations in the bridge encoding: the variant index as an
// unsigned 32-bit integer, read and written exactly as the class library's
// mirrors of them, so an exported entry can take them as arguments
// directly. An index out of range fails the read with the codec's
// "invalid value: integer `33`, expected variant index 0 <= i < 33".
#pragma once

#include <cstddef>
#include <cstdint>

#include "bridge/xcodec.h"
#include "core/client/value_types.h"

namespace qvo::client {

// Number of variants of an enumeration that crosses the bridge by index.
template <class E>
struct BridgeIndexed;
template <>
struct BridgeIndexed<Fileformat> {
  static constexpr std::size_t count = kFileformatCount;
};
template <>
struct BridgeIndexed<Axis> {
  static constexpr std::size_t count = kAxisCount;
};
template <>
struct BridgeIndexed<GeometryLoadModeXfer> {
  static constexpr std::size_t count = kGeometryLoadModeCount;
};
template <>
struct BridgeIndexed<GeometryLoadThresholdXfer> {
  static constexpr std::size_t count = kGeometryLoadThresholdCount;
};

template <class E>
concept BridgeIndexEnum = requires {
  BridgeIndexed<E>::count;
};

}  // namespace qvo::client

namespace bridgecodec {

// One level of depth around the index, as for every enumeration.
template <qvo::client::BridgeIndexEnum E>
struct Serializable<E> {
  static void serialize(E value, XcodecSerializer& s) {
    s.increase_container_depth();
    s.serialize_u32(static_cast<std::uint32_t>(value));
    s.decrease_container_depth();
  }
};

template <qvo::client::BridgeIndexEnum E>
struct Deserializable<E> {
  static E deserialize(XcodecDeserializer& d) {
    d.increase_container_depth();
    const std::uint32_t index = d.deserialize_variant_index(qvo::client::BridgeIndexed<E>::count);
    d.decrease_container_depth();
    return static_cast<E>(index);
  }
};

}  // namespace bridgecodec
