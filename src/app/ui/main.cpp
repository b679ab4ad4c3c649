// Orbidex, the desktop application.
#include "app/ui/application.h"

int main(int argc, char** argv) {
    return orbidex::RunOrbidex(argc, argv);
}
