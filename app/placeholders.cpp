// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include <string>

#include "app/redraw_seams.h"

namespace twk {

void reapplyProcedureStatus() {}

}  // namespace twk
