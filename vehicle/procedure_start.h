#pragma once
// Starting a native service procedure (commands 1771..1773): the checks, the
// operator's confirmation of exactly what will be sent, and the procedure task.
#include <optional>
#include <string>
#include <string_view>

#include "link/doip_discovery.h"
#include "link/doip_messages.h"
#include "vehicle/procedure_profiles.h"

namespace twk {

// Window thread; stops at the first check that fails.
void startProcedureSession(std::string_view key);

// The confirmation's text: the definition, the platform and transport, the
// DoIP entity when there is one, every step, and the profile's SHA-256.
std::string procedureConfirmationText(const ProcedureDefinition& definition, std::string_view platform,
                                      std::string_view transport, const NativeProcedureProfile& profile,
                                      const std::optional<doIPVehicle>& vehicle);

// The question to the operator when more than one DoIP entity answered the
// discovery (none when the car's entity was alone).
std::optional<std::string> doIPAmbiguityQuestion(const doIPDiscovery& found);

// How long discovery listens for DoIP entities before a DoIP procedure.
inline constexpr int kProcedureDiscoveryMs = 5000;

}  // namespace twk
