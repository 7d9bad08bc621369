/*
 * Turns the text of a single-value declaration into a typed, checked field of the processor. Each
 * row of keyTable ties the spellings of one key to a function that reads the text, checks it and
 * assigns it. applySettingKey finds the row through an index built once from the table, then hands
 * over the processor and the text. isSettingKey asks the same index, so the two cannot disagree
 * about which keys exist. A new parameter therefore needs one new row and no change to the lookup.
 */
#include "driver/settings_keys.h"

#include "driver/orv_processor.h"
#include "core/model_parameters.h"
#include "core/script_stop.h"
#include "core/value_parsers.h"

#include <boost/algorithm/string/trim.hpp>

#include <iostream>
#include <string_view>
#include <unordered_map>

namespace {

using Setter = void (*)(OrvProcessor3D&, const std::string&);

// The table is an array of aggregates, and the lists in its rows live as long as the array does.
// An initializer_list does not own its elements, so a KeyEntry built inside a function and
// returned from it would be left with a dangling key list.
struct KeyEntry {
    // The spellings are views of string literals, which last for the whole program. A view of a
    // temporary std::string here would dangle in the index as well.
    std::initializer_list<std::string_view> keys;
    // A plain function pointer, so a lambda in the table must capture nothing; what it needs
    // reaches it through the processor argument.
    Setter set;
};

// The numbers of the settings: every one finite; probabilities from 0 to 1;
// the transfer probability and the diffusion rate 0 or more (a transfer
// probability above 1 transfers at every draw).
double finiteValue(double value, const char* key) { return requireFinite(value, key); }
// The key passed on is the one written in the table row, not the spelling the script used: a value
// given as HOR_NS_PROBABILITY is checked under the name HGT_NS_PROBABILITY.
double probabilityValue(double value, const char* key) { return requireProbability(value, key); }
// Unlike probabilityValue this sets no upper limit of 1, so a row that changes from one to the
// other also changes which scripts are accepted.
double amountValue(double value, const char* key) { return requireAmount(value, key); }

// A count of sub-steps written with a minus would wrap round to an endless
// number of them.
uint64_t subStepCount(const std::string& value) {
    // The text is searched before conversion because an unsigned result no longer shows the sign:
    // -1 as a uint64_t is 18446744073709551615. A minus anywhere counts, so "5-3" stops here as
    // well as "-3".
    if (value.find('-') != std::string::npos)
        throw ScriptStop("ANTIVISCOSITY is " + boost::algorithm::trim_copy(value) + "; the number of sub-steps cannot be negative");
    // Zero carries no minus, so it passes the test above and goes to readCount like any other
    // count.
    return readCount(value);
}

// Has the signature of a setter but leaves the processor unnamed, since there is nothing to store.
// The key still counts as known, so applySettingKey returns true and the script goes on after the
// warning.
void warnFixedMinimum(OrvProcessor3D&, const std::string& value) {
    // The value is read although it is not kept, because the warning is only due when it differs
    // from the fixed one.
    double declared = readDouble(value);
    if (declared != kMinPopulationSize)
        std::cerr << "Warning! The minimum population size is fixed at " << kMinPopulationSize
                  << "; the declared " << declared << " is not used." << std::endl;
}

// Every scalar key with its synonyms; one row per parameter.
const KeyEntry keyTable[] = {
    {{"MUT_DENSITY", "MUTATION_DENSITY"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mutationDensity = finiteValue(readDouble(v), "MUT_DENSITY"); }},
    {{"PENALTY_K"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.k = static_cast<float>(finiteValue(readFloat(v), "PENALTY_K")); }},
    {{"PENALTY_N"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.n = static_cast<float>(finiteValue(readFloat(v), "PENALTY_N")); }},
    {{"PENALTY_MAX_LEVEL"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.maxLevel = static_cast<float>(finiteValue(readFloat(v), "PENALTY_MAX_LEVEL")); }},
    {{"PENALTY_MAX_GENES"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.maxGenes = readInt(v); }},
    {{"LIEBIG_K"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.liebig.k = finiteValue(readDouble(v), "LIEBIG_K"); }},
    {{"LIEBIG_C"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.liebig.c = finiteValue(readDouble(v), "LIEBIG_C"); }},
    {{"SEMI_INHIBITORY_STRATEGY_ACTIVATORS_NUM", "SIS_ACT"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.semiInhibitory.activators = readInt(v); }},
    {{"SEMI_INHIBITORY_STRATEGY_INHIBITORS_NUM", "SIS_INH"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.semiInhibitory.inhibitors = readInt(v); }},
    {{"BETA_MEAN_NS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ns.mean = static_cast<float>(finiteValue(readFloat(v), "BETA_MEAN_NS")); }},
    {{"BETA_DISP_NS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ns.dispersion = static_cast<float>(finiteValue(readFloat(v), "BETA_DISP_NS")); }},
    {{"BETA_MEAN_SS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ss.mean = static_cast<float>(finiteValue(readFloat(v), "BETA_MEAN_SS")); }},
    {{"BETA_DISP_SS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ss.dispersion = static_cast<float>(finiteValue(readFloat(v), "BETA_DISP_SS")); }},
    {{"BETA_MEAN_SP"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.sp.mean = static_cast<float>(finiteValue(readFloat(v), "BETA_MEAN_SP")); }},
    {{"BETA_DISP_SP"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.sp.dispersion = static_cast<float>(finiteValue(readFloat(v), "BETA_DISP_SP")); }},
    {{"MERVA_TOLKASH_C1"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c1 = finiteValue(readDouble(v), "MERVA_TOLKASH_C1"); }},
    {{"MERVA_TOLKASH_C2"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c2 = finiteValue(readDouble(v), "MERVA_TOLKASH_C2"); }},
    {{"MERVA_TOLKASH_C3"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c3 = finiteValue(readDouble(v), "MERVA_TOLKASH_C3"); }},
    {{"MERVA_TOLKASH_C4"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c4 = finiteValue(readDouble(v), "MERVA_TOLKASH_C4"); }},
    {{"MERVA_TOLKASH_C5"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c5 = finiteValue(readDouble(v), "MERVA_TOLKASH_C5"); }},
    {{"MERVA_TOLKASH_X0"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.x0 = finiteValue(readDouble(v), "MERVA_TOLKASH_X0"); }},
    {{"MERVA_TOLKASH_SIGMA_X"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.sigmaX = finiteValue(readDouble(v), "MERVA_TOLKASH_SIGMA_X"); }},
    {{"MIN_P_SIZE", "MIN_POP_SIZE", "MIN_POPULATION_SIZE"}, warnFixedMinimum},
    {{"DIFFUSION_RATE", "DIFR"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.diffusionRate = amountValue(readDouble(v), "DIFFUSION_RATE"); }},
    {{"ANTIVISCOSITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.antiviscosity = subStepCount(v); }},
    {{"MUT_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.mutationProbability = static_cast<float>(probabilityValue(readFloat(v), "MUT_PROBABILITY")); }},
    {{"HOR_PROBABILITY", "HGT_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtProbability = static_cast<float>(amountValue(readFloat(v), "HGT_PROBABILITY")); }},
    {{"HOR_NS_PROBABILITY", "HGT_NS_PROBABILITY", "HGT_NS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtNsProbability = static_cast<float>(probabilityValue(readFloat(v), "HGT_NS_PROBABILITY")); }},
    {{"HOR_SS_PROBABILITY", "HGT_SS_PROBABILITY", "HGT_SS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtSsProbability = static_cast<float>(probabilityValue(readFloat(v), "HGT_SS_PROBABILITY")); }},
    {{"HOR_SP_PROBABILITY", "HGT_SP_PROBABILITY", "HGT_SP_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtSpProbability = static_cast<float>(probabilityValue(readFloat(v), "HGT_SP_PROBABILITY")); }},
    {{"GENE_LOSS_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.geneLossProbability = static_cast<float>(probabilityValue(readFloat(v), "GENE_LOSS_PROBABILITY")); }},
    {{"GENE_LOSS_NS_PROBABILITY", "GL_NS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glNsProbability = static_cast<float>(probabilityValue(readFloat(v), "GENE_LOSS_NS_PROBABILITY")); }},
    {{"GENE_LOSS_SS_PROBABILITY", "GL_SS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glSsProbability = static_cast<float>(probabilityValue(readFloat(v), "GENE_LOSS_SS_PROBABILITY")); }},
    {{"GENE_LOSS_SP_PROBABILITY", "GL_SP_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glSpProbability = static_cast<float>(probabilityValue(readFloat(v), "GENE_LOSS_SP_PROBABILITY")); }},
    {{"RANDOM_SEED"}, [](OrvProcessor3D& p, const std::string& v) {
         // The command line's seed wins over the script's.
         const uint64_t seed = readCount(v);
         // Cleared whichever of the two seeds is used below, because a declared RANDOM_SEED
         // already means the run does not take its seed from the clock.
         p.seedFromClock = false;
         // With 7 on the command line and RANDOM_SEED 42 in the script, 7 is set; without the
         // option, 42 is. The script's value has been read by then in both cases, so the option
         // does not skip the reading of it.
         p.setRunSeed(p.options.seed.value_or(seed));
     }},
};

// The index is built at the first call and shared by later ones; the language makes that
// initialisation happen once even if several threads arrive together.
const std::unordered_map<std::string_view, Setter>& settersByKey() {
    static const std::unordered_map<std::string_view, Setter> setters = [] {
        std::unordered_map<std::string_view, Setter> byKey;
        for (const KeyEntry& entry : keyTable)
            for (std::string_view key : entry.keys) byKey.emplace(key, entry.set);
        // emplace leaves a key that is already present alone, so if a spelling stood in two rows,
        // the earlier row would win without notice.
        return byKey;
    }();
    return setters;
}

} // namespace

// The comparison is exact and folds no case, so "sis_act" is not found although "SIS_ACT" is.
bool isSettingKey(std::string_view key) { return settersByKey().count(key) > 0; }

bool applySettingKey(const Instruction& instruction, OrvProcessor3D& processor) {
    const auto& setters = settersByKey();
    // Looks up without inserting; operator[] would add a null setter for each unknown key, and
    // could not be used on this const map anyway.
    auto found = setters.find(instruction.key);
    // An unknown key leaves before its value is asked for, so the caller can offer the instruction
    // to another handler with nothing changed.
    if (found == setters.end()) return false;
    // Nothing is caught here: a ScriptStop thrown by a setter, as for a negative ANTIVISCOSITY,
    // passes straight to the caller.
    found->second(processor, requireValue(instruction));
    return true;
}
