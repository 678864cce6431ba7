// Vehicle-link services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/driver_install.h"

namespace twk {

Error installOfficialDriver() { return Error("przygotowanie sterownika nie jest jeszcze dostępne w tej wersji"); }

}  // namespace twk
