#pragma once
// The workspace brand: which brand's workspace is open (-1 the brand start
// screen, 1 automatic, 2 Tesla, 3 Renault, 4 Nissan, 5 Volkswagen, 6 BMW,
// 7 Kia/Hyundai, 8 Porsche). Read from several tasks, hence atomic.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

extern std::atomic<int> workspaceBrand;

// The brand named by the first argument that names one, -1 when none does.
int parseWorkspaceBrand(const std::vector<std::string>& args);

// Whether Tesla decoding may run in the current workspace.
bool workspaceAllowsTesla();

// The brand's name in the dashboard title ("TESLA", ...; nothing for -1 and unknown values).
std::string_view workspaceBrandName(int brand);

// The main window's title for a workspace brand.
std::string_view windowTitleForBrand(int brand);

}  // namespace twk
