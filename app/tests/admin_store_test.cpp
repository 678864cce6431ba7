/*
 * Checks the administrator password store: hash derivation, the first file, password changes,
 * reset codes and damaged files. The fixture gives each test its own folder, registry and clock,
 * and the tests judge by error texts, by logins and by the text of the file. Order matters in
 * them: the first login creates the file, a new reset code replaces the one before, and a new
 * password ends a pending reset.
 */
#include "app/admin_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/base64.h"
#include "common/file_write.h"
#include "common/time_format.h"
#include "platform/secure_random.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// A fresh per-user folder, an installation setting and a movable clock.
class AdminStore : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics",
                            "InitialAdminPassword", "Start-2024");
    clock = now();
    // The hook reads the member at each call, so a test moves time by adding to clock; otherwise
    // it stands still.
    adminStoreClock = [this] { return clock; };
  }
  // Both hooks outlive the test, and the clock hook holds a pointer to this fixture, so they must
  // be put back before it is destroyed.
  void TearDown() override {
    adminStoreClock = [] { return now(); };
    adminStoreRandom = platform::secureRandom;
  }

  std::string fileText() { return readWholeFile(adminAuthPath()).value; }
  // An Error is true when something failed. A failed ASSERT leaves only this helper, and the
  // calling test runs on with the failure recorded.
  void writeFile(const std::string& text) { ASSERT_FALSE(writeFileAtomic(adminAuthPath(), text)); }

  // Has to be declared before appData, which is built from its path.
  testing::TempDir home{"admin"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", home.text()};
  testing::ScopedFakeRegistry registry;
  TimePoint clock;
};

TEST(AdminDerivation, KnownAnswers) {
  // Worked out independently: SHA-256(salt + password), then 120,000 times SHA-256(h + salt).
  std::vector<uint8_t> salt(16);
  for (int i = 0; i < 16; ++i) salt[i] = uint8_t(i);
  // Blanks, non-ASCII letters and an empty password are ordinary input here; the length rule
  // applies only when a password is set. The first hash returns in DamagedFiles, whose login with
  // admin1234 depends on it.
  const std::pair<const char*, const char*> cases[] = {
      {"admin1234", "F5rXwkDwwWcSHylUsnhpcoksi6Q7TOOoKD2ob9mocNU="},
      {"  Zażółć  ", "SQdXgFzu/uqEjIYNPYBxFbpMI3ZuD7/CQqeHYjoQK0o="},
      {"", "jZhbdMOjvDpO+mhPw4t3gmRA0gNMXof03Fzff/1daHA="},
  };
  for (const auto& [password, want] : cases) {
    EXPECT_EQ(base64Encode(adminDeriveHash(password, salt)), want) << password;
  }
}

TEST_F(AdminStore, FirstLoginCreatesTheFileWithTheInstalledPassword) {
  ASSERT_FALSE(fs::exists(adminAuthPath()));
  // Even a refused guess creates the file, and it holds the installed password, not the guess.
  EXPECT_FALSE(verifyAdminPassword("wrong"));
  ASSERT_TRUE(fs::exists(adminAuthPath()));
  EXPECT_TRUE(verifyAdminPassword("Start-2024"));
  EXPECT_FALSE(verifyAdminPassword(" Start-2024"));  // taken exactly as typed
#ifndef _WIN32
  // Equality over all nine permission bits also rules out access for group and others: 0600 for
  // the file, 0700 for its folder.
  EXPECT_EQ(fs::status(adminAuthPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(adminAuthPath().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  const std::string text = fileText();
  EXPECT_EQ(text.find("reset_salt"), std::string::npos);
  // With no reset pending the expiry is still written, as the zero time, while the reset salt is
  // left out.
  EXPECT_NE(text.find("\"reset_expiry\": \"0001-01-01T00:00:00Z\""), std::string::npos) << text;
  EXPECT_LT(text.find("\"salt\""), text.find("\"hash\""));
}

TEST_F(AdminStore, WithoutAnInstalledPasswordNobodyKnowsTheFirstOne) {
  // Covers the fixture's registry for this test, so no installed password is found and Start-2024
  // has to fail as well.
  testing::ScopedFakeRegistry empty;
  for (const char* guess : {"", "admin", "Start-2024", "0000"}) EXPECT_FALSE(verifyAdminPassword(guess)) << guess;
  ASSERT_TRUE(fs::exists(adminAuthPath()));
  // The reset code is the way in.
  auto [code, err] = createAdminResetCode();
  ASSERT_FALSE(err) << err.text();
  EXPECT_FALSE(resetAdminPasswordWithCode(code, "nowe hasło"));
  EXPECT_TRUE(verifyAdminPassword("nowe hasło"));
}

TEST_F(AdminStore, NewPasswordsAreTrimmedAndCountedInCharacters) {
  // Four characters are needed after trimming. "żółć" has four in eight bytes and passes; "żó" has
  // two in four bytes, so counting bytes would wrongly accept it.
  struct Case {
    const char* password;
    bool accepted;
  } cases[] = {{"abc", false}, {"  abc  ", false}, {"żółć", true}, {"żó", false}, {"  abcd  ", true}};
  for (const auto& c : cases) {
    const Error err = setAdminPassword(c.password);
    EXPECT_EQ(err.ok(), c.accepted) << c.password;
    if (!c.accepted) {
      EXPECT_EQ(err.text(), "hasło administratora musi mieć co najmniej 4 znaki");
    }
  }
  // The last row replaced "żółć" and was stored without its blanks. A login is not trimmed, so the
  // padded form fails.
  EXPECT_TRUE(verifyAdminPassword("abcd"));
  EXPECT_FALSE(verifyAdminPassword("  abcd  "));
}

TEST_F(AdminStore, ResetCodeFlow) {
  auto [first, err1] = createAdminResetCode();
  ASSERT_FALSE(err1);
  auto [code, err2] = createAdminResetCode();  // replaces the first
  ASSERT_FALSE(err2);
  ASSERT_EQ(code.size(), 6u);
  // Two draws can give the same code by chance; the first would then be valid and use up the
  // reset.
  if (first != code) {
    EXPECT_EQ(resetAdminPasswordWithCode(first, "egal1234").text(), "nieprawidłowy kod resetujący");
  }
  EXPECT_EQ(resetAdminPasswordWithCode(code, "abc").text(), "hasło administratora musi mieć co najmniej 4 znaki");
  // A refused new password leaves the code valid; blanks around the code are fine.
  EXPECT_FALSE(resetAdminPasswordWithCode("  " + code + " ", "nowe1234"));
  EXPECT_TRUE(verifyAdminPassword("nowe1234"));
  // A code works once: the successful reset has removed it.
  EXPECT_EQ(resetAdminPasswordWithCode(code, "inne1234").text(), "brak aktywnego żądania resetu");
}

TEST_F(AdminStore, ResetCodeExpiresAfterThirtyMinutes) {
  auto [code, err] = createAdminResetCode();
  ASSERT_FALSE(err);
  // One second past the limit, by the test's clock, without waiting.
  clock += std::chrono::minutes(30) + std::chrono::seconds(1);
  EXPECT_EQ(resetAdminPasswordWithCode(code, "nowe1234").text(), "kod resetujący wygasł");
  EXPECT_TRUE(verifyAdminPassword("Start-2024"));
}

TEST_F(AdminStore, TheFifthWrongCodeWithdrawsTheReset) {
  auto [code, err] = createAdminResetCode();
  ASSERT_FALSE(err);
  // The guess must differ from the code drawn, whatever that is.
  const std::string wrong = code == "000000" ? "000001" : "000000";
  // The last of these failures still answers "wrong code"; only the next attempt finds the reset
  // gone, even with the right code.
  for (int i = 0; i < kAdminResetMaxFailures; ++i) {
    EXPECT_EQ(resetAdminPasswordWithCode(wrong, "nowe1234").text(), "nieprawidłowy kod resetujący") << i;
  }
  EXPECT_EQ(resetAdminPasswordWithCode(code, "nowe1234").text(), "brak aktywnego żądania resetu");
  EXPECT_TRUE(verifyAdminPassword("Start-2024"));
}

// Codes drawn from given 32-bit numbers (each followed by salt bytes).
TEST_F(AdminStore, CodesHaveSixDigitsAndAreUniform) {
  // The code is the draw's last six decimal digits. 2^32 is no multiple of 1,000,000, so the
  // 967,296 numbers from 4294000000 up would make the codes 000000 to 967295 slightly more
  // frequent; they are refused and drawn again.
  struct Case {
    std::vector<uint32_t> draws;  // the numbers the source gives, in order
    const char* code;
  } cases[] = {
      {{42}, "000042"},
      {{0}, "000000"},
      {{999999}, "999999"},
      {{1000000}, "000000"},
      {{4293999999u}, "999999"},  // the last value of the accepted range
      {{4294000000u, 4294967295u, 7}, "000007"},  // the top of the range is drawn again
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    adminStoreRandom = [&](std::span<uint8_t> out) {
      // Four-byte requests are taken as code draws and answered highest byte first; requests of
      // other lengths, such as for salt, get real random bytes.
      if (out.size() == 4 && next < c.draws.size()) {
        const uint32_t n = c.draws[next++];
        out[0] = uint8_t(n >> 24), out[1] = uint8_t(n >> 16), out[2] = uint8_t(n >> 8), out[3] = uint8_t(n);
        return Error();
      }
      return platform::secureRandom(out);
    };
    auto [code, err] = createAdminResetCode();
    ASSERT_FALSE(err) << err.text();
    EXPECT_EQ(code, c.code);
    // In the last row this shows that both refused numbers were drawn before the 7.
    EXPECT_EQ(next, c.draws.size());
  }
  // The hook refers to next and c, which are gone after the loop, so it must be replaced before
  // the store draws again.
  adminStoreRandom = platform::secureRandom;
  EXPECT_FALSE(resetAdminPasswordWithCode("000007", "nowe1234"));
}

TEST_F(AdminStore, ARandomSourceThatFailsIsReported) {
  adminStoreRandom = [](std::span<uint8_t>) { return Error("brak entropii"); };
  EXPECT_EQ(newAdminConfig("abcd").error.text(), "brak entropii");
  EXPECT_EQ(createAdminResetCode().error.text(), "brak entropii");
  EXPECT_EQ(setAdminPassword("abcd1234").text(), "brak entropii");
  // The password is the right one, but without random bytes there is no salt and so no file to
  // check it against.
  EXPECT_FALSE(verifyAdminPassword("Start-2024"));  // no file could be made
  EXPECT_FALSE(fs::exists(adminAuthPath()));
}

TEST_F(AdminStore, ANewPasswordCancelsAPendingReset) {
  auto [code, err] = createAdminResetCode();
  ASSERT_FALSE(err);
  EXPECT_NE(fileText().find("reset_hash"), std::string::npos);
  ASSERT_FALSE(setAdminPassword("inne1234"));
  // The reset fields leave the file itself, so the old code finds no request.
  EXPECT_EQ(fileText().find("reset_hash"), std::string::npos);
  EXPECT_EQ(resetAdminPasswordWithCode(code, "nowe1234").text(), "brak aktywnego żądania resetu");
}

TEST_F(AdminStore, RecordRoundTrip) {
  AdminAuthConfig c{"AAECAwQFBgcICQoLDA0ODw==", "F5rXwkDwwWcSHylUsnhpcoksi6Q7TOOoKD2ob9mocNU=", "c2FsdA==",
                    "aGFzaA==", {}, 2};
  // The fraction and the offset both have to survive: this is 12:30:00.25 UTC, and the comparison
  // below is between instants, however they are written.
  auto [expiry, timeErr] = parseRFC3339("2026-12-15T13:30:00.25+01:00");
  ASSERT_FALSE(timeErr) << timeErr.text();
  c.resetExpiry = expiry;
  auto [back, err] = decodeAdminConfig(encodeAdminConfig(c));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(back.salt, c.salt);
  EXPECT_EQ(back.hash, c.hash);
  EXPECT_EQ(back.resetSalt, c.resetSalt);
  EXPECT_EQ(back.resetHash, c.resetHash);
  EXPECT_EQ(back.resetExpiry, c.resetExpiry);
  EXPECT_EQ(back.resetFailures, 2);
}

TEST_F(AdminStore, DamagedFiles) {
  // loads also tells whether admin1234 can log in. The accepted row spells its keys in another
  // case and is still read.
  struct Case {
    const char* text;
    bool loads;
  } cases[] = {
      {"", false},
      {"{\"salt\": \"AAECAwQFBgcICQoLDA0ODw==\"", false},  // truncated
      {"[1,2]", false},
      {"{\"salt\": 5, \"hash\": \"x\"}", false},
      {"{\"salt\": \"AAECAwQFBgcICQoLDA0ODw==\", \"hash\": \"\"}", false},
      // A damaged reset part is no pending reset and never blocks a login.
      {"{\"SALT\": \"AAECAwQFBgcICQoLDA0ODw==\", \"Hash\": \"F5rXwkDwwWcSHylUsnhpcoksi6Q7TOOoKD2ob9mocNU=\","
       " \"reset_salt\": 7, \"reset_expiry\": \"soon\"}",
       true},
  };
  for (const auto& c : cases) {
    writeFile(c.text);
    auto [config, err] = loadAdminConfig();
    EXPECT_EQ(err.ok(), c.loads) << c.text;
    EXPECT_EQ(verifyAdminPassword("admin1234"), c.loads) << c.text;
    if (c.loads) {
      EXPECT_TRUE(config.resetSalt.empty());
      EXPECT_EQ(resetAdminPasswordWithCode("123456", "nowe1234").text(), "brak aktywnego żądania resetu");
    } else {
      EXPECT_FALSE(createAdminResetCode().error.ok()) << c.text;
      // A damaged file must not pass for a missing one: creating it anew would bring the installed
      // password back into force.
      EXPECT_EQ(fileText(), c.text);  // never replaced by itself
    }
  }
  writeFile("{\"salt\": \"AAECAwQFBgcICQoLDA0ODw==\", \"hash\": \"\"}");
  EXPECT_EQ(loadAdminConfig().error.text(), "nieprawidłowa konfiguracja hasła administratora");
  EXPECT_EQ(resetAdminPasswordWithCode("123456", "nowe1234").text(), "nieprawidłowa konfiguracja hasła administratora");
}

}  // namespace
}  // namespace twk
