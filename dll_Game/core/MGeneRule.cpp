/*
 * Decides by a roll whether one gene drops, and shifts the chance as a limited count is used up.
 */
#include "core/MGeneRule.h"

#include "foundation/Random.h"
#include "framework/Framework.h"

namespace MGame {

MGeneRule::MGeneRule() : chance(0), targetChance(0), count(0) {}

MGeneRule::MGeneRule(Gene* gene_, int32_t chance_, int32_t targetChance_, int32_t count_)
    : gene(gene_), chance(chance_), targetChance(targetChance_), count(count_) {}

bool MGeneRule::operator<(const MGeneRule& other) const {
    // Rules without a gene sort last and equal to each other.
    if (!gene)
        return false;
    if (!other.gene)
        return true;
    return *gene < *other.gene;
}

bool MGeneRule::DropGene() {
    if (count == 0)
        return false;
    Random* random = Framework::framework ? Framework::framework->random : nullptr;
    if (!random)
        return false;
    int32_t roll = random->genLong(100) + 1;
    if (roll > chance)
        return false;
    // A negative count never runs out and leaves the chance as it is.
    if (count < 0)
        return true;
    --count;
    // 64 bits: a crafted pair of chances must not overflow the step.
    chance = count > 0 ? int32_t(int64_t(chance) - (int64_t(chance) - targetChance) / count) : 0;
    return true;
}

} // namespace MGame
