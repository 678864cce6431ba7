#pragma once
// The command table: which action each control's command identifier runs.
// Identifiers not in it have no action. Window thread only.
#include <functional>
#include <span>
#include <string_view>

namespace twk {

struct CommandAction {
  int id;
  const char* action;        // what runs, as a trace names it
  bool onSelectionChange;    // runs only for the combo's selection-change notification
  void (*run)(int id);
};

std::span<const CommandAction> commandTable();
// The entry of id, or none.
const CommandAction* findCommand(int id);

// Tests: told of every action the dispatcher runs, before it runs.
void setCommandTraceForTests(std::function<void(int id, std::string_view action)> trace);

}  // namespace twk
