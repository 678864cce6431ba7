// What a secret leaves in memory: the bytes of the objects that held it, looked
// at directly (a moved-from string keeps its short buffer, a cleared one its
// whole allocation).
#include "common/secret_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace twk {
namespace {

// Short enough for a string's own buffer, long enough to need the heap.
constexpr std::string_view kShort = "Hx7-tajne";
constexpr std::string_view kLong = "Hx7-tajne-haslo-skrzynki-pocztowej-42!";

// Every byte a string holds: the object itself and, when the text lies
// elsewhere, its whole allocation (capacity and terminator), not just size().
std::string heldBytes(const std::string& s) {
  std::string bytes(reinterpret_cast<const char*>(&s), sizeof s);
  const char* data = s.data();
  const char* self = reinterpret_cast<const char*>(&s);
  if (data < self || data >= self + sizeof s) bytes.append(data, s.capacity() + 1);
  return bytes;
}

template <class T>
std::string objectBytes(const T& object) {
  return std::string(reinterpret_cast<const char*>(&object), sizeof object);
}

// A trace of the secret: any 4 of its bytes in a row.
bool holdsTrace(const std::string& bytes, std::string_view secret) {
  for (std::size_t i = 0; i + 4 <= secret.size(); ++i) {
    if (bytes.find(secret.substr(i, 4)) != std::string::npos) return true;
  }
  return false;
}

TEST(SecretText, AMovedFromSecretKeepsNoByteOfIt) {
  for (std::string_view secret : {kShort, kLong}) {
    SCOPED_TRACE(secret.size());
    {
      SecretText from{std::string(secret)};
      SecretText to(std::move(from));
      EXPECT_EQ(to.reveal(), secret);
      EXPECT_TRUE(from.empty());
      EXPECT_FALSE(holdsTrace(objectBytes(from), secret)) << "move construction";
    }
    {
      SecretText from{std::string(secret)};
      SecretText to{std::string("earlier")};
      to = std::move(from);
      EXPECT_EQ(to.reveal(), secret);
      EXPECT_FALSE(holdsTrace(objectBytes(from), secret)) << "move assignment";
    }
  }
}

TEST(SecretText, TakingAStringWipesWhatTheCallerHeld) {
  for (std::string_view secret : {kShort, kLong}) {
    SCOPED_TRACE(secret.size());
    std::string text(secret);
    const SecretText taken(std::move(text));
    EXPECT_EQ(taken.reveal(), secret);
    EXPECT_FALSE(holdsTrace(heldBytes(text), secret));
  }
}

// A secret never sits in the object's own bytes, so that no copy of the
// object's memory (a move, a stack frame left behind) carries it.
TEST(SecretText, TheSecretLivesOnlyInItsOwnBuffer) {
  for (std::string_view secret : {kShort, kLong}) {
    SCOPED_TRACE(secret.size());
    const SecretText held{std::string(secret)};
    EXPECT_FALSE(holdsTrace(objectBytes(held), secret));
  }
}

TEST(SecretText, JoinedPartsStandInOneBufferOfTheirOwn) {
  const struct {
    std::initializer_list<std::string_view> parts;
    std::string_view whole;
  } cases[] = {
      {{}, ""},
      {{"AUTH PLAIN ", kShort, "\r\n"}, "AUTH PLAIN Hx7-tajne\r\n"},
      {{std::string_view("\0", 1), kLong, ""}, std::string_view("\0Hx7-tajne-haslo-skrzynki-pocztowej-42!", 39)},
  };
  for (const auto& c : cases) {
    const SecretText joined = SecretText::joined(c.parts);
    EXPECT_EQ(joined.reveal(), c.whole);
    EXPECT_FALSE(holdsTrace(objectBytes(joined), kShort));
  }
}

TEST(WipeText, WipesTheWholeBufferNotOnlyTheText) {
  std::string text(kLong);
  text.resize(4);  // the rest of the secret stays in the buffer, past size()
  const std::size_t capacity = text.capacity();
  wipeText(text);
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(text.capacity(), capacity) << "the buffer is kept, so its bytes can be looked at";
  EXPECT_FALSE(holdsTrace(heldBytes(text), kLong.substr(4)));
  EXPECT_EQ(heldBytes(text).substr(sizeof text), std::string(capacity + 1, '\0'));
}

}  // namespace
}  // namespace twk
