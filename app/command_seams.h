#pragma once
// Actions of the command table: the owners' own headers, and for the actions
// whose owners are not in the program yet a stand-in with the name and
// arguments its owner gives it, defined in command_seams.cpp, that only says
// the action is not available.
#include <string>
#include <string_view>

#include "common/error.h"
#include "report/current_view_pdf.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "report/user_manual.h"
#include "report/view/session_export_command.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/bms_button.h"
#include "vehicle/discovery_bundle_save.h"
#include "vehicle/view/renault_profile_reload.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

// Native service procedures.
void startProcedureSession(std::string_view key);
void finishProcedureSession(std::string_view result);
std::string procedureLogDir();

}  // namespace twk
