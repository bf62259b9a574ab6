#!/usr/bin/env bash
# The layer check on small trees of one file each: every case says whether
# the check must pass, and a failure must name the file and the include (or
# the planted call of the C library's mathematics).
set -euo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# expect  file (under the tree)  include line
while IFS='|' read -r expect file line; do
  [ -n "$expect" ] || continue
  tree="$work/t"
  rm -rf "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$line" >"$tree/$file"
  if out="$(bash "$check" "$tree" 2>&1)"; then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "FAILED: $file with '$line': expected $expect, got $got"
    echo "$out"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -qF "$file:1: $line" <<<"$out"; then
    echo "FAILED: the report does not name $file and '$line':"
    echo "$out"
    failures=$((failures + 1))
  fi
done <<'CASES'
fail|dll_Engine/platform/Time.cpp|#include "foundation/Log.h"
fail|dll_Engine/platform/Time.cpp|#include "drivers/ISystem.h"
fail|dll_Engine/foundation/Log.cpp|#include "framework/Framework.h"
fail|dll_Engine/foundation/collision/MBox.cpp|#include "drivers/ISystem.h"
fail|dll_Engine/foundation/TextBuffer.cpp|#include "graphics/Font.h"
fail|dll_Engine/drivers/SdlSystem.cpp|#include "framework/Framework.h"
fail|dll_Engine/drivers/SdlSystem.cpp|#include "gui/MCursor.h"
fail|dll_Engine/sound/SoundManager.cpp|#include "flow/GameFlow.h"
fail|dll_Engine/sound/SoundManager.cpp|#include "world/World.h"
fail|dll_Engine/video/Capturer.cpp|#include "net/Session.h"
fail|dll_Engine/framework/ObjectFactory.cpp|#include "lua/LuaScript.h"
fail|dll_Engine/framework/ObjectFactory.cpp|#include "world/World.h"
fail|dll_Engine/framework/Framework.cpp|#include "world/World.h"
fail|dll_Engine/world/World.cpp|#include "core/Ship.h"
fail|dll_Engine/framework/Framework.cpp|#include "world/Messenger.h"
fail|dll_Engine/framework/Framework.cpp|#include "graphics/FontManager.h"
fail|dll_Engine/world/Messenger.cpp|#include "flow/GameFlow.h"
fail|dll_Engine/script/Sequence.cpp|#include "flow/EngineState.h"
fail|dll_Engine/graphics/GraphicsObject.cpp|#include "world/Entity.h"
fail|dll_Engine/graphics/particles/CarriedParams.cpp|#include "world/World.h"
fail|dll_Engine/graphics/Image.cpp|#include "video/Capturer.h"
fail|dll_Engine/video/Capturer.cpp|#include "world/World.h"
fail|dll_Engine/world/World.cpp|#include "view/Scene3DSpace.h"
fail|dll_Engine/world/Entity.cpp|#include "script/Type.h"
fail|dll_Engine/world/Messenger.cpp|#include "net/Session.h"
fail|dll_Engine/script/Func.cpp|#include "view/Camera.h"
fail|dll_Engine/view/Camera.cpp|#include "gui/MCursor.h"
fail|dll_Engine/gui/MCursor.cpp|#include "net/Session.h"
fail|dll_Engine/net/Session.cpp|#include "flow/GameFlow.h"
fail|dll_Engine/flow/GameFlow.cpp|#include "session/GameSession.h"
fail|dll_Game/core/Ship.cpp|#include <unistd.h>
fail|dll_Engine/world/World.cpp|#include "core/GameState.h"
fail|dll_Engine/view/Camera.cpp|#include "effects/ParticleBurst.h"
fail|dll_Game/core/GameState.cpp|#include "interface/MGuiInfoCollector.h"
fail|dll_Game/core/GameState.cpp|#include "strategist/Strategist.h"
fail|dll_Game/core/GameStateSetup.cpp|#include "session/Game.h"
fail|dll_Game/core/Ship.cpp|#include "shipai/ShipScript.h"
fail|dll_Game/core/ShipLooksUpdate.cpp|#include "effects/ParticleBurst.h"
fail|dll_Game/core/Attribute.cpp|#include "entities/WeaponEntity.h"
fail|dll_Game/core/ExactState.cpp|#include "interface/MGuiInfoCollector.h"
fail|dll_Game/effects/SignalLights.cpp|#include "entities/Projectile.h"
fail|dll_Game/entities/Projectile.cpp|#include "shipai/ShipScript.h"
fail|dll_Game/shipai/ShipScriptLaunch.cpp|#include "strategist/Strategist.h"
fail|dll_Game/shipai/GroupFormation.cpp|#include "interface/MGuiInfoCollector.h"
fail|dll_Game/strategist/Squad.cpp|#include "scriptlib/GameClasses.h"
fail|dll_Game/scriptlib/MatchStateFunctions.cpp|#include "session/Game.h"
fail|dll_Game/interface/BattleView.cpp|#include "session/Game.h"
fail|dll_Game/lobby/Lobby.cpp|#include "core/GameState.h"
fail|dll_Engine/foundation/Random.cpp|#include <SDL2/SDL.h>
fail|dll_Engine/flow/GameFlow.cpp|#include <unistd.h>
fail|dll_Engine/script/Func.cpp|#include <lua5.1/lua.h>
fail|dll_Engine/net/Session.cpp|#include <sys/socket.h>
fail|dll_Engine/foundation/Log.cpp|#include <minizip/unzip.h>
fail|dll_Engine/world/World.cpp|#include <GL/gl.h>
pass|dll_Engine/foundation/Log.cpp|#include "platform/FileSystem.h"
pass|dll_Engine/drivers/SdlSystem.cpp|#include "foundation/Timer.h"
pass|dll_Engine/drivers/SdlSystem.cpp|#include <SDL2/SDL.h>
pass|dll_Engine/platform/lua40.h|#include <lua5.1/lua.h>
pass|dll_Engine/sound/SoundManager.cpp|#include "framework/Framework.h"
pass|dll_Engine/video/Capturer.cpp|#include "graphics/IRenderer.h"
pass|dll_Engine/flow/GameFlow.cpp|#include "sound/SoundManager.h"
pass|dll_Engine/flow/GameFlow.cpp|#include "net/Session.h"
pass|dll_Engine/gui/MCursor.cpp|#include "graphics/Font.h"
pass|dll_Engine/graphics/Scene.cpp|#include <GL/gl.h>
pass|dll_Engine/foundation/ZipFile.cpp|#include <minizip/unzip.h>
pass|dll_Engine/foundation/tests/log_test.cpp|#include "framework/Framework.h"
pass|plugins/renderer_gl/GLRenderer.cpp|#include <SDL.h>
pass|dll_Engine/foundation/Log.cpp|#include <cstdio>
pass|dll_Engine/view/Camera.cpp|#include "world/World.h"
pass|dll_Engine/world/Entity.cpp|#include "graphics/body/Body.h"
pass|dll_Engine/script/Sequence.cpp|#include "world/World.h"
pass|dll_Engine/gui/MCursor.cpp|#include "view/Camera.h"
pass|dll_Engine/gui/MCursor.cpp|#include "video/IAVIPlayer.h"
pass|dll_Engine/net/Session.cpp|#include "gui/MGUIInterface.h"
pass|dll_Engine/flow/GameFlow.cpp|#include "view/Scene3DSpace.h"
pass|dll_Game/core/Ship.cpp|#include "flow/GameFlow.h"
pass|dll_Game/session/Game.cpp|#include "interface/MGuiInfoCollector.h"
pass|dll_Game/interface/BattleView.cpp|#include "core/Ship.h"
pass|dll_Game/entities/Modifier.cpp|#include "effects/ParticleBurst.h"
pass|dll_Game/strategist/Squad.cpp|#include "shipai/ShipScript.h"
pass|dll_Game/scriptlib/GameClasses.cpp|#include "strategist/Strategist.h"
pass|dll_Game/core/tests/dna_test.cpp|#include "session/Game.h"
pass|dll_Game/interface/tests/minimap_test.cpp|#include "session/Game.h"
pass|dll_Game/interface/Hud.cpp|#include <GL/gl.h>
pass|app_Vextral/main.cpp|#include <dlfcn.h>
pass|app_Vextral/main.cpp|#include "platform/Library.h"
fail|dll_Game/shipai/ShipSteering.cpp|const float a = std::acos(dot);
fail|dll_Engine/world/Entity.cpp|r = ::sinf(angle) * s;
fail|dll_Engine/foundation/math/MQuat.cpp|return atan2(y, x);
fail|dll_Engine/foundation/collision/MOcTree.cpp|const double e = std::exp(-k);
fail|dll_Game/strategist/GoalSupport.cpp|const float p = std::pow(a, b) + cosf(c);
fail|dll_Engine/script/funcs/Maths.cpp|lua_pushnumber(L, std::log10(x));
fail|dll_Game/core/GameState.cpp|sincos(a, &s, &c);
fail|dll_Game/core/Weapon.cpp|const float c = __builtin_cosf(a);
pass|dll_Game/shipai/ShipSteering.cpp|const float a = MMath::acos(dot);
pass|dll_Engine/view/FreeCamera.cpp|const float a = std::sin(yaw);
fail|dll_Game/shipai/GroupFormation.cpp|float angle = std::acos(c);
pass|dll_Engine/foundation/collision/VolumeDraw.cpp|glVertex3d(std::cos(lat) * std::cos(lon), std::sin(lat), 0);
pass|dll_Game/core/tests/ship_test.cpp|EXPECT_NEAR(std::sin(a), s, 1e-6);
pass|dll_Game/session/Game.cpp|log()->append("Game::init\n");
pass|dll_Game/scriptlib/MatchStateFunctions.cpp|log("autosave refused\n", name);
pass|dll_Engine/foundation/math/Quaternion.cpp|product(inv, next).log(ln);
pass|dll_Game/scriptlib/GameClasses.cpp|void log(const char* format, const char* name) {
pass|dll_Game/shipai/ShipSteering.cpp|// The tangent points on the unit circle, at acos(1/d) either side.
pass|dll_Game/core/Ship.cpp|const float s = std::sqrt(d2) + std::fabs(x);
CASES

if [ "$failures" -ne 0 ]; then
  echo "check-layers_test: $failures case(s) wrong"
  exit 1
fi
echo "check-layers_test: the layer check holds"
