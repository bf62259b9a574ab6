#pragma once

// Data names the classes the game makes (visual effects, modifiers); the
// registry makes one only when the class derives from the role's base, so a
// file can never make an object of another kind.
void* createByClass(const char* className, const char* base, void* arg);
