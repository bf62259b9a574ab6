#pragma once

#include "foundation/MRefCount.h"
#include "foundation/MSmartPtr.h"
#include "core/Gene.h"

#include <cstdint>

namespace MGame {

// The chance that one gene survives the destruction of its ship: a drop
// succeeds when a roll of 1 to 100 is at most the chance; every counted drop
// steps the chance toward the target, and after the last allowed drop the
// gene never drops again. A negative count allows drops without end.
class MGeneRule : public MCore::MRefCount {
public:
    MGeneRule(Gene* gene, int32_t chance, int32_t targetChance, int32_t count);
    ~MGeneRule() override = default;

    // By the genes' order; a rule without a gene sorts last.
    bool operator<(const MGeneRule& other) const;
    // Whether the gene drops now; draws from the framework's generator
    // unless the count is 0.
    bool DropGene();

    MCore::MSmartPtr<Gene> gene;
    int32_t chance;
    int32_t targetChance;
    int32_t count;

protected:
    MGeneRule();
};

} // namespace MGame
