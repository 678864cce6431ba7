// Shell services whose real versions are not built yet. Each does nothing, so
// the spine runs end to end; each goes away when its real version lands.
#include "app/services/folders.h"
#include "app/services/text_tables.h"

namespace twk {

void writeMissingBuiltinFiles() {}
std::string tr(std::string_view key) { return std::string(key); }

}  // namespace twk
