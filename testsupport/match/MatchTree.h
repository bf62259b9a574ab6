#pragma once

#include <string>

// Fills the run tree at root for a hosted match of our own worlds with their
// own prototypes and art (source: the repository): the worlds are copied (a
// match writes its saves and outpost blueprints beside them), the data's
// folders are linked where they are and its top files copied.
void prepareMatchTree(const std::string& source, const std::string& root);
