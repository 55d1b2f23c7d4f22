// gloomvault: the game.
#include <iostream>

#include "game/GameApp.hpp"

int main(int argc, char** argv) {
    GameOptions options;
    if (auto e = ParseGameOptions(argc, argv, options)) {
        if (*e == "help") {
            std::cout << GameUsage();
            return 0;
        }
        std::cerr << "gloomvault: " << *e << "\n" << GameUsage();
        return 2;
    }
    return RunGame(options, std::cout, std::cerr);
}
