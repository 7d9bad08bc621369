/*
 * Lets plug-in code read model parameters by text key, as plain doubles. A single pointer holds
 * the published parameter set, and a table pairs each accepted key with a small function that
 * picks one field out of such a set. The exported lookup walks the table and applies the matching
 * function to whatever is published at that moment, so it sees the current values and not a
 * snapshot. Publishing has to come first: while nothing is published, a lookup gives NaN.
 */
#include "strategies/plugin_parameters.h"

#include <cmath>
#include <string_view>

#include "microcosm/parameters.h"

namespace {

// The parameters of the running model, as the program published them. The
// only process-wide state here, and it exists for the plug-in boundary alone:
// a plug-in's function cannot be handed a reference, so it asks for one.
const ModelParameters* published = nullptr;

using Reader = double (*)(const ModelParameters&);

// Synonyms are separate rows, so both rows of a pair must read the same field.
struct KeyReader {
    std::string_view key;
    // A plain function pointer; the lambdas below convert to it only as long as they capture
    // nothing.
    Reader read;
};

// Declaration keys and their synonyms, as the declaration block accepts them.
const KeyReader readers[] = {
    {"POP_MODEL_TYPE", [](const ModelParameters& p) { return double(p.modelType); }},
    {"MUT_DENSITY", [](const ModelParameters& p) { return p.mutationDensity; }},
    {"MUTATION_DENSITY", [](const ModelParameters& p) { return p.mutationDensity; }},
    {"PENALTY_K", [](const ModelParameters& p) { return double(p.penalty.k); }},
    {"PENALTY_N", [](const ModelParameters& p) { return double(p.penalty.n); }},
    {"PENALTY_MAX_LEVEL", [](const ModelParameters& p) { return double(p.penalty.maxLevel); }},
    {"PENALTY_MAX_GENES", [](const ModelParameters& p) { return double(p.penalty.maxGenes); }},
    {"LIEBIG_K", [](const ModelParameters& p) { return p.liebig.k; }},
    {"LIEBIG_C", [](const ModelParameters& p) { return p.liebig.c; }},
    {"SEMI_INHIBITORY_STRATEGY_ACTIVATORS_NUM", [](const ModelParameters& p) { return double(p.semiInhibitory.activators); }},
    {"SIS_ACT", [](const ModelParameters& p) { return double(p.semiInhibitory.activators); }},
    {"SEMI_INHIBITORY_STRATEGY_INHIBITORS_NUM", [](const ModelParameters& p) { return double(p.semiInhibitory.inhibitors); }},
    {"SIS_INH", [](const ModelParameters& p) { return double(p.semiInhibitory.inhibitors); }},
    {"BETA_MEAN_NS", [](const ModelParameters& p) { return double(p.beta.ns.mean); }},
    {"BETA_DISP_NS", [](const ModelParameters& p) { return double(p.beta.ns.dispersion); }},
    {"BETA_MEAN_SS", [](const ModelParameters& p) { return double(p.beta.ss.mean); }},
    {"BETA_DISP_SS", [](const ModelParameters& p) { return double(p.beta.ss.dispersion); }},
    {"BETA_MEAN_SP", [](const ModelParameters& p) { return double(p.beta.sp.mean); }},
    {"BETA_DISP_SP", [](const ModelParameters& p) { return double(p.beta.sp.dispersion); }},
    {"MERVA_TOLKASH_C1", [](const ModelParameters& p) { return p.mervaTolkash.c1; }},
    {"MERVA_TOLKASH_C2", [](const ModelParameters& p) { return p.mervaTolkash.c2; }},
    {"MERVA_TOLKASH_C3", [](const ModelParameters& p) { return p.mervaTolkash.c3; }},
    {"MERVA_TOLKASH_C4", [](const ModelParameters& p) { return p.mervaTolkash.c4; }},
    {"MERVA_TOLKASH_C5", [](const ModelParameters& p) { return p.mervaTolkash.c5; }},
    {"MERVA_TOLKASH_X0", [](const ModelParameters& p) { return p.mervaTolkash.x0; }},
    {"MERVA_TOLKASH_SIGMA_X", [](const ModelParameters& p) { return p.mervaTolkash.sigmaX; }},
};

} // namespace

// Only the address is kept: a later call replaces the earlier set, and null makes lookups give NaN
// again.
void publishParametersToPlugins(const ModelParameters* parameters) { published = parameters; }

// C linkage keeps the symbol name unmangled, so a library can refer to it by this name.
extern "C" double microcosmParameter(const char* key) {
    // A null key has to be caught before the string_view is built, because that constructor
    // measures the string.
    if (published == nullptr || key == nullptr) return std::nan("");
    const std::string_view wanted(key);
    for (const KeyReader& reader : readers) {
        // The match is exact: "SIS_ACT" gives the number of activators, while "sis_act" matches no
        // row.
        if (reader.key == wanted) return reader.read(*published);
    }
    // NaN, unlike 0, cannot be mistaken for an ordinary setting; callers need isnan(), since NaN
    // compares unequal even to itself.
    return std::nan("");
}
