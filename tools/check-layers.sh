#!/usr/bin/env bash
# Fails, naming the file and the include, when an include runs against the
# layer order of dll_Engine/LAYERS.md or when a header of the operating system
# or of a library we wrap (SDL, OpenGL, OpenAL, FFmpeg, minizip, zlib, Lua,
# DevIL, libsndfile) is included outside the rooms allowed to.
# Usage: tools/check-layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exec python3 - "$root" <<'EOF'
import os
import re
import sys

root = sys.argv[1]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Floors, bottom up. A file may include its own floor (with the framework's
# rules below) and every floor under it.
FLOORS = {
    "platform": 0,
    "foundation": 1,
    "drivers": 2,
    "framework": 3,
    "world": 4, "script": 4, "graphics": 4, "gui": 4, "net": 4,
}
GAME_FLOOR = 5
# The game module's folders (its include root is dll_Game/).
GAME_FOLDERS = {"session", "ships", "entities", "scriptlib", "interface", "shipai", "strategist"}
UPPER = 4

# Inside framework/: the rooms beside each other reach only the framework's
# root and themselves; the flow reaches every room.
FRAMEWORK_ROOMS = {"lua", "input", "sound", "video", "flow"}
FLOW = "flow"

# Who in the framework reaches the floor above it, and how far.
UPPER_REACH = {
    "framework/flow": None,  # every upper folder
    "framework/video": {"graphics"},  # it decodes into textures and grabs the screen
}
# The root object builds the messenger and frees the font manager.
UPPER_FILES = {
    "dll_Engine/framework/Framework.cpp": {"world/Messenger.h", "graphics/FontManager.h"},
}

# Headers of the operating system and the wrapped libraries.
OS_HEADER = re.compile(
    r'^(SDL[^/]*\.h|SDL2/.*|GL/.*|AL/.*|IL/.*|lua.*|lauxlib\.h|lualib\.h|'
    r'libav[a-z]*/.*|libsw[a-z]*/.*|minizip/.*|zlib\.h|unzip\.h|zip\.h|sndfile\.h|'
    r'unistd\.h|fcntl\.h|dlfcn\.h|dirent\.h|pthread\.h|signal\.h|execinfo\.h|link\.h|'
    r'ucontext\.h|spawn\.h|poll\.h|pwd\.h|strings\.h|ifaddrs\.h|netdb\.h|termios\.h|'
    r'cxxabi\.h|sys/.*|net/.*|netinet/.*|arpa/.*|linux/.*)$')
GL_HEADER = re.compile(r'^GL/(gl|glu)\.h$')
ZIP_HEADER = re.compile(r'^(minizip/.*|zlib\.h)$')

# Rooms that talk to the system and its libraries.
OS_ROOMS = ("dll_Engine/platform/", "dll_Engine/drivers/", "plugins/")
# Immediate-mode OpenGL drawing, as the engine draws it.
GL_ROOMS = ("dll_Engine/graphics/", "dll_Engine/gui/", "dll_Game/",
            "dll_Engine/foundation/collision/VolumeDraw.cpp")
# The archive and checksum readers still call minizip and zlib themselves.
ZIP_FILES = ("dll_Engine/foundation/ZipArchive.cpp", "dll_Engine/foundation/ZipArchiver.cpp",
             "dll_Engine/foundation/ZipFile.cpp", "dll_Engine/foundation/FileChecksum.cpp")


def room_of_path(rel):
    """(floor, framework room or None) of a path under dll_Engine/."""
    parts = rel.split("/")
    top = parts[0]
    if top in GAME_FOLDERS:
        return GAME_FLOOR, None
    if top not in FLOORS:
        return None, None
    sub = None
    if top == "framework" and len(parts) > 2 and parts[1] in FRAMEWORK_ROOMS:
        sub = parts[1]
    return FLOORS[top], sub


def is_test(path):
    return "/tests/" in path or path.startswith("testsupport/") or path.startswith("fuzz/") \
        or path.startswith("bench/")


def check_engine_include(path, inc):
    """An error text for a quoted include of file path, or None."""
    if "/" not in inc:
        return None  # a file beside it
    if path.startswith("dll_Engine/"):
        rel = path[len("dll_Engine/"):]
        floor, sub = room_of_path(rel)
    elif path.startswith("dll_Game/"):
        floor, sub = GAME_FLOOR, None
    else:
        return None
    if floor is None:
        return None
    to_floor, to_sub = room_of_path(inc)
    if to_floor is None:
        return None  # the game's own folders, generated files
    if to_floor > floor and not (floor == FLOORS["framework"] and to_floor == UPPER):
        here = path.split("/")[1] + "/" if path.startswith("dll_Engine/") else "dll_Game/"
        return "%s reaches up into %s/" % (here, inc.split("/")[0])
    if floor == FLOORS["framework"] and to_floor == UPPER:
        if inc in UPPER_FILES.get(path, ()):
            return None
        room = "framework/" + sub if sub else "framework"
        if room in UPPER_REACH:
            allowed = UPPER_REACH[room]
            if allowed is None or inc.split("/")[0] in allowed:
                return None
        return "only the flow reaches world/, script/, graphics/, gui/ and net/"
    if floor == FLOORS["framework"] and to_floor == floor:
        if sub == FLOW or to_sub is None or to_sub == sub:
            return None
        if sub is None:
            return "the framework's root reaches into framework/%s/" % to_sub
        return "framework/%s/ reaches into framework/%s/" % (sub, to_sub)
    return None


def check_system_include(path, inc):
    if not OS_HEADER.match(inc):
        return None
    if path.startswith(OS_ROOMS):
        return None
    if GL_HEADER.match(inc) and path.startswith(GL_ROOMS):
        return None
    if ZIP_HEADER.match(inc) and path in ZIP_FILES:
        return None
    return "a system or library header outside platform/, drivers/ and plugins/"


errors = []
for top in ("dll_Engine", "dll_Game", "plugins", "testsupport", "app_Vextral"):
    base = os.path.join(root, top)
    for d, dirs, files in os.walk(base):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith((".h", ".hpp", ".c", ".cpp")):
                continue
            full = os.path.join(d, f)
            path = os.path.relpath(full, root)
            test = is_test(path)
            with open(full, encoding="utf-8", errors="replace") as src:
                for n, line in enumerate(src, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted, inc = m.group(1) == '"', m.group(2)
                    if test:
                        continue  # tests link the whole engine and drive it from outside
                    why = check_engine_include(path, inc) if quoted else check_system_include(path, inc)
                    if why:
                        errors.append("%s:%d: #include %s%s%s: %s" % (
                            path, n, m.group(1), inc, '"' if quoted else ">", why))

for e in errors:
    print(e)
if errors:
    print("check-layers: %d include(s) against the layer order (see dll_Engine/LAYERS.md)" % len(errors))
    sys.exit(1)
print("check-layers: every include follows the layer order")
EOF
