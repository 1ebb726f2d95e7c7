#pragma once
// "orvanta --help" and "orvanta --version": print and end before anything else of the program
// runs (no window, no hand-off to a running instance, no settings read or written).

// When the only argument is -h/--help or -v/--version, prints the help or the version to
// standard output and returns the exit code 0; otherwise returns -1 and the start goes on.
int HandleInfoArguments(int argc, char **argv);
