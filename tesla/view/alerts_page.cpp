#include "tesla/view/alerts_page.h"

#include "app/localized_controls.h"
#include "services/language.h"
#include "services/workspace.h"
#include "app/ui_ops.h"
#include "tesla/alert_matrices.h"

namespace twk {

void updateTeslaAlertsInfoText() {
  if (workspaceBrand.load() != 2) return;
  setText(localizedControlForKey("alertsInfo"), teslaAlertsInfoText(languageIndex()));
}

}  // namespace twk
