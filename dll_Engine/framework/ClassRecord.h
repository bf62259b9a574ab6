#pragma once

// One registered class of the class registry: its name, the class it derives
// from and the function that makes an instance. The argument of create is
// passed through from the caller (the renderer gets a pointer to the window
// handle, the sound back-end 0, entity components their creation parameters).
struct ClassRecord {
    char name[64];
    char parent[64];
    void* (*create)(void*);
};
