#pragma once

// The host's settings of a network game. Least form.
struct HostSettings {
    int reserved = 0;
};
