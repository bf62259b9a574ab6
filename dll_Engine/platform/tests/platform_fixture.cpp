/*
 * Gives the static members of PlatformTree their storage and starting values.
 */
#include "PlatformFixture.h"

int PlatformTree::boxes = 0;
int PlatformTree::answer = IDOK;
std::string PlatformTree::lastText;
