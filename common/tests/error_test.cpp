/*
 * Checks that an error converts to true only on failure, and that matching follows identity
 * through wrapping, whatever the text says.
 */
#include "common/error.h"

#include <gtest/gtest.h>

#include "common/errorf.h"

namespace twk {
namespace {

TEST(Error, EmptyMeansSuccess) {
  Error e;
  EXPECT_FALSE(e);
  EXPECT_TRUE(e.ok());
  EXPECT_EQ(e.text(), "");
}

TEST(Error, WrappedErrorPrintsItsTextAndStaysRecognisable) {
  const Error cause("The specified module could not be found.");
  // The wrapped cause fills the second {} and also stays reachable through is() and cause().
  const Error e = errorf("DLL nie eksportuje {}: {}", "PassThruOpen", wrap(cause));
  EXPECT_EQ(e.text(), "DLL nie eksportuje PassThruOpen: The specified module could not be found.");
  EXPECT_TRUE(e.is(cause));
  EXPECT_EQ(e.cause(), cause);
}

TEST(Error, IdentityNotTextDecides) {
  const Error a("no frame");
  const Error b("no frame");
  EXPECT_FALSE(a.is(b));
  EXPECT_TRUE(a.is(a));
  EXPECT_FALSE(errorf("x {}", a).is(a));  // printed but not wrapped
}

}  // namespace
}  // namespace twk
