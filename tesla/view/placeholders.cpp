// Tesla pages whose real versions are not built yet. Each does nothing; each
// goes away when its real version lands.
#include "tesla/view/vitals_page.h"

namespace twk {

void refreshVitalsSnapshot(bool) {}

}  // namespace twk
