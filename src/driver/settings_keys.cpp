#include "driver/settings_keys.h"

#include "driver/orv_processor.h"
#include "core/random_generator.h"
#include "core/model_parameters.h"
#include "core/value_parsers.h"

#include <iostream>
#include <string_view>
#include <unordered_map>

namespace {

using Setter = void (*)(OrvProcessor3D&, const std::string&);

struct KeyEntry {
    std::initializer_list<std::string_view> keys;
    Setter set;
};

void warnFixedMinimum(OrvProcessor3D&, const std::string& value) {
    double declared = readDouble(value);
    if (declared != kMinPopulationSize)
        std::cerr << "Warning! The minimum population size is fixed at " << kMinPopulationSize
                  << "; the declared " << declared << " is not used." << std::endl;
}

// Every scalar key with its synonyms; one row per parameter.
const KeyEntry keyTable[] = {
    {{"MUT_DENSITY", "MUTATION_DENSITY"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mutationDensity = readDouble(v); }},
    {{"PENALTY_K"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.k = readFloat(v); }},
    {{"PENALTY_N"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.n = readFloat(v); }},
    {{"PENALTY_MAX_LEVEL"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.maxLevel = readFloat(v); }},
    {{"PENALTY_MAX_GENES"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.penalty.maxGenes = readInt(v); }},
    {{"LIEBIG_K"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.liebig.k = readDouble(v); }},
    {{"LIEBIG_C"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.liebig.c = readDouble(v); }},
    {{"SEMI_INHIBITORY_STRATEGY_ACTIVATORS_NUM", "SIS_ACT"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.semiInhibitory.activators = readInt(v); }},
    {{"SEMI_INHIBITORY_STRATEGY_INHIBITORS_NUM", "SIS_INH"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.semiInhibitory.inhibitors = readInt(v); }},
    {{"BETA_MEAN_NS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ns.mean = readFloat(v); }},
    {{"BETA_DISP_NS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ns.dispersion = readFloat(v); }},
    {{"BETA_MEAN_SS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ss.mean = readFloat(v); }},
    {{"BETA_DISP_SS"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.ss.dispersion = readFloat(v); }},
    {{"BETA_MEAN_SP"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.sp.mean = readFloat(v); }},
    {{"BETA_DISP_SP"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.beta.sp.dispersion = readFloat(v); }},
    {{"MERVA_TOLKASH_C1"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c1 = readDouble(v); }},
    {{"MERVA_TOLKASH_C2"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c2 = readDouble(v); }},
    {{"MERVA_TOLKASH_C3"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c3 = readDouble(v); }},
    {{"MERVA_TOLKASH_C4"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c4 = readDouble(v); }},
    {{"MERVA_TOLKASH_C5"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.c5 = readDouble(v); }},
    {{"MERVA_TOLKASH_X0"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.x0 = readDouble(v); }},
    {{"MERVA_TOLKASH_SIGMA_X"}, [](OrvProcessor3D& p, const std::string& v) { p.parameters.mervaTolkash.sigmaX = readDouble(v); }},
    {{"MIN_P_SIZE", "MIN_POP_SIZE", "MIN_POPULATION_SIZE"}, warnFixedMinimum},
    {{"DIFFUSION_RATE", "DIFR"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.diffusionRate = readDouble(v); }},
    {{"ANTIVISCOSITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.antiviscosity = readCount(v); }},
    {{"MUT_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.mutationProbability = readFloat(v); }},
    {{"HOR_PROBABILITY", "HGT_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtProbability = readFloat(v); }},
    {{"HOR_NS_PROBABILITY", "HGT_NS_PROBABILITY", "HGT_NS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtNsProbability = readFloat(v); }},
    {{"HOR_SS_PROBABILITY", "HGT_SS_PROBABILITY", "HGT_SS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtSsProbability = readFloat(v); }},
    {{"HOR_SP_PROBABILITY", "HGT_SP_PROBABILITY", "HGT_SP_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.hgtSpProbability = readFloat(v); }},
    {{"GENE_LOSS_PROBABILITY"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.geneLossProbability = readFloat(v); }},
    {{"GENE_LOSS_NS_PROBABILITY", "GL_NS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glNsProbability = readFloat(v); }},
    {{"GENE_LOSS_SS_PROBABILITY", "GL_SS_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glSsProbability = readFloat(v); }},
    {{"GENE_LOSS_SP_PROBABILITY", "GL_SP_PROB"}, [](OrvProcessor3D& p, const std::string& v) { p.runParameters.glSpProbability = readFloat(v); }},
    {{"RANDOM_SEED"}, [](OrvProcessor3D& p, const std::string& v) {
         // The command line's seed wins over the script's.
         const uint64_t seed = readCount(v);
         p.seedFromClock = false;
         RandomGenerator::useScriptSeed(p.options.seed.value_or(seed));
     }},
};

const std::unordered_map<std::string_view, Setter>& settersByKey() {
    static const std::unordered_map<std::string_view, Setter> setters = [] {
        std::unordered_map<std::string_view, Setter> byKey;
        for (const KeyEntry& entry : keyTable)
            for (std::string_view key : entry.keys) byKey.emplace(key, entry.set);
        return byKey;
    }();
    return setters;
}

} // namespace

bool isSettingKey(std::string_view key) { return settersByKey().count(key) > 0; }

bool applySettingKey(const Instruction& instruction, OrvProcessor3D& processor) {
    const auto& setters = settersByKey();
    auto found = setters.find(instruction.key);
    if (found == setters.end()) return false;
    found->second(processor, requireValue(instruction));
    return true;
}
