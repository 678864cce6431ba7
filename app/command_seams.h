#pragma once
// Actions of the command table whose owners are not in the program yet. Each
// has the name and arguments its owner gives it; until the owner lands, its
// definition in command_seams.cpp only says that the action is not available.
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk {

// Tesla battery page and BMS request.
void toggleSimulator();
void toggleBMSLoggingRequest();

// Vehicle profile and the Renault Zoe profile file and discovery bundle.
void setVehicleProfileFromCombo();
Error reloadRenaultZoeProfile();
bool saveRenaultDiscoveryBundle(bool withMessages);

// Documents: the session HTML export, the user manual and the one-page PDFs
// (kind 0 the VITALS rows, 1 the fresh active alerts).
void exportHTMLReport();
void openInstructionPDF();
void generateCurrentViewPDF(int kind);

// Native service procedures.
void startProcedureSession(std::string_view key);
void finishProcedureSession(std::string_view result);
std::string procedureLogDir();

// Mail delivery and its administrator settings.
Error sendAdminResetEmail(std::string_view code);
Error sendSMTPTestEmail();
Error saveSMTPPassword(std::string_view password);
Error saveReportRecipient(std::string_view address);

}  // namespace twk
