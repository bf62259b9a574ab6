// The game's script value types: registered by name on the bases the
// engine's type table expects, so that the type start-up finds all of them.
#include "SimFramework.h"

#include "framework/ObjectFactory.h"
#include "script/Type.h"
#include "script/values/TEntity.h"
#include "script/values/TEnum.h"
#include "script/values/TInt.h"
#include "script/values/TReference.h"
#include "script/values/TResource.h"
#include "scriptlib/GameClasses.h"
#include "scriptlib/types/TShipAttribute.h"
#include "scriptlib/types/TWeapon.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

template <class Base> bool createsA(const char* name) {
    std::unique_ptr<Type> t(static_cast<Type*>(ObjectFactory::instance()->create(name, nullptr)));
    return dynamic_cast<Base*>(t.get()) != nullptr;
}

TEST(GameClasses, TheTypeStartUpFindsEveryGameType) {
    SimFramework sim;
    registerGameClasses();
    ASSERT_TRUE(Type::init());
    for (int id = Type::FIRST_GAME_TYPE; id < Type::COUNT; ++id)
        EXPECT_NE(Type::getType(id), nullptr) << id;
    EXPECT_TRUE(createsA<TEntity>("TShip"));
    EXPECT_TRUE(createsA<TInt>("TObjective"));
    EXPECT_TRUE(createsA<TReference>("TParty"));
    EXPECT_TRUE(createsA<TShipAttribute>("TAbility"));
    EXPECT_TRUE(createsA<TWeapon>("TWeaponTargetless"));
    EXPECT_TRUE(createsA<TResource>("TPartyColor"));
    EXPECT_TRUE(createsA<TEnum>("TPolicy"));
    EXPECT_TRUE(createsA<TEnum>("TUseResourcesOutsideAreasStyle"));
    // Removing the other classes keeps the script types.
    unregisterGameClasses();
    EXPECT_TRUE(createsA<TEntity>("TCharacter"));
    Type::shutdown();
}

} // namespace
