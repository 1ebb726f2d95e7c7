// recent_files_writer FILE...: records each file in the recently-used list, one after another;
// exit code 1 when one of them was not recorded. For the two-process test.
#include "platform/RecentFiles.h"

#include <cstdio>

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const auto outcome = platform::RecordRecentFile(QString::fromLocal8Bit(argv[i]), QStringLiteral("image/jpeg"));
        if (outcome != platform::RecentFileOutcome::Recorded) {
            std::fprintf(stderr, "not recorded: %s (outcome %d)\n", argv[i], int(outcome));
            return 1;
        }
    }
    return 0;
}
