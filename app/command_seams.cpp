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


void startProcedureSession(std::string_view key) { notAvailable("startProcedureSession(" + std::string(key) + ")"); }
void finishProcedureSession(std::string_view) { notAvailable("finishProcedureSession"); }
std::string procedureLogDir() {
  notAvailable("procedureLogDir");
  return {};
}

}  // namespace twk
