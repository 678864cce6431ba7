#pragma once
// The administrator area's commands on the settings page: login, the reset
// code and the reset, the password change and the mail settings. Window
// thread only.
//
// The lock is a convenience of the interface, not a boundary against the same
// Windows user: the store and the mail settings are that user's own files, so
// every protected value (the recipient address) is checked again on every
// load, not only when it is saved.
#include <chrono>
#include <functional>
#include <string_view>

#include "common/error.h"

namespace twk {

// Between two reset mails at least this long passes.
constexpr std::chrono::seconds kAdminResetMailCooldown{60};

// The mail operations the commands use (tests give their own).
struct AdminMail {
  std::function<Error(std::string_view code)> sendResetCode;
  std::function<Error()> sendTest;
};
extern AdminMail adminMail;

void adminLogin();                // 1805
void adminRequestResetCode();     // 1806
void adminResetWithCode();        // 1811
void adminChangePassword();       // 1808, unlocked only
void adminSaveMailboxPassword();  // 1782, unlocked only
void adminSaveRecipient();        // 1784, unlocked only
void adminSendTestMail();         // 1812, unlocked only

// Forgets when the last reset mail went (a new run, or a test).
void resetAdminMailCooldown();

}  // namespace twk
