// Stand-ins for actions whose owners are not in the program yet: each says so
// in the status line (or as its error) and changes nothing. Each goes away
// when its real version lands.
#include "app/command_seams.h"

#include "app/services/language.h"
#include "app/services/status.h"

namespace twk {
namespace {

std::string notAvailableText(std::string_view action) {
  return localizedStatus("Ta funkcja nie jest jeszcze dostępna w tej wersji: ",
                         "This function is not available in this version yet: ",
                         "Diese Funktion ist in dieser Version noch nicht verfügbar: ",
                         "Эта функция пока недоступна в этой версии: ",
                         "Tato funkce v této verzi zatím není k dispozici: ") +
         std::string(action);
}

void notAvailable(std::string_view action) { setStatus(notAvailableText(action)); }

}  // namespace

Error reloadRenaultZoeProfile() { return Error(notAvailableText("reloadRenaultZoeProfile")); }

void exportHTMLReport() { notAvailable("exportHTMLReport"); }
void openInstructionPDF() { notAvailable("openInstructionPDF"); }
void generateCurrentViewPDF(int kind) { notAvailable(kind == 0 ? "generateCurrentViewPDF(0)" : "generateCurrentViewPDF(1)"); }

}  // namespace twk
