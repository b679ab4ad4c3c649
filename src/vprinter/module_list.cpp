// The modules of the virtual printer, in the order they are offered frames, registers and
// status bits. Add a module here with one declaration and one line.
#include <memory>
#include <vector>

#include "vprinter/module.h"

namespace orbidex::vprinter {

std::unique_ptr<Module> MakeProgrammingModule();
std::unique_ptr<Module> MakeRegistersModule();
std::unique_ptr<Module> MakeFiscalModule();
std::unique_ptr<Module> MakeDownloadsModule();
std::unique_ptr<Module> MakeInterventionModule();
std::unique_ptr<Module> MakeChequeModule();

std::vector<std::unique_ptr<Module>> MakeModules() {
    std::vector<std::unique_ptr<Module>> modules;
    // Before the registers: it answers the long register "135" itself.
    modules.push_back(MakeProgrammingModule());
    modules.push_back(MakeRegistersModule());
    modules.push_back(MakeFiscalModule());
    modules.push_back(MakeDownloadsModule());
    modules.push_back(MakeInterventionModule());
    // After the registers: it has the last word on the cheque bits of GS 6.
    modules.push_back(MakeChequeModule());
    return modules;
}

}  // namespace orbidex::vprinter
