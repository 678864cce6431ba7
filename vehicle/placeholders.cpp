// Vehicle-runtime services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "vehicle/link_seams.h"

namespace twk {

// The link's native procedure session.
bool serviceProcedureActive() { return false; }

}  // namespace twk
