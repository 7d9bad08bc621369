#include "population/infection.h"

#include "core/model_parameters.h"
#include "population/community.h"
#include "population/infected_polymorph_population.h"
#include "population/phage_polymorph_population.h"
#include "space/environment.h"

const std::vector<InfectedPolymorphPopulation*>& Infection::run(Community& community) {
    made_.clear();
    const std::vector<PhagePolymorphPopulation*>& phages = community.getPhagePopulations();
    const Environment* environment = community.getEnvironment();
    // Only a cell with a volume holds encounters.
    if (phages.empty() || environment == nullptr || !(environment->getVolume() > 0)) return made_;
    const double volume = environment->getVolume();

    // Populations appended by this step (the new infected ones) are not hosts.
    const std::vector<PolymorphPopulation*>& populations = community.getPopulations();
    const std::size_t hostCount = populations.size();
    const std::size_t phageCount = phages.size();
    hostDemand_.assign(hostCount, 0.0);
    phageUse_.assign(phageCount, 0.0);

    for (std::size_t k = 0; k < phageCount; ++k) {
        PhagePolymorphPopulation& phage = *phages[k];
        for (std::size_t j = 0; j < hostCount; ++j) {
            PolymorphPopulation& host = *populations[j];
            if (!host.isSusceptible(phage.getPhageGenes())) continue;
            const double encounters = host.getSize() * phage.getSize() / volume * RATE;
            hostDemand_[j] += encounters;
            phageUse_[k] += encounters;
        }
    }

    for (std::size_t k = 0; k < phageCount; ++k) {
        // The lists may grow below; the populations themselves stay put.
        PhagePolymorphPopulation& phage = *community.getPhagePopulations()[k];
        for (std::size_t j = 0; j < hostCount; ++j) {
            PolymorphPopulation& host = *community.getPopulations()[j];
            if (!host.isSusceptible(phage.getPhageGenes())) continue;
            const double hostSize = host.getSize();
            const double phageSize = phage.getSize();
            double phagesUsed = hostSize * phageSize / volume * RATE;

            const double hostPressure = hostDemand_[j] / hostSize;
            const double infected = hostPressure > 1 ? phagesUsed / hostPressure : phagesUsed;
            const double phagePressure = phageUse_[k] / phageSize;
            if (phagePressure > 1) phagesUsed = phagesUsed / phagePressure;

            if (infected >= kMinPopulationSize) {
                InfectedPolymorphPopulation* made =
                    community.addInfectedPopulation(host.getGenome(), infected, host, phage.getPhageGenes(), phagesUsed);
                if (made != nullptr) made_.push_back(made);
            }
            double remaining = hostSize - infected;
            if (remaining <= kMinPopulationSize) remaining = 0;
            host.setSize(remaining);
            phage.setSize(phageSize - phagesUsed);
        }
    }
    return made_;
}
