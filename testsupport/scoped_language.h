#pragma once
// The interface language a test sets, put back when the test's scope ends.
#include "services/language.h"

namespace twk::testing {

class ScopedUILanguage {
 public:
  explicit ScopedUILanguage(int language) : saved_(uiLanguage.exchange(language)) {}
  ~ScopedUILanguage() { uiLanguage.store(saved_); }
  ScopedUILanguage(const ScopedUILanguage&) = delete;
  ScopedUILanguage& operator=(const ScopedUILanguage&) = delete;
  void set(int language) { uiLanguage.store(language); }

 private:
  int saved_;
};

}  // namespace twk::testing
