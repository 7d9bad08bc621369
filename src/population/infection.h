#pragma once

#include <vector>

class Community;
class InfectedPolymorphPopulation;

// The infection step of one cell: every free phage population meets every
// population susceptible to it. The number of organisms infected grows with
// host size times phage size over the cell volume. When the phages together
// would infect more organisms than a host has, or the hosts together would use
// more phages than exist, each encounter is scaled down in proportion.
//
// The per-host and per-phage totals are kept between steps, so a step
// allocates nothing once they have reached the community's size.
class Infection {
public:
    // Encounters per host organism, per phage and cell volume, per step.
    static constexpr double RATE = 2e-16;

    // Runs both passes on `community`; returns the infected populations made.
    const std::vector<InfectedPolymorphPopulation*>& run(Community& community);

private:
    std::vector<double> hostDemand_; // organisms the phages would infect, per population
    std::vector<double> phageUse_;   // phages the hosts would use, per phage population
    std::vector<InfectedPolymorphPopulation*> made_;
};
