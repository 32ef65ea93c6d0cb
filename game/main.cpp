// Program entry: hands the program's own path (its folder is the home folder) to the game,
// which runs until the player quits, and ends with the status the game gives.
#include "MyGame.h"

int main(int argc, char** argv) {
    return ThisGame.Launch(argc > 0 && argv[0] ? argv[0] : ".");
}
