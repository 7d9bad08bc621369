/*
 * Copies Settings values into members on construction and writes them back in restore, which the
 * destructor also calls. The object has to be created before a test changes a setting, since
 * whatever is current at that moment counts as the old state. Restoring leaves the stored values
 * alone, so a test may call it midway and still be covered at the end of the scope.
 */
#pragma once

#include "core/settings.h"

// Puts every process-wide setting back as it was when the snapshot was taken,
// whatever a test changed in between.
class SettingsSnapshot {
public:
    // The capturing happens here, through the default member initialisers further down.
    SettingsSnapshot() = default;
    // A copy would write the old values back a second time at its own end, undoing changes made in
    // the meantime.
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;
    ~SettingsSnapshot() { restore(); }

    // Each assignment pairs with a member initialised from the same setting; a setting added to
    // one list but not the other is not restored.
    void restore() const {
        Settings::POP_MODEL_TYPE = popModelType_;
        Settings::MUT_DENSITY = mutDensity_;
        Settings::PENALTY_K = penaltyK_;
        Settings::PENALTY_N = penaltyN_;
        Settings::PENALTY_MAX_LEVEL = penaltyMaxLevel_;
        Settings::PENALTY_MAX_GENES = penaltyMaxGenes_;
        Settings::LIEBIG_K = liebigK_;
        Settings::LIEBIG_C = liebigC_;
        Settings::SIS_ACT = sisAct_;
        Settings::SIS_INH = sisInh_;
        Settings::BETA_MEAN_NS = betaMeanNs_;
        Settings::BETA_DISP_NS = betaDispNs_;
        Settings::BETA_MEAN_SS = betaMeanSs_;
        Settings::BETA_DISP_SS = betaDispSs_;
        Settings::BETA_MEAN_SP = betaMeanSp_;
        Settings::BETA_DISP_SP = betaDispSp_;
        Settings::MERVA_TOLKASH_C1 = c1_;
        Settings::MERVA_TOLKASH_C2 = c2_;
        Settings::MERVA_TOLKASH_C3 = c3_;
        Settings::MERVA_TOLKASH_C4 = c4_;
        Settings::MERVA_TOLKASH_C5 = c5_;
        Settings::MERVA_TOLKASH_X0 = x0_;
        Settings::MERVA_TOLKASH_SIGMA_X = sigmaX_;
        Settings::CURRENT_CCONS_NSP = currentCconsNsp_;
        Settings::GROWTH_COUNTER = growthCounter_;
        Settings::CURRENT_POPULATION_INDEX = currentPopulationIndex_;
    }

private:
    // A member should have the type of its setting: holding a double in a float, for example,
    // would put back a rounded value.
    int popModelType_ = Settings::POP_MODEL_TYPE;
    double mutDensity_ = Settings::MUT_DENSITY;
    float penaltyK_ = Settings::PENALTY_K;
    float penaltyN_ = Settings::PENALTY_N;
    float penaltyMaxLevel_ = Settings::PENALTY_MAX_LEVEL;
    int penaltyMaxGenes_ = Settings::PENALTY_MAX_GENES;
    double liebigK_ = Settings::LIEBIG_K;
    double liebigC_ = Settings::LIEBIG_C;
    int sisAct_ = Settings::SIS_ACT;
    int sisInh_ = Settings::SIS_INH;
    float betaMeanNs_ = Settings::BETA_MEAN_NS;
    float betaDispNs_ = Settings::BETA_DISP_NS;
    float betaMeanSs_ = Settings::BETA_MEAN_SS;
    float betaDispSs_ = Settings::BETA_DISP_SS;
    float betaMeanSp_ = Settings::BETA_MEAN_SP;
    float betaDispSp_ = Settings::BETA_DISP_SP;
    double c1_ = Settings::MERVA_TOLKASH_C1;
    double c2_ = Settings::MERVA_TOLKASH_C2;
    double c3_ = Settings::MERVA_TOLKASH_C3;
    double c4_ = Settings::MERVA_TOLKASH_C4;
    double c5_ = Settings::MERVA_TOLKASH_C5;
    double x0_ = Settings::MERVA_TOLKASH_X0;
    double sigmaX_ = Settings::MERVA_TOLKASH_SIGMA_X;
    double currentCconsNsp_ = Settings::CURRENT_CCONS_NSP;
    int64_t growthCounter_ = Settings::GROWTH_COUNTER;
    int currentPopulationIndex_ = Settings::CURRENT_POPULATION_INDEX;
};
