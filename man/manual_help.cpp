// Answers --help and --version the way an installed microcosm does, for
// help2man to build the manual page from. The manual is written before anyone
// knows the directory it will be installed into, so the documentation
// directory stays a mark that the installation fills in.

#include "driver/command_line.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "microcosm " << MICROCOSM_VERSION << "\n";
        return 0;
    }
    std::cout << helpText(MICROCOSM_DOCDIR_MARK);
    return 0;
}
