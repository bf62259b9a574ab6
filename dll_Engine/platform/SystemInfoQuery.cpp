/*
 * Answers hardware questions by class and property name from Linux files, SDL and the stored
 * OpenGL renderer string. getInt and getString check that the query is open, then ask lookup,
 * which compares names without regard to case and hands back a text and a flag for numbers. Each
 * getter accepts only its own kind, so a numeric property gives an empty text from getString.
 * Apart from the renderer name, answers are read afresh on each call.
 */
#include "platform/SystemInfoQuery.h"

#include <SDL2/SDL.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

bool gOpen = false;
// A copy, so the caller's string need not outlive open; it answers the Win32_VideoController
// names.
std::string gGlRenderer;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    // For "  ab " b is 2 and e is 3, so two characters are kept. A text of blanks alone has
    // already returned empty.
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A file that cannot be opened leaves the line empty, so the property comes back as empty text and
// not as an error.
std::string readLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trim(line);
}

// The values of every "key : value" line of a /proc file with that key.
std::vector<std::string> procValues(const char* path, const char* key) {
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> out;
    while (std::getline(in, line)) {
        // Splits at the first colon, so a value that holds colons itself stays whole. The key is
        // trimmed because /proc/cpuinfo pads it with tabs.
        size_t colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon)) == key)
            out.push_back(trim(line.substr(colon + 1)));
    }
    return out;
}

// The value of the first such line.
std::string procField(const char* path, const char* key) {
    std::vector<std::string> values = procValues(path, key);
    return values.empty() ? std::string() : values[0];
}

// Counts lines and ignores their values: eight "processor" lines give 8.
int procCount(const char* key) {
    return (int)procValues("/proc/cpuinfo", key).size();
}

// Counts different values: "physical id" lines of 0, 0, 1 and 1 give 2. Having no such line counts
// as one.
int procDistinct(const char* key) {
    std::vector<std::string> values = procValues("/proc/cpuinfo", key);
    std::set<std::string> seen(values.begin(), values.end());
    return seen.empty() ? 1 : (int)seen.size();
}

// Kilobytes of a /proc/meminfo line.
long long memInfoKb(const char* key) {
    // The value still carries its unit, as in "16384 kB"; atoll stops at the blank and gives
    // 16384. A missing line gives -1, which number() turns into empty text.
    std::string v = procField("/proc/meminfo", key);
    return v.empty() ? -1 : std::atoll(v.c_str());
}

std::string osPrettyName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // "PRETTY_NAME=" is twelve characters long. The quotes are taken off only as a pair.
        if (line.compare(0, 12, "PRETTY_NAME=") == 0) {
            std::string v = line.substr(12);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return "Linux";
}

std::string soundDeviceName() {
    bool started = false;
    // Audio is started only when nobody else has it running, and only then stopped again, so a
    // game already playing sound is not disturbed.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return "";
        started = true;
    }
    std::string name;
    if (SDL_GetNumAudioDevices(0) > 0) {
        // Copied into a string before the audio subsystem is stopped, as the text belongs to SDL.
        const char* n = SDL_GetAudioDeviceName(0, 0);
        name = n ? n : "";
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return name;
}

std::string number(long long v) {
    return v < 0 ? std::string() : std::to_string(v);
}

// One property, as text, and whether it is a number.
bool lookup(const char* cls, const char* prop, std::string* value, bool* isNumber) {
    auto is = [](const char* a, const char* b) { return strcasecmp(a, b) == 0; };
    *isNumber = false;
    if (is(cls, "Win32_Processor")) {
        if (is(prop, "Name"))
            *value = procField("/proc/cpuinfo", "model name");
        else if (is(prop, "Manufacturer"))
            *value = procField("/proc/cpuinfo", "vendor_id");
        else if (is(prop, "NumberOfCores")) {
            // Uses the first processor's "cpu cores" value; when that line is absent the number of
            // logical processors stands in.
            std::string c = procField("/proc/cpuinfo", "cpu cores");
            *value = c.empty() ? std::to_string(procCount("processor")) : c;
            *isNumber = true;
        } else if (is(prop, "NumberOfLogicalProcessors")) {
            *value = std::to_string(procCount("processor"));
            *isNumber = true;
        } else if (is(prop, "MaxClockSpeed") || is(prop, "CurrentClockSpeed")) {
            // The cpufreq file is in kHz and is read only for MaxClockSpeed: 3600000 gives 3600.
            // Without it, and for CurrentClockSpeed, the first "cpu MHz" line is used with its
            // fraction dropped: 2400.75 gives 2400.
            std::string khz = is(prop, "MaxClockSpeed")
                                  ? readLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")
                                  : std::string();
            if (!khz.empty())
                *value = std::to_string(std::atoll(khz.c_str()) / 1000);
            else {
                std::string mhz = procField("/proc/cpuinfo", "cpu MHz");
                *value = mhz.empty() ? std::string() : std::to_string((long long)std::atof(mhz.c_str()));
            }
            *isNumber = true;
        } else
            return false;
    } else if (is(cls, "Win32_ComputerSystem")) {
        if (is(prop, "Manufacturer"))
            *value = readLine("/sys/class/dmi/id/sys_vendor");
        else if (is(prop, "Model"))
            *value = readLine("/sys/class/dmi/id/product_name");
        else if (is(prop, "TotalPhysicalMemory")) {
            // Converted to bytes, so 16384 kB gives 16777216. The -1 of a missing line is kept
            // unscaled for number() to recognise.
            long long kb = memInfoKb("MemTotal");
            *value = number(kb < 0 ? -1 : kb * 1024);
            *isNumber = true;
        } else if (is(prop, "NumberOfProcessors")) {
            *value = std::to_string(procDistinct("physical id"));
            *isNumber = true;
        } else
            return false;
    } else if (is(cls, "Win32_BaseBoard")) {
        if (is(prop, "Manufacturer"))
            *value = readLine("/sys/class/dmi/id/board_vendor");
        else if (is(prop, "Product"))
            *value = readLine("/sys/class/dmi/id/board_name");
        else if (is(prop, "Version"))
            *value = readLine("/sys/class/dmi/id/board_version");
        else
            return false;
    } else if (is(cls, "Win32_BIOS")) {
        if (is(prop, "Manufacturer"))
            *value = readLine("/sys/class/dmi/id/bios_vendor");
        else if (is(prop, "Version") || is(prop, "SMBIOSBIOSVersion"))
            *value = readLine("/sys/class/dmi/id/bios_version");
        else if (is(prop, "ReleaseDate"))
            *value = readLine("/sys/class/dmi/id/bios_date");
        else
            return false;
    } else if (is(cls, "Win32_VideoController")) {
        if (is(prop, "Name") || is(prop, "Caption") || is(prop, "Description") || is(prop, "VideoProcessor"))
            *value = gGlRenderer;
        else
            return false;
    } else if (is(cls, "Win32_SoundDevice")) {
        if (is(prop, "Name") || is(prop, "ProductName") || is(prop, "Caption") || is(prop, "Description"))
            *value = soundDeviceName();
        else
            return false;
    } else if (is(cls, "Win32_OperatingSystem")) {
        if (is(prop, "Caption") || is(prop, "Name"))
            *value = osPrettyName();
        else if (is(prop, "Version"))
            *value = readLine("/proc/sys/kernel/osrelease");
        else if (is(prop, "TotalVisibleMemorySize")) {
            *value = number(memInfoKb("MemTotal"));
            *isNumber = true;
        } else if (is(prop, "FreePhysicalMemory")) {
            *value = number(memInfoKb("MemAvailable"));
            *isNumber = true;
        } else
            return false;
    } else
        return false;
    // True means only that the name is known; the value may still be empty when its source gave
    // nothing.
    return true;
}

} // namespace

void SystemInfoQuery::open(const char* glRenderer) {
    gOpen = true;
    gGlRenderer = glRenderer ? glRenderer : "";
}

void SystemInfoQuery::close() {
    gOpen = false;
    gGlRenderer.clear();
}

int SystemInfoQuery::getInt(const char* className, const char* property) {
    if (!gOpen || !className || !property)
        return -1;
    std::string value;
    bool isNumber = false;
    // An empty value is refused here, because strtoll would read it as 0.
    if (!lookup(className, property, &value, &isNumber) || !isNumber || value.empty())
        return -1;
    // strtoll reports overflow through errno and never clears it, hence the reset before the call.
    // The range check refuses what int cannot hold: 4294967296 gives -1, not a truncated number.
    errno = 0;
    long long v = std::strtoll(value.c_str(), nullptr, 10);
    if (errno || v > INT_MAX || v < INT_MIN)
        return -1;
    return (int)v;
}

std::string SystemInfoQuery::getString(const char* className, const char* property) {
    if (!gOpen || !className || !property)
        return "";
    std::string value;
    bool isNumber = false;
    // Numbers are left to getInt, even though lookup has them as text.
    if (!lookup(className, property, &value, &isNumber) || isNumber)
        return "";
    return value;
}
