#pragma once

#include <vector>

class IInput;
class IVideoDevice;
class IWindow;
struct FileEntry;

// The engine's one platform object.
//
// It owns the game window, the display device, the input device, the system
// timer and the crash handler. The Framework creates it with create() while it
// is being built; GameFlow::init calls init() first of all its steps, which
// opens the window and the devices as the configuration asks ("hWindow",
// "showWindow", "createInput", "createVideoDevice").
//
// The static functions (files, folders, libraries, time stamps, message
// boxes) work before init() and without an instance; they forward to the
// plain functions of the platform layer.
//
// Everything here runs on the main thread; the window's messages are handled
// inside processMessages().
class ISystem {
public:
    virtual ~ISystem() {}
    // Opens the window and the devices; later calls return true at once.
    // False when the window cannot be created or the input fails to start.
    virtual bool init() = 0;
    virtual IWindow* getWindow() = 0;
    // Null when not created.
    virtual IVideoDevice* getVideoDevice() = 0;
    // Null when not created.
    virtual IInput* getInput() = 0;
    // Seconds of the system timer.
    virtual double getTime() = 0;
    // Shows or hides the system cursor; hiding confines it to the window.
    virtual void showCursor(bool show) = 0;
    // The calling thread's stack as text into text (room for 512 lines).
    virtual void writeStackDump(char* text, int ignored, unsigned id, bool compact) = 0;
    // The calling thread's stack into the stack-dump file; returns the number
    // of captured states still queued.
    virtual int logStackDump(unsigned id, bool compact) = 0;
    // Handles every waiting window message; never blocks.
    virtual void processMessages() = 0;

    // The existing instance, else a new one (null when memory runs out).
    static ISystem* create();
    // The instance or null.
    static ISystem* instance();

    // Libraries: module 0 means none.
    static unsigned loadLibrary(const char* file);
    static bool unloadLibrary(unsigned module);
    static void* getProcAddress(unsigned module, const char* name);

    // Files and folders on disk (no archives).
    static bool filePathExists(const char* path);
    static bool createDirectory(const char* path);
    static bool copyFile(const char* destination, const char* source, bool overwrite);
    static bool moveFile(const char* destination, const char* source);
    static bool deleteFile(const char* file);
    static void getCurrentDir(char* buffer, int size);
    static bool setCurrentDir(char* path);
    static bool listFiles(const char* pattern, std::vector<FileEntry>& out);
    static bool listDir(const char* folder, std::vector<FileEntry>& out);
    static bool copyDirectory(const char* destination, const char* source);
    static bool deleteDirectory(const char* path, bool keepFolder);

    // Local time as "2004-03-05 07-08-09"; returns buffer.
    static const char* getTimeString(char* buffer);

    // A modal message box with the given style flags; the button pressed.
    static int showMsgBox(const char* text, const char* caption, int style);

protected:
    static ISystem* instance_;
};
