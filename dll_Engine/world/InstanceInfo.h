#pragma once

#include <cstdint>
#include <vector>

// One entry of a set file as dontSpawnSet reports it, without spawning.
struct InstanceInfo {
    static constexpr int NAME_SIZE = 100;
    int32_t id = -1;
    char protoName[NAME_SIZE] = {0};
    char instanceName[NAME_SIZE] = {0};
    int32_t player = -1;
    // What the kind's checkInstanceParams fills in.
    std::vector<void*> parameterList;
};
