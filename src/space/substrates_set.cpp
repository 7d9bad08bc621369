/*
 * Holds the substrate concentrations of one volume and converts between molecules and
 * concentration. The constructors fit the concentration lists to the counts and then build the
 * name table once; copies of a set share that table through a constant pointer. A default-made set
 * has no table, and the name getters answer with an empty list or -1 for it. Adding and taking
 * molecules both go through moleculesPerUnit, so the volume has to be positive by then.
 */
#include "space/substrates_set.h"

#include <iostream>

namespace {

// Cuts or pads a list to `count` values: {1, 2} with count 3 becomes {1, 2, 0}. A negative count
// turns into a huge std::size_t in the copy, which then takes all values, and the resize to 0
// drops them again.
std::vector<float> sized(const std::vector<float>& values, int count) {
    std::vector<float> result(values.begin(), values.begin() + std::min<std::size_t>(values.size(), count));
    result.resize(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    return result;
}

// Molecules per unit of concentration in `volume`.
double moleculesPerUnit(float volume) { return double(volume) * kAvogadro * double(kVolumeUnitFactor); }

} // namespace

SubstratesSet::SubstratesSet(int nsCount_, const std::vector<float>& nsConcentration_, int ssCount_,
                             const std::vector<float>& ssConcentration_, float volume_,
                             const std::vector<std::string>& nsNames_, const std::vector<std::string>& ssNames_)
    : nsCount(nsCount_), ssCount(ssCount_), nsConcentration(sized(nsConcentration_, nsCount_)),
      ssConcentration(sized(ssConcentration_, ssCount_)), volume(volume_) {
    nameSubstrates(nsNames_, ssNames_, 1);
}

SubstratesSet::SubstratesSet(int nsCount_, const std::vector<float>& nsConcentration_, int ssCount_,
                             const std::vector<float>& ssConcentration_, float volume_)
    : nsCount(nsCount_), ssCount(ssCount_), nsConcentration(sized(nsConcentration_, nsCount_)),
      ssConcentration(sized(ssConcentration_, ssCount_)), volume(volume_) {
    nameSubstrates({}, {}, 0);
}

void SubstratesSet::nameSubstrates(const std::vector<std::string>& ns, const std::vector<std::string>& ss,
                                   int firstNumber) {
    auto nameAll = [firstNumber](int count, const std::vector<std::string>& given, const char* prefix,
                                 std::vector<std::string>& names, std::map<std::string, int>& byName) {
        for (int i = 0; i < count; ++i) {
            // A list of given names shorter than the count acts as if the remaining names were
            // empty.
            std::string name = static_cast<std::size_t>(i) < given.size() ? given[i] : std::string();
            if (name.empty()) name = prefix + std::to_string(i + firstNumber);
            // With duplicate names the last index wins the lookup, while the name list keeps both:
            // for {"a", "a"} the index of "a" is 1.
            byName[name] = i;
            names.push_back(name);
        }
    };
    // A new table is filled and then put in place, so other sets that share the previous table
    // keep it unchanged.
    auto names = std::make_shared<Names>();
    nameAll(nsCount, ns, "N", names->ns, names->nsIndex);
    nameAll(ssCount, ss, "S", names->ss, names->ssIndex);
    names_ = std::move(names);
}

namespace {

// The name getters return references, so an unnamed set needs an empty list that outlives the
// call.
const std::vector<std::string> kNoNames;

int indexIn(const std::map<std::string, int>& byName, const std::string& name) {
    const auto found = byName.find(name);
    return found == byName.end() ? -1 : found->second;
}

} // namespace

const std::vector<std::string>& SubstratesSet::nsNames() const { return names_ ? names_->ns : kNoNames; }

const std::vector<std::string>& SubstratesSet::ssNames() const { return names_ ? names_->ss : kNoNames; }

int SubstratesSet::nsIndexOf(const std::string& name) const { return names_ ? indexIn(names_->nsIndex, name) : -1; }

int SubstratesSet::ssIndexOf(const std::string& name) const { return names_ ? indexIn(names_->ssIndex, name) : -1; }

void SubstratesSet::addSSMolecules(int index, double molecules) {
    if (molecules < 0) {
        std::cerr << "Warning! Can not add nonpositive number of molecules (nothing done)\n";
        return;
    }
    if (index < 0 || index >= ssCount) {
        std::cerr << "Warning! Wrong substrate number: " << index << " (nothing done)" << std::endl;
        return;
    }
    float& concentration = ssConcentration[index];
    // With a volume of 1e-20 one unit of concentration is about 6.02 molecules, so adding 12.04
    // raises the concentration by about 2. The sum is formed in double and rounded to float once.
    concentration = static_cast<float>(concentration + molecules / moleculesPerUnit(volume));
}

void SubstratesSet::take(float& concentration, double molecules) const {
    // Volume times concentration is rounded to single precision before the rest is done in double.
    // The small tolerance keeps a request for just what is present on the subtracting path; a
    // clearly larger one, such as 10 molecules out of 6.02, empties the substrate.
    double present = double(volume * concentration) * kAvogadro * double(kVolumeUnitFactor);
    if (molecules > present + double(1e-10f))
        concentration = 0;
    else
        concentration = static_cast<float>(concentration - molecules / moleculesPerUnit(volume));
}

// The index is used unchecked here and in takeNSMolecules, unlike in addSSMolecules, so the caller
// has to pass one below the matching count.
void SubstratesSet::takeSSMolecules(int index, double molecules) { take(ssConcentration[index], molecules); }

void SubstratesSet::takeNSMolecules(int index, double molecules) { take(nsConcentration[index], molecules); }
