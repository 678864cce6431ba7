#include "tesla/view/alerts_page.h"

#include "app/localized_controls.h"
#include "services/language.h"
#include "services/text_tables.h"
#include "services/workspace.h"
#include "app/ui_ops.h"
#include "tesla/alert_matrices.h"

namespace twk {

void updateAlertsInfoText() {
  // Outside the Tesla workspace the key's own text: a Tesla text left from an
  // earlier workspace would describe matrices another make does not have.
  const std::string text =
      workspaceBrand.load() == 2 ? std::string(teslaAlertsInfoText(languageIndex())) : tr("alertsInfo");
  setText(localizedControlForKey("alertsInfo"), text);
}

}  // namespace twk
