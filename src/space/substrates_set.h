#pragma once

#include <map>
#include <string>
#include <vector>

// Converting concentrations to molecules: c * V * 0.001 * 6.02e23, with the
// 0.001 taken in single precision.
inline constexpr double kAvogadro = 6.02e23;
inline constexpr float kVolumeUnitFactor = 0.001f;

// The nonspecific (NS) and specific (SS) substrates of the model: names,
// concentrations and the volume they are dissolved in. Copied by value into
// every cell.
class SubstratesSet {
public:
    SubstratesSet() = default;
    // Names left empty become "N1", "N2", ... and "S1", "S2", ...
    SubstratesSet(int nsCount, const std::vector<float>& nsConcentration, int ssCount,
                  const std::vector<float>& ssConcentration, float volume, const std::vector<std::string>& nsNames,
                  const std::vector<std::string>& ssNames);
    // Names "N0", "N1", ... and "S0", "S1", ...
    SubstratesSet(int nsCount, const std::vector<float>& nsConcentration, int ssCount,
                  const std::vector<float>& ssConcentration, float volume);

    // Adds molecules of specific substrate `index`; negative amounts and
    // unknown indexes are refused with a warning.
    void addSSMolecules(int index, double molecules);
    // Remove molecules; taking more than present leaves the substrate at 0.
    void takeSSMolecules(int index, double molecules);
    void takeNSMolecules(int index, double molecules);

    int nsCount = 0;
    int ssCount = 0;
    std::map<std::string, int> nsIndexByName;
    std::map<std::string, int> ssIndexByName;
    std::vector<std::string> nsNames;
    std::vector<std::string> ssNames;
    std::vector<float> nsConcentration;
    std::vector<float> ssConcentration;
    float volume = 0;

private:
    void nameSubstrates(const std::vector<std::string>& ns, const std::vector<std::string>& ss, int firstNumber);
    void take(float& concentration, double molecules) const;
};
