#pragma once

#include <string>

// The hardware description, asked for as one property of the first object of
// a class of the hardware query's names ("Win32_Processor",
// "Name"), answered from Linux's own sources: /proc/cpuinfo, /proc/meminfo,
// /sys/class/dmi/id, /etc/os-release, the OpenGL renderer string and the
// sound devices. Answers only after the platform object's init has opened it.
class SystemInfoQuery {
public:
    // The property as an integer; -1 when closed, unknown or not a number.
    static int getInt(const char* className, const char* property);
    // The property as a text; empty when closed, unknown or not a text.
    static std::string getString(const char* className, const char* property);

    // Opened by the platform object's init, closed by its destructor. The
    // renderer string is the name of the window's OpenGL renderer.
    static void open(const char* glRenderer);
    static void close();
};
