// assetgen: writes the game's generated art (textures, meshes, bodies,
// fonts) under the folder given, normally the repository's root.
#include "AssetGen.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen <root folder>\n");
        return 2;
    }
    Output out(argv[1]);
    if (!generateAssets(out))
        return 1;
    std::printf("assetgen: %zu files under %s\n", out.written().size(), argv[1]);
    return 0;
}
