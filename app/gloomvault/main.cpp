// gloomvault: the game.
#include <iostream>

#include "game/GameApp.hpp"

// Bad options exit with 2 and the usage text on stderr; asking for help exits with 0 and prints it
// on stdout.
int main(int argc, char** argv) {
    engine::Result<GameOptions> options = ParseGameOptions(argc, argv);
    if (!options) {
        std::cerr << "gloomvault: " << options.error().ToString() << "\n" << GameUsage();
        return 2;
    }
    if (options->help) {
        std::cout << GameUsage();
        return 0;
    }
    return RunGame(*options, std::cout, std::cerr);
}
