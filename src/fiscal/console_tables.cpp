/*
 * Holds the process's single ConsoleTables, built at the first call.
 */
#include "fiscal/console_tables.h"

namespace orbidex {

ConsoleTables& Tables() {
    static ConsoleTables tables;
    return tables;
}

}  // namespace orbidex
