/*
 * Builds errors as immutable shared nodes linked to their causes, so copies of an Error share one
 * identity.
 */
#include "common/error.h"

namespace twk {

Error::Error(std::string text) : node_(std::make_shared<const Node>(Node{std::move(text), nullptr})) {}

Error::Error(std::string text, Error cause)
    : node_(std::make_shared<const Node>(Node{std::move(text), std::move(cause.node_)})) {}

const std::string& Error::text() const {
  static const std::string empty;
  return node_ ? node_->text : empty;
}

Error Error::cause() const { return node_ ? Error(node_->cause) : Error(); }

bool Error::is(const Error& target) const {
  // A success target matches only success, not the end of a failure's chain.
  if (!target.node_) return !node_;
  // Compares node addresses, so separately built errors with equal text differ.
  for (auto n = node_; n; n = n->cause) {
    if (n == target.node_) return true;
  }
  return false;
}

}  // namespace twk
