/*
 * Handles a lone help or version argument by printing the fixed help text or the version to
 * standard output, and tells the caller through its return value whether the start should end. Any
 * other command line, including no arguments or several, returns -1 and touches nothing.
 */
#include "app/CommandLineInfo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kHelp[] =
    "Usage: orvanta [PICTURE|FOLDER]...\n"
    "Shows pictures as a wall of planes in a 3D scene.\n"
    "\n"
    "  orvanta                       open the viewer with an empty wall\n"
    "  orvanta PICTURE               show one picture file\n"
    "  orvanta FOLDER                show every picture of a folder\n"
    "  orvanta PICTURE... FOLDER...  several files and folders at once, in the order given;\n"
    "                                each picture file starts a new wall unless Ctrl is held\n"
    "\n"
    "When Orvanta is already running, the arguments go to the running window and this start\n"
    "ends (unless \"Open picture in a separate process\" is set in the options).\n"
    "Files that are not pictures and paths that do not exist are passed over.\n"
    "\n"
    "  -h, --help      print this help and exit\n"
    "  -v, --version   print the version and exit\n"
    "\n"
    "Settings: ~/.config/Tamsorel/Orvanta/; see orvanta(1).\n";

// Matches exactly, so abbreviations such as --hel and combined flags are not recognised.
bool Is(const char *arg, const char *shortForm, const char *longForm) {
    return std::strcmp(arg, shortForm) == 0 || std::strcmp(arg, longForm) == 0;
}

} // namespace

int HandleInfoArguments(int argc, char **argv) {
    // Only a single argument is considered: "orvanta -h x" and a bare "orvanta" both return -1 and
    // start normally.
    if (argc != 2 || argv[1] == nullptr)
        return -1;
    if (Is(argv[1], "-h", "--help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (Is(argv[1], "-v", "--version")) {
        std::printf("orvanta %s\n", ORVANTA_VERSION_TEXT);
        return 0;
    }
    return -1;
}
