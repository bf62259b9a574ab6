#pragma once

// The game window. The platform object owns the one window of the process;
// its handle (the window's id) is stored in the configuration value
// "hWindow" so the renderer can find it.
class IWindow {
public:
    virtual ~IWindow() {}
    // Sets the visible title and keeps a copy (at most 127 characters).
    virtual void setTitle(const char* text) = 0;
    // The title text kept by the object ("Window" when built without a name).
    virtual const char* getTitle() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Stores the size and places the window at (0, 0) with it.
    virtual void setSize(int width, int height) = 0;
    // Moves the window, keeping the stored size.
    virtual void setPosition(int x, int y) = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual bool isWindowed() = 0;
    // Switches between a framed window and a borderless full-screen one.
    virtual void setWindowed(bool windowed) = 0;
    // Sets the window's icon from an image resource of a module.
    virtual void setIcon(void* module, int iconId) = 0;
    // The native window handle: the window's id, 0 when there is none.
    virtual unsigned getHandle() = 0;
};
