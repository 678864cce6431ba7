#pragma once
// Formatted errors. Arguments use fmt's "{}" syntax. An argument made with
// wrap(err) prints the error's text and attaches err as the cause (so that
// is() still finds it), which is how a text like "DLL nie eksportuje %s: %w"
// is written here:  errorf("DLL nie eksportuje {}: {}", name, wrap(err)).
#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <utility>

#include "common/error.h"

namespace twk {

struct Wrapped {
  Error error;
};
inline Wrapped wrap(Error e) { return Wrapped{std::move(e)}; }

namespace detail {
template <class A>
void pickCause(Error& cause, const A& a) {
  if constexpr (std::is_same_v<std::decay_t<A>, Wrapped>) {
    if (!cause) cause = a.error;
  }
}
}  // namespace detail

template <class... A>
Error errorf(fmt::format_string<A...> f, A&&... a) {
  Error cause;
  (detail::pickCause(cause, a), ...);
  std::string text = fmt::format(f, std::forward<A>(a)...);
  if (cause) return Error(std::move(text), std::move(cause));
  return Error(std::move(text));
}

}  // namespace twk

template <>
struct fmt::formatter<twk::Error> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const twk::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text(), ctx);
  }
};
template <>
struct fmt::formatter<twk::Wrapped> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const twk::Wrapped& w, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(w.error.text(), ctx);
  }
};
