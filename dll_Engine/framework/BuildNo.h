#pragma once

// The engine's build number, shown beside the game's on the title screen.
extern "C" int engineGetBuildNo();
