#!/usr/bin/env bash
# Fails, naming the file and the include, when an include runs against the
# layer order of dll_Engine/LAYERS.md or when a header of the operating system
# or of a library we wrap (SDL, OpenGL, OpenAL, FFmpeg, minizip, zlib, Lua,
# DevIL, libsndfile, ENet) is included outside the rooms allowed to, and
# when a room of the simulation calls the C library's transcendental
# functions instead of the engine's own (foundation/math/Transcendental.h).
# Usage: tools/check-layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
exec python3 - "$root" <<'EOF'
import os
import re
import sys

root = sys.argv[1]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The rooms, bottom up (dll_Engine/LAYERS.md). A file may include its own room
# and every room under it, never one above. A room is a folder under
# dll_Engine/, one floor each.
ORDER = [
    "platform",
    "foundation",
    "drivers",
    "framework",
    "lua",
    "input",
    "sound",
    "graphics",
    "video",
    "world",
    "script",
    "view",
    "gui",
    "net",
    "flow",
    "dll_Game",
    "app_Vextral",
]
RANK = {room: n for n, room in enumerate(ORDER)}
# The game module's rooms, bottom up (dll_Game/LAYERS.md), each a folder
# under dll_Game/ (its include root). They stand above the whole engine and
# below the launcher; a folder of the module in no room is refused.
GAME_ORDER = [
    "core",
    "effects",
    "entities",
    "shipai",
    "strategist",
    "scriptlib",
    "interface",
    "session",
]
for n, folder in enumerate(GAME_ORDER):
    RANK["dll_Game/" + folder] = RANK["dll_Game"] + (n + 1) / (len(GAME_ORDER) + 1)
# Includes that still run up, each with why; no other may join them.
KNOWN_UPWARD = set()

# Headers of the operating system and the wrapped libraries.
OS_HEADER = re.compile(
    r'^(SDL[^/]*\.h|SDL2/.*|GL/.*|AL/.*|IL/.*|lua.*|lauxlib\.h|lualib\.h|'
    r'libav[a-z]*/.*|libsw[a-z]*/.*|minizip/.*|zlib\.h|unzip\.h|zip\.h|sndfile\.h|enet/.*|'
    r'unistd\.h|fcntl\.h|dlfcn\.h|dirent\.h|pthread\.h|signal\.h|execinfo\.h|link\.h|'
    r'ucontext\.h|spawn\.h|poll\.h|pwd\.h|strings\.h|ifaddrs\.h|netdb\.h|termios\.h|'
    r'cxxabi\.h|sys/.*|net/.*|netinet/.*|arpa/.*|linux/.*)$')
GL_HEADER = re.compile(r'^GL/(gl|glu)\.h$')
ZIP_HEADER = re.compile(r'^(minizip/.*|zlib\.h)$')

# Rooms that talk to the system and its libraries.
# The launcher loads the engine and the game module itself, before either is
# there to call.
OS_ROOMS = ("dll_Engine/platform/", "dll_Engine/drivers/", "plugins/", "app_Vextral/")
# Immediate-mode OpenGL drawing, as the engine draws it.
GL_ROOMS = ("dll_Engine/graphics/", "dll_Engine/view/", "dll_Engine/gui/", "dll_Game/",
            "dll_Engine/foundation/collision/VolumeDraw.cpp")
# The archive and checksum readers still call minizip and zlib themselves.
ZIP_FILES = ("dll_Engine/foundation/ZipArchive.cpp", "dll_Engine/foundation/ZipArchiver.cpp",
             "dll_Engine/foundation/ZipFile.cpp", "dll_Engine/foundation/FileChecksum.cpp")


# The rooms whose values reach the per-tick checksum: the C library's last
# bits differ between versions and compilers, so they call MMath's functions.
# Drawing the collision volumes is no part of it; neither are the game's
# effects, which only draw.
SIM_ROOMS = ("dll_Engine/world/", "dll_Engine/script/", "dll_Engine/foundation/math/",
             "dll_Engine/foundation/collision/", "dll_Game/core/", "dll_Game/session/",
             "dll_Game/entities/", "dll_Game/scriptlib/", "dll_Game/shipai/", "dll_Game/strategist/")
# The functions themselves call their own overloads unqualified.
SIM_EXEMPT = ("dll_Engine/foundation/collision/VolumeDraw.cpp", "dll_Engine/foundation/math/Transcendental.cpp")
MATH_NAMES = ("sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|sincos|exp|exp2|expm1|"
              "log|log2|log10|log1p|logb|pow|cbrt|hypot|erf|erfc|tgamma|lgamma")
# std::sin(, ::sinf(, __builtin_cos(, sin(x (a call with an argument that is no text; not
# a member's .log( or a class's Strategist::log().
LIBM_CALL = re.compile(r'(?:\bstd::|(?<![\w.>:])::|(?<![\w.>:]))(?:__builtin_)?(?:%s)[fl]?\s*\(\s*[^)\s"]' %
                       MATH_NAMES)


# A declaration of a function of that name ("void log(const char* format").
DECLARED = re.compile(r'\b(?:void|bool|int|float|double|long|auto|[A-Z]\w*\*?)\s+$')


def libm_call(line):
    code = line.split("//", 1)[0]
    if code.lstrip().startswith("*"):
        return None  # inside a block comment
    for m in LIBM_CALL.finditer(code):
        if not DECLARED.search(code[:m.start()]):
            return m
    return None


def room_of_include(inc):
    """The room an include path (from an include root) names, or None."""
    top = inc.split("/")[0]
    if "dll_Game/" + top in RANK:
        return "dll_Game/" + top
    if top not in RANK:
        return None
    return top


def room_of_file(path):
    """The room of a file under the repository root, or None."""
    if path.startswith("dll_Engine/"):
        return room_of_include(path[len("dll_Engine/"):])
    if path.startswith("dll_Game/"):
        rest = path[len("dll_Game/"):]
        return "dll_Game/" + rest.split("/")[0] if "/" in rest else "dll_Game"
    if path.startswith("app_Vextral/"):
        return "app_Vextral"
    return None


def is_test(path):
    return "/tests/" in path or path.startswith("testsupport/") or path.startswith("fuzz/") \
        or path.startswith("bench/")


def check_engine_include(path, inc):
    """An error text for a quoted include of file path, or None."""
    if "/" not in inc:
        return None  # a file beside it
    here = room_of_file(path)
    there = room_of_include(inc)
    if here is not None and here not in RANK:
        return "%s/ is in no room of dll_Game/LAYERS.md" % here
    if here is None or there is None:
        return None  # plug-ins, generated files
    if RANK[there] <= RANK[here]:
        return None
    if (path, inc) in KNOWN_UPWARD:
        return None
    if there.startswith("dll_Game/") and not here.startswith("dll_Game"):
        return "%s/ reaches up into the game module (%s/)" % (here, inc.split("/")[0])
    return "%s/ reaches up into %s/" % (here, there)


def check_system_include(path, inc):
    if not OS_HEADER.match(inc):
        return None
    if path.startswith(OS_ROOMS):
        return None
    if GL_HEADER.match(inc) and path.startswith(GL_ROOMS):
        return None
    if ZIP_HEADER.match(inc) and path in ZIP_FILES:
        return None
    return "a system or library header outside platform/, drivers/, plugins/ and app_Vextral/"


errors = []
game = os.path.join(root, "dll_Game")
if os.path.isdir(game):
    for folder in sorted(os.listdir(game)):
        if os.path.isdir(os.path.join(game, folder)) and "dll_Game/" + folder not in RANK:
            errors.append("dll_Game/%s/: a folder of the game module in no room of dll_Game/LAYERS.md" % folder)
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
            sim = path.startswith(SIM_ROOMS) and path not in SIM_EXEMPT and not test
            with open(full, encoding="utf-8", errors="replace") as src:
                for n, line in enumerate(src, 1):
                    if sim and libm_call(line):
                        errors.append("%s:%d: %s: a C-library transcendental function in a simulation "
                                      "room; call MMath's (foundation/math/Transcendental.h)" % (
                                          path, n, line.strip()))
                        continue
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
    print("check-layers: %d include(s) or call(s) against the layer order (see dll_Engine/LAYERS.md, dll_Game/LAYERS.md)" %
          len(errors))
    sys.exit(1)
print("check-layers: every include follows the layer order")
EOF
