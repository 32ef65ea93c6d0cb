// save_holder TARGET TEXT: a save held open in a process of its own. It opens TARGET for
// writing through the backend's file primitives, writes the line TEXT, prints "ready" and keeps
// the save open until the end or a line other than "shot" arrives on standard input; then it
// closes the save. Each line "shot" takes a screenshot to TARGET meanwhile and prints "shot".
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Vorn_glfw3.h"

namespace {

constexpr int ExitUsage = 64;
constexpr int ExitNoSave = 66;

// A screenshot of a small window to target, written while the save stays open. Its log lines
// go to standard error, so that standard output says only what the holder does.
void Shoot(const char* target) {
    constexpr int ShotSide = 4;
    ASys.CanvasWidth = ASys.CanvasHeight = ShotSide;
    std::snprintf(ASys.ScreenshotName, sizeof ASys.ScreenshotName, "%s", target);
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    ASys.Screenshot();
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(out);
    std::puts("shot");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_holder TARGET TEXT\n");
        return ExitUsage;
    }
    if (ASys.WriteFile_Sys(argv[1]) != 1) return ExitNoSave;
    ASys.WriteString_Sys(argv[2]);
    std::puts("ready");
    std::fflush(stdout);
    std::string line;
    for (char byte = 0; read(STDIN_FILENO, &byte, 1) == 1;) {
        if (byte != '\n') {
            line += byte;
            continue;
        }
        if (line != "shot") break;
        Shoot(argv[1]);
        line.clear();
    }
    ASys.CloseFile_Sys();
    return 0;
}
