#pragma once

namespace twk {

// The workspace page shown (0 dashboard .. 10 procedures), -1 for none; window thread.
extern int currentPage;

constexpr int kPageAlerts = 4;
constexpr int kPageLiveData = 5;
constexpr int kPageCANRecorder = 6;

}  // namespace twk
