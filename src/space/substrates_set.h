#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// Converting concentrations to molecules: c * V * 0.001 * 6.02e23, with the
// 0.001 taken in single precision.
inline constexpr double kAvogadro = 6.02e23;
inline constexpr float kVolumeUnitFactor = 0.001f;

// The nonspecific (NS) and specific (SS) substrates of the model: names,
// concentrations and the volume they are dissolved in. Copied by value into
// every cell; the names never change once made, so the copies share them.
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

    const std::vector<std::string>& nsNames() const;
    const std::vector<std::string>& ssNames() const;
    // Index of the substrate with this name, -1 when there is none.
    int nsIndexOf(const std::string& name) const;
    int ssIndexOf(const std::string& name) const;

    int nsCount = 0;
    int ssCount = 0;
    std::vector<float> nsConcentration;
    std::vector<float> ssConcentration;
    float volume = 0;

private:
    struct Names {
        std::vector<std::string> ns;
        std::vector<std::string> ss;
        std::map<std::string, int> nsIndex;
        std::map<std::string, int> ssIndex;
    };
    // Null until the substrates are named.
    std::shared_ptr<const Names> names_;

    void nameSubstrates(const std::vector<std::string>& ns, const std::vector<std::string>& ss, int firstNumber);
    void take(float& concentration, double molecules) const;
};
