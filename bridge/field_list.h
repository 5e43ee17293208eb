// The field list of a bridge record: its member pointers in declaration
// order, as template arguments of an empty type,
//
//   static constexpr auto fields = bridgecodec::field_list<&Rec::a, &Rec::b>{};
//
// The codec (xcodec.h) reads it as it reads a std::tuple of the same
// pointers, but it costs the compiler next to nothing: a std::tuple built
// by deduction in every record instantiated the tuple's constructors for
// each list, which made the record headers alone take more than a
// gigabyte to compile.
#pragma once

namespace bridgecodec {

template <auto... Members>
struct field_list {};

}  // namespace bridgecodec
