#pragma once
// What the procedures page shows for a state: the platform line, the status
// text that explains a blocked air purge, and which of the four buttons
// (clear fault codes, purge 3/Y, purge S/X, finish) are available.
#include <array>
#include <optional>
#include <string>

namespace twk {

struct ProcedurePageState {
  int profile = 0;  // the effective vehicle profile
  bool nonTesla = false;
  int language = 0;
  std::string platform;  // "3Y", "SX" or empty
  bool connected = false;
  bool active = false;
  std::array<bool, 3> ready{};  // clear_dtc, purge_3y, purge_sx
};

struct ProcedurePagePlan {
  std::string platformLine;
  std::optional<std::string> status;
  std::array<bool, 4> enabled{};
};

ProcedurePagePlan planProcedurePage(const ProcedurePageState& s);

}  // namespace twk
