#pragma once
// Actions of the command table: the owners' own headers, and for the actions
// whose owners are not in the program yet a stand-in with the name and
// arguments its owner gives it, defined in command_seams.cpp, that only says
// the action is not available.
#include <string>
#include <string_view>

#include "common/error.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/bms_button.h"
#include "vehicle/discovery_bundle_save.h"
#include "vehicle/procedure_frames.h"
#include "vehicle/procedure_run.h"
#include "vehicle/procedure_start.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {

// The Renault Zoe profile file, read again.
Error reloadRenaultZoeProfile();

// Documents: the session HTML export, the user manual and the one-page PDFs
// (kind 0 the VITALS rows, 1 the fresh active alerts).
void exportHTMLReport();
void openInstructionPDF();
void generateCurrentViewPDF(int kind);

}  // namespace twk
