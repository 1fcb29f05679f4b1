// A second program writing an INI file at the same time as another:
//   veil_ini_writer PATH PREFIX COUNT
// writes the keys PREFIX0 ... PREFIX<COUNT-1> into [Common], one write each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/error.h"
#include "platform/ini_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: veil_ini_writer PATH PREFIX COUNT\n");
        return 2;
    }
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    veil::platform::IniFile ini(argv[1]);
    try {
        for (int i = 0; i < count; ++i)
            ini.WriteString("Common", prefix + std::to_string(i), "value " + std::to_string(i));
    } catch (const veil::platform::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
