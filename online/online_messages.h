#pragma once
// The texts the online roles hand back to the web page: one table of keyed
// messages in five languages and three builders for the longer diagnostic
// messages that say what was actually received.
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// Language numbers: 0 Polish, 1 English, 2 German, 3 Russian, 4 Czech; any other
// number gives English. A key the table does not hold is given back unchanged.
std::string onlineMsg(int lang, std::string_view key);

// Every key of the message table, in table order.
const std::vector<std::string_view>& onlineMessageKeys();

// A link that delivered no frame at all; transport is the transport's name,
// busProfile the path that was read.
std::string onlineNoCANFramesMessage(int lang, std::string_view transport, std::string_view busProfile);

// Frames arrived, but no Tesla platform was confirmed from them.
std::string onlinePlatformDiagnosticMessage(int lang, int frames, int uniqueIDs, std::string_view busProfile,
                                            const std::vector<std::string>& idLabels);

// Too little battery data for a report.
std::string onlineBMSDataDiagnosticMessage(int lang, int frames, int uniqueIDs, std::string_view platform,
                                           const std::vector<std::string>& idLabels);

}  // namespace twk
