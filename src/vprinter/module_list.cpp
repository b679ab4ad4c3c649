// The modules of the virtual printer, in the order they are offered frames, registers and
// status bits. Add a module here with one declaration and one line.
#include <memory>
#include <vector>

#include "vprinter/module.h"

namespace orbidex::vprinter {

std::unique_ptr<Module> MakeRegistersModule();

std::vector<std::unique_ptr<Module>> MakeModules() {
    std::vector<std::unique_ptr<Module>> modules;
    modules.push_back(MakeRegistersModule());
    return modules;
}

}  // namespace orbidex::vprinter
