#pragma once
// The status line, message boxes and shell open of a document command, as a
// test records them.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_command.h"

namespace twk::testing {

struct RecordedBox {
  std::string caption, text;
  uint32_t kind;
};

struct RecordingReportShell {
  std::mutex mu;  // guards the three lists
  std::vector<std::string> statuses;
  std::vector<RecordedBox> boxes;
  std::vector<std::string> opened;

  ReportShell shell() {
    return ReportShell{
        [this](std::string_view t) {
          std::lock_guard lock(mu);
          statuses.emplace_back(t);
        },
        [this](std::string_view c, std::string_view t, uint32_t k) {
          std::lock_guard lock(mu);
          boxes.push_back({std::string(c), std::string(t), k});
        },
        [this](std::string_view p) {
          std::lock_guard lock(mu);
          opened.emplace_back(p);
        },
    };
  }
};

}  // namespace twk::testing
