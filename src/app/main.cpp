/*
 * Lets information arguments end the run with their own code; otherwise runs the program.
 */
#include "app/CommandLineInfo.h"
#include "app/ProgramEntry.h"

int main(int argc, char **argv) {
    if (const int code = HandleInfoArguments(argc, argv); code >= 0)
        return code;
    return RunProgram(argc, argv);
}
