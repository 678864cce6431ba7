// The administrator area of the settings page on the real window: login,
// password change, the reset code by mail and the reset, as a person at the
// bench goes through them.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/admin_commands.h"
#include "app/admin_store.h"
#include "app/command_tasks.h"
#include "app/controls.h"
#include "app/language_switch.h"
#include "app/layout_geometry.h"
#include "app/settings_panels.h"
#include "app/ui_ops.h"
#include "common/errorf.h"
#include "link/usb_monitor.h"
#include "platform/win32/wide.h"
#include "report/mail_settings.h"
#include "platform/registry.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/dialog_recorder.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/text_fit.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using testing::DesktopSession;
using testing::DialogRecorder;

using testing::hwnd;

constexpr const wchar_t* kInstallKey = L"SOFTWARE\\Tarnwick Diagnostics";
constexpr const char* kInstalledPassword = "Warsztat-2026";

// The installer's setting in the machine's registry for the life of the object.
class InstalledPassword {
 public:
  explicit InstalledPassword(const std::string& password) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      const std::wstring w = platform::wide(password);
      ok_ = RegSetValueExW(key, L"InitialAdminPassword", 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                           static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  ~InstalledPassword() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"InitialAdminPassword");
      RegCloseKey(key);
    }
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The reset mails the commands hand over, answered as the test says; a mail
// can be held back until the test lets it go.
class MailSeam {
 public:
  MailSeam() {
    adminMail.sendResetCode = [this](std::string_view code) {
      std::unique_lock lock(mu_);
      codes_.emplace_back(code);
      cv_.notify_all();
      cv_.wait(lock, [&] { return !hold_; });
      return answer_.empty() ? Error() : Error(answer_);
    };
    adminMail.sendTest = [this] {
      std::lock_guard lock(mu_);
      ++tests_;
      return answer_.empty() ? Error() : Error(answer_);
    };
  }
  ~MailSeam() {
    release();
    adminMail.sendResetCode = [](std::string_view) { return Error("brak serwera w teście"); };
    adminMail.sendTest = [] { return Error("brak serwera w teście"); };
  }
  void answer(const std::string& error) {
    std::lock_guard lock(mu_);
    answer_ = error;
  }
  void hold() {
    std::lock_guard lock(mu_);
    hold_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mu_);
      hold_ = false;
    }
    cv_.notify_all();
  }
  std::vector<std::string> codes() {
    std::lock_guard lock(mu_);
    return codes_;
  }
  int tests() {
    std::lock_guard lock(mu_);
    return tests_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> codes_;
  int tests_ = 0;
  bool hold_ = false;
  std::string answer_;
};

// A clock that moves only when the test moves it.
std::atomic<int64_t> clockOffsetSeconds{0};
const TimePoint kClockStart = now();

// The window's USB monitor is answered (nothing plugged in) for the life of
// the program, from before the first window.
struct QuietUSB {
  QuietUSB() {
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
  }
};

class AdminWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clockOffsetSeconds = 0;
    adminStoreClock = [] { return kClockStart + std::chrono::seconds(clockOffsetSeconds.load()); };
    registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics", "InitialAdminPassword",
                            kInstalledPassword);
    if (installMail()) {
      for (const auto& [name, value] : {std::pair{kSmtpServerHostSetting, "smtp.tarnwick.test"},
                                        std::pair{kSmtpSenderMailboxSetting, "raporty@tarnwick.test"},
                                        std::pair{kDefaultReportRecipientSetting, "odbiorca@warsztat.test"},
                                        std::pair{kResetCodeMailboxSetting, "reset@tarnwick.test"}}) {
        registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics", name, value);
      }
    }
    ASSERT_NE(s.window(), nullptr);
    s.onWindowThread([] { resetAdminMailCooldown(); });
  }
  void TearDown() override {
    mail.release();
    pumpUntil([&] { return !onWindow([] { return commandTaskRunning(1806) || commandTaskRunning(1812); }); });
    s.onWindowThread([] { adminUnlocked = false; });  // the next window of this process starts locked
    EXPECT_EQ(s.close(), 0);
    adminStoreClock = [] { return now(); };
  }

  // The installation's mail settings are in the registry unless a test says otherwise.
  virtual bool installMail() const { return true; }

  bool onWindow(const std::function<bool()>& fn) {
    bool out = false;
    s.onWindowThread([&] { out = fn(); });
    return out;
  }
  static bool pumpUntil(const std::function<bool()>& done) { return testing::pumpUntil(done, 15000); }

  void screenshot(const std::wstring& name) {
    const std::wstring folder = testing::besideTestProgram(L"screenshots");
    CreateDirectoryW(folder.c_str(), nullptr);
    s.onWindowThread([&] {
      RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    });
    EXPECT_TRUE(testing::saveScreenshot(folder + L"\\" + name));
  }
  void press(int id) {
    s.command(id);
    ASSERT_TRUE(s.waitForPostedMessages(15000));
  }
  void type(platform::Handle field, const std::string& text) {
    s.onWindowThread([&] { setText(field, text); });
  }
  std::string field(platform::Handle h) { return DesktopSession::text(hwnd(h)); }
  bool shown(const ControlList& panel) {
    return onWindow([&] {
      for (platform::Handle h : panel) {
        if (!IsWindowVisible(hwnd(h))) return false;
      }
      return !panel.empty();
    });
  }
  bool unlocked() { return onWindow([] { return adminUnlocked; }); }
  // The next message box: waits for it and returns it.
  platform::DialogRequest nextBox() {
    const std::size_t want = seenBoxes + 1;
    EXPECT_TRUE(pumpUntil([&] { return dialogs.messages().size() >= want; })) << "no box came";
    const auto boxes = dialogs.messages();
    if (boxes.size() < want) return {};
    return boxes[seenBoxes++];
  }
  void expectNoNewBox() {
    ASSERT_TRUE(s.waitForPostedMessages(15000));
    EXPECT_EQ(dialogs.messages().size(), seenBoxes);
  }
  void expectBox(const std::string& title, const std::string& text, uint32_t kind) {
    const platform::DialogRequest box = nextBox();
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.flags, kind);
  }
  // The reset code the next request mails.
  std::string requestCode() {
    const std::size_t before = mail.codes().size();
    press(1806);
    expectBox("Reset hasła",
              "Jednorazowy kod został wysłany na " + mailSettings().resetAddress +
                  ". Kod jest ważny przez 30 minut i powinien zostać przekazany użytkownikowi dopiero po "
                  "potwierdzeniu przez TARNWICK.",
              64);
    EXPECT_TRUE(shown(adminResetPanel));
    const auto codes = mail.codes();
    return codes.size() > before ? codes.back() : std::string();
  }
  void tryReset(const std::string& code, const std::string& password) {
    type(adminResetCodeEdit, code);
    type(adminResetPasswordEdit, password);
    press(1811);
  }
  void openLogin() {
    press(1011);
    press(1802);
    EXPECT_TRUE(shown(adminLoginPanel));
  }
  void login(const std::string& password) {
    openLogin();
    type(adminPasswordEdit, password);
    press(1805);
  }

  QuietUSB quietUSB;
  testing::TempDir home{"adminwin"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", home.text()};
  // The installer's setting, in a registry of this test's own: the machine's
  // is shared with the tests running beside it.
  testing::ScopedFakeRegistry registry;
  DialogRecorder dialogs;
  MailSeam mail;
  DesktopSession s{{"tesla"}};
  std::size_t seenBoxes = 0;
};

TEST_F(AdminWindow, LoginWithTheInstalledPasswordThenAWrongOne) {
  // Here the setting comes from the machine's registry, as the installer writes it.
  platform::installRegistry(nullptr);
  InstalledPassword installed(kInstalledPassword);
  ASSERT_TRUE(installed.ok());
  const fs::path file = home.path() / "Tarnwick Diagnostics" / "admin_auth.json";
  ASSERT_FALSE(fs::exists(file));
  login(kInstalledPassword);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(unlocked());
  EXPECT_TRUE(shown(adminPanel));
  EXPECT_FALSE(shown(adminLoginPanel));
  EXPECT_EQ(field(adminPasswordEdit), "");
  expectNoNewBox();

  press(1813);  // leaving locks it again
  EXPECT_FALSE(unlocked());
  login("Warsztat-2025");
  expectBox("Administrator", "Nieprawidłowe hasło administratora.", 16);
  EXPECT_EQ(field(adminPasswordEdit), "");
  EXPECT_FALSE(unlocked());
  EXPECT_TRUE(shown(adminLoginPanel));
  EXPECT_FALSE(shown(adminPanel));
  login(std::string(" ") + kInstalledPassword);  // taken exactly as typed
  expectBox("Administrator", "Nieprawidłowe hasło administratora.", 16);
}

TEST_F(AdminWindow, PasswordChangeOnlyWhileUnlocked) {
  // Locked: the field and the store stay as they are.
  openLogin();
  type(adminNewPasswordEdit, "Inne-1234");
  press(1808);
  expectNoNewBox();
  EXPECT_EQ(field(adminNewPasswordEdit), "Inne-1234");

  login(kInstalledPassword);
  ASSERT_TRUE(unlocked());
  type(adminNewPasswordEdit, "abc");
  press(1808);
  expectBox("Administrator", "hasło administratora musi mieć co najmniej 4 znaki", 16);
  EXPECT_EQ(field(adminNewPasswordEdit), "abc");
  type(adminNewPasswordEdit, "  Nowe-Hasło  ");
  press(1808);
  expectBox("Administrator", "Nowe hasło administratora zostało zapisane.", 64);
  EXPECT_EQ(field(adminNewPasswordEdit), "");
  EXPECT_TRUE(verifyAdminPassword("Nowe-Hasło"));
  EXPECT_FALSE(verifyAdminPassword(kInstalledPassword));
}

TEST_F(AdminWindow, ResetByMailedCode) {
  openLogin();
  // The mail is on its way: its button is disabled and the window responds.
  mail.hold();
  press(1806);
  ASSERT_TRUE(pumpUntil([&] { return mail.codes().size() == 1; }));
  EXPECT_FALSE(IsWindowEnabled(hwnd(adminForgotButton)));
  EXPECT_TRUE(shown(adminLoginPanel));
  press(1806);  // ignored while the first runs
  mail.release();
  expectBox("Reset hasła",
            "Jednorazowy kod został wysłany na " + mailSettings().resetAddress +
                ". Kod jest ważny przez 30 minut i powinien zostać przekazany użytkownikowi dopiero po potwierdzeniu "
                "przez TARNWICK.",
            64);
  EXPECT_TRUE(pumpUntil([&] { return IsWindowEnabled(hwnd(adminForgotButton)) != FALSE; }));
  EXPECT_TRUE(shown(adminResetPanel));
  const std::string first = mail.codes().at(0);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(mail.codes().size(), 1u);

  // A minute between mails.
  press(1806);
  expectBox("Reset hasła", "Kod resetujący został wysłany przed chwilą. Kolejne żądanie można wysłać za 60 s.", 48);
  clockOffsetSeconds += 59;
  press(1806);
  expectBox("Reset hasła", "Kod resetujący został wysłany przed chwilą. Kolejne żądanie można wysłać za 1 s.", 48);
  EXPECT_EQ(mail.codes().size(), 1u);
  clockOffsetSeconds += 1;
  const std::string code = requestCode();  // replaces the first
  ASSERT_EQ(code.size(), 6u);

  // Wrong codes keep the fields; the fifth withdraws the request.
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 1; i <= 5; ++i) {
    tryReset(i == 1 && first != code ? first : wrong, "Reset-1234");
    expectBox("Reset hasła", "nieprawidłowy kod resetujący", 16);
    EXPECT_EQ(field(adminResetPasswordEdit), "Reset-1234");
    EXPECT_FALSE(unlocked());
  }
  tryReset(code, "Reset-1234");
  expectBox("Reset hasła", "brak aktywnego żądania resetu", 16);

  // Thirty minutes and one second later a code has expired.
  clockOffsetSeconds += 60;
  const std::string late = requestCode();
  clockOffsetSeconds += 30 * 60 + 1;
  tryReset(late, "Reset-1234");
  expectBox("Reset hasła", "kod resetujący wygasł", 16);

  // A mail that fails keeps its code valid.
  mail.answer("serwer odrzucił połączenie");
  press(1806);
  expectBox("Reset hasła",
            "Nie udało się wysłać żądania na " + mailSettings().resetAddress + ": serwer odrzucił połączenie", 16);
  const std::string kept = mail.codes().back();
  mail.answer("");

  // The right code with blanks around it: changed, and unlocked without a login.
  tryReset("  " + kept + " ", "Reset-1234");
  expectBox("Administrator", "Hasło administratora zostało zmienione.", 64);
  EXPECT_TRUE(unlocked());
  EXPECT_TRUE(shown(adminPanel));
  EXPECT_EQ(field(adminResetCodeEdit), "");
  EXPECT_EQ(field(adminResetPasswordEdit), "");
  EXPECT_TRUE(verifyAdminPassword("Reset-1234"));
  EXPECT_FALSE(verifyAdminPassword(kInstalledPassword));
}

TEST_F(AdminWindow, MailSettingsOnlyWhileUnlocked) {
  openLogin();
  for (int id : {1782, 1784, 1812}) press(id);
  expectNoNewBox();
  EXPECT_EQ(mail.tests(), 0);

  login(kInstalledPassword);
  ASSERT_TRUE(unlocked());
  type(smtpPasswordEdit, "");
  press(1782);
  expectBox("SMTP", "Wpisz nowe hasło skrzynki " + mailSettings().senderAddress + ".", 48);

  press(1812);
  expectBox("SMTP", "Wiadomość testowa została wysłana na " + loadReportRecipient() + ".", 64);
  EXPECT_TRUE(IsWindowEnabled(hwnd(smtpTestButton)));
  mail.answer("535 odmowa uwierzytelnienia");
  press(1812);
  expectBox("SMTP", "Test wysyłki nie powiódł się: 535 odmowa uwierzytelnienia", 16);
  EXPECT_EQ(mail.tests(), 2);
}

// An installation without mail settings: the panel says so, and no reset code
// is made that no mail could carry.
class AdminWindowWithoutMail : public AdminWindow {
 protected:
  bool installMail() const override { return false; }
};

TEST_F(AdminWindowWithoutMail, ThePanelSaysMailIsNotConfigured) {
  openLogin();
  press(1806);
  expectBox("Reset hasła",
            "Nie można wysłać kodu resetującego: wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpServerHost, "
            "SmtpSenderMailbox, ResetCodeMailbox)",
            16);
  EXPECT_TRUE(mail.codes().empty());
  EXPECT_TRUE(shown(adminLoginPanel));
  EXPECT_FALSE(fs::exists(home.path() / "Tarnwick Diagnostics" / "admin_auth.json"));  // no code was stored

  login(kInstalledPassword);
  ASSERT_TRUE(shown(adminPanel));
  EXPECT_EQ(field(smtpServerLabel),
            "SMTP: wysyłka e-mail nieskonfigurowana, raporty są tylko zapisywane (brak w instalacji: SmtpServerHost, "
            "SmtpSenderMailbox).");
  EXPECT_EQ(field(adminNoteLabel),
            "Ustawienia administratora są chronione hasłem. Reset kodem jest niedostępny: wysyłka e-mail "
            "nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox, ResetCodeMailbox).");
  EXPECT_EQ(field(smtpPasswordStatusLabel).rfind("Hasło SMTP: nieskonfigurowane.", 0), 0u);
  EXPECT_EQ(field(reportRecipientEdit), "");
  screenshot(L"admin_panel_mail_not_configured.png");

  // Set up meanwhile by the installer: the panel shows it when opened again.
  registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics", kSmtpServerHostSetting,
                          "smtp.tarnwick.test");
  registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics", kSmtpSenderMailboxSetting,
                          "raporty@tarnwick.test");
  login(kInstalledPassword);
  ASSERT_TRUE(shown(adminPanel));
  EXPECT_EQ(field(smtpServerLabel), "SMTP: smtp.tarnwick.test | raporty@tarnwick.test");
}

// The three administrator panels hold at the least size the window can be
// dragged to, in every language: every text in its box, nothing outside the
// window or covered.
TEST_F(AdminWindow, EveryPanelHoldsAtTheLeastSizeInEveryLanguage) {
  SIZE least{};
  s.onWindowThread([&] { least = testing::dragToLeastSize(s.window()); });
  ASSERT_EQ(least.cx, kMinClientWidth);
  std::string faults;
  auto lookInEveryLanguage = [&](const char* panel, const ControlList& controls) {
    ASSERT_TRUE(shown(controls)) << panel;
    for (int language = 0; language < 5; ++language) {
      s.onWindowThread([&] {
        SendMessageW(hwnd(languageCombo), CB_SETCURSEL, static_cast<WPARAM>(language), 0);
        setLanguageFromCombo();
        for (const std::string& line : testing::faultsInSight(s.window())) {
          faults += fmt::format("\n  {}, language {}: {}", panel, language, line);
        }
      });
    }
    s.onWindowThread([&] {
      SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 0, 0);
      setLanguageFromCombo();
    });
  };
  openLogin();
  lookInEveryLanguage("login", adminLoginPanel);
  (void)requestCode();
  lookInEveryLanguage("reset", adminResetPanel);
  login(kInstalledPassword);
  lookInEveryLanguage("administrator", adminPanel);
  EXPECT_TRUE(faults.empty()) << faults;
}

// Pictures of the three administrator panels, for a person to look at. One
// window per test program, so this is not among the shell's screenshot suites;
// run it alone for clean pictures.
TEST_F(AdminWindow, PicturesOfTheThreePanels) {
  openLogin();
  type(adminPasswordEdit, "tajne");
  screenshot(L"admin_login_panel.png");
  (void)requestCode();
  type(adminResetCodeEdit, "123456");
  screenshot(L"admin_reset_panel.png");
  login(kInstalledPassword);
  ASSERT_TRUE(shown(adminPanel));
  screenshot(L"admin_panel.png");
}

}  // namespace
}  // namespace twk
