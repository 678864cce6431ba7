// Vehicle-link pages whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/view/procedure_page.h"

namespace twk {

void updateProcedureAvailabilityUI() {}

}  // namespace twk
