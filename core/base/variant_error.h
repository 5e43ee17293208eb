// An error value that is one of a fixed set of alternatives, each a small
// record. The alternatives are declared in a struct of their own together
// with `Variant` (the std::variant of them, in index order); the error
// class derives from VariantError<ErrorClass, TheStruct> and so names them
// as its own members (`Error::ThreadFailed`). The class adds its texts:
//
//   struct ErrorAlternatives {
//     struct NotFound { std::string name; bool operator==(const NotFound&) const = default; };
//     struct Closed { bool operator==(const Closed&) const = default; };
//     using Variant = std::variant<NotFound, Closed>;
//   };
//   class Error : public VariantError<Error, ErrorAlternatives> {
//    public:
//     using VariantError::VariantError;
//     std::string text() const;          // the message a caller sees
//     std::string debug_string() const;  // `NotFound { name: "x" }`, `Closed`
//   };
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace qvo {

template <class Derived, class Alternatives>
class VariantError : public Alternatives {
 public:
  using Alternative = typename Alternatives::Variant;

  // From any alternative, e.g. `Error(Error::Closed{})`.
  template <class T>
  requires std::is_constructible_v<Alternative, T&&> VariantError(T&& alternative)
      : alternative_(std::forward<T>(alternative)) {}  // NOLINT: implicit by design

  const Alternative& alternative() const { return alternative_; }
  // The alternative's position in `Variant`.
  std::size_t index() const { return alternative_.index(); }
  // The alternative as `T`, or nullptr when it is another one.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&alternative_);
  }

  friend bool operator==(const Derived& a, const Derived& b) { return a.alternative() == b.alternative(); }
  // The message a caller sees.
  friend std::string to_string(const Derived& error) { return error.text(); }

 protected:
  // `name` alone, or `name { fields }` when there are fields: the debug
  // form of one alternative.
  static std::string debug_record(std::string_view name, std::string_view fields) {
    std::string out(name);
    if (fields.empty()) return out;
    out += " { ";
    out += fields;
    out += " }";
    return out;
  }

 private:
  Alternative alternative_;
};

}  // namespace qvo
