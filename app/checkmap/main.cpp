// gloomvault-check-map FILE: the level designer's quick check of one Tiled
// map (until the game binary takes --check-map itself).

#include <iostream>

#include "engine/scene/level/CheckMap.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gloomvault-check-map FILE.tmj\n";
        return 2;
    }
    return engine::tiled::CheckMapMain(argv[1], std::cout);
}
