#pragma once

#include "foundation/MSmartPtr.h"
#include "core/MGeneRule.h"
#include "core/Gene.h"

#include <set>

namespace MGame {

// The match's gene drop rules: at most one counted rule per gene, ordered by
// Gene::operator<. Genes without a rule always drop.
class MGeneDropRule {
public:
    MGeneDropRule() = default;
    ~MGeneDropRule() = default;
    MGeneDropRule(const MGeneDropRule&) = default;
    MGeneDropRule& operator=(const MGeneDropRule&) = default;

    // A null gene adds nothing; a rule for an equal gene is replaced.
    void AddRule(Gene* gene, int chance, int targetChance, int count);
    void Clear();
    bool DropGene(Gene* gene);
    int getNumRules() const { return int(rules.size()); }

private:
    // Rules by their genes; a look-up by a gene alone takes no count of it,
    // so a caller's gene that nobody holds is never freed by a query.
    struct ByGene {
        using is_transparent = void;
        bool operator()(const MCore::MSmartPtr<MGeneRule>& a, const MCore::MSmartPtr<MGeneRule>& b) const {
            return *a < *b;
        }
        bool operator()(const MCore::MSmartPtr<MGeneRule>& a, const Gene* b) const {
            return a->gene && *a->gene < *b;
        }
        bool operator()(const Gene* a, const MCore::MSmartPtr<MGeneRule>& b) const {
            return !b->gene || *a < *b->gene;
        }
    };

    std::set<MCore::MSmartPtr<MGeneRule>, ByGene> rules;
};

} // namespace MGame
