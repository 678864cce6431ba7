#pragma once
// Error values: operations return them, nothing throws across a module boundary.
// An empty Error means success. An error may wrap a cause (printed inside its
// text, kept attached so callers can still recognise it).
#include <memory>
#include <string>
#include <utility>

namespace twk {

class [[nodiscard]] Error {
 public:
  Error() = default;
  explicit Error(std::string text);
  Error(std::string text, Error cause);

  // True when this is a failure.
  explicit operator bool() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }

  // The full text ("" for success).
  const std::string& text() const;
  // The wrapped error, or success when there is none.
  Error cause() const;
  // True when this error or one it wraps is the very same value as target
  // (identity, not text): how callers recognise errNoFrame and the like.
  bool is(const Error& target) const;

  friend bool operator==(const Error& a, const Error& b) { return a.node_ == b.node_; }

 private:
  struct Node {
    std::string text;
    std::shared_ptr<const Node> cause;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// Result of an operation that yields a value or an error:
//   auto [conn, err] = openSomething();
template <class T>
struct [[nodiscard]] Result {
  T value{};
  Error error;
};

}  // namespace twk
