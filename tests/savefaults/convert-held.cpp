// convert-held hold|fail AT ARGS...: pelinor-convert ARGS, with its output's
// write held once AT bytes of it are in the file being made. "hold" says
// "writing" on standard output there and waits (to be killed);
// "fail" fails the write there, as a full disk would.
#include "convert.h"
#include "platform/savewrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "hold") != 0 && std::strcmp(argv[1], "fail") != 0)) {
        std::fputs("usage: convert-held hold|fail AT ARGS...\n", stderr);
        return 2;
    }
    const bool hold = std::strcmp(argv[1], "hold") == 0;
    platform::interruptNextSave({std::atoll(argv[2]), [hold] {
        if (!hold)
            return false;
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        ::sleep(60);
        return true;
    }});
    argv[2] = argv[0];
    return runConverter(argc - 2, argv + 2);
}
