// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include <string>

#include "app/commands.h"
#include "app/navigation_commands.h"
#include "app/redraw_seams.h"

namespace twk {

// Until the whole dispatcher lands, only the navigation commands are routed.
void handleCommand(int id, int) { handleNavigationCommand(id); }

void reapplyProcedureStatus() {}

}  // namespace twk
