// Report services whose real versions are not built yet. Each goes away when
// its real version lands.
#include "report/report_command.h"
#include "report/vehicle_sources.h"
#include "vehicle/brand_views.h"

namespace twk {

// The brand getters of the vehicle runtime are not built yet (only the Renault
// one exists): the others give their placeholder snapshot.
multibrand::BatterySnapshot reportBrandSnapshot(int profile) {
  if (profile == 3) return renaultZoeSnapshot();
  struct Identity {
    const char* brand;
    const char* model;
    const char* platform;
  };
  static const Identity identities[] = {
      {"NISSAN", "Nissan Leaf", "LBC niedostępny"},
      {"VOLKSWAGEN", "Volkswagen ID", "MEB BMS niedostępny"},
      {"BMW", "BMW i3", "SME niedostępny"},
      {"KIA/HYUNDAI", "Kia EV6", "BMS UDS niedostępny"},
      {"PORSCHE", "Porsche Taycan", "J1 BMS UDS niedostępny"},
  };
  multibrand::BatterySnapshot s;
  s.CreatedAt = now();
  if (profile >= 4 && profile <= 8) {
    const Identity& id = identities[profile - 4];
    s.Brand = id.brand;
    s.Model = id.model;
    s.Platform = id.platform;
  }
  return s;
}

bool reportBrandDataAvailable() { return false; }

}  // namespace twk
