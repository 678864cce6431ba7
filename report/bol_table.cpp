/*
 * Defines the shared map during static initialisation; other initialisers cannot rely on it.
 */
#include "report/bol_table.h"

namespace twk {

const std::map<int, double> teslaConfigBOLTable = {{18, 60.5}};

}  // namespace twk
