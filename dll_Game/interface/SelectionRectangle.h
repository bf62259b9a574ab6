#pragma once

// The drag rectangle of the mouse selection. Least form: the singleton and
// its Lua registration.
class SelectionRectangle {
public:
    // The one rectangle, created on first use and kept.
    static SelectionRectangle* Instance();
    SelectionRectangle(const SelectionRectangle&) = delete;
    SelectionRectangle& operator=(const SelectionRectangle&) = delete;

    // Registers the rectangle's Lua functions; none yet.
    void RegisterLuaFunctions() {}

private:
    SelectionRectangle() = default;
};
