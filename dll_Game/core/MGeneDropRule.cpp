/*
 * Files drop rules by gene and lets the matching rule decide whether a gene drops.
 */
#include "core/MGeneDropRule.h"

namespace MGame {

void MGeneDropRule::AddRule(Gene* gene, int chance, int targetChance, int count) {
    if (!gene)
        return;
    auto old = rules.find(static_cast<const Gene*>(gene));
    // A set's insert keeps an equal element it already holds, so the old rule has to go first.
    if (old != rules.end())
        rules.erase(old);
    rules.insert(MCore::MSmartPtr<MGeneRule>(new MGeneRule(gene, chance, targetChance, count)));
}

void MGeneDropRule::Clear() {
    rules.clear();
}

bool MGeneDropRule::DropGene(Gene* gene) {
    if (!gene)
        return true;
    auto found = rules.find(static_cast<const Gene*>(gene));
    return found == rules.end() ? true : (*found)->DropGene();
}

} // namespace MGame
