/*
 * Keeps identifier and index pairs in a sorted vector that copies share until one of them changes.
 * Reads go through entries(), which turns a null pointer into an empty list, while
 * insert_or_assign and load finish a list of their own before storing it in entries_.
 */
#include "population/genome_index.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool before(const GenomeIndex::Entry& entry, const GenomeID& id) { return entry.first < id; }

} // namespace

const std::vector<GenomeIndex::Entry>& GenomeIndex::entries() const {
    static const std::vector<Entry> none;
    return entries_ ? *entries_ : none;
}

GenomeIndex::const_iterator GenomeIndex::find(const GenomeID& id) const {
    const std::vector<Entry>& list = entries();
    const auto found = std::lower_bound(list.begin(), list.end(), id, before);
    // The search stops at the first entry not below `id`, which may be a larger one, so equality
    // is still checked.
    return found != list.end() && found->first == id ? found : list.end();
}

int GenomeIndex::at(const GenomeID& id) const {
    const auto found = find(id);
    if (found == end()) throw std::out_of_range("GenomeIndex::at");
    return found->second;
}

void GenomeIndex::insert_or_assign(const GenomeID& id, int index) {
    // A list held by other copies stays as it is; this one gets its own,
    // one entry longer and no more.
    std::shared_ptr<std::vector<Entry>> own;
    // A count of 1 means no other index holds this list, so it can be changed in place; casting
    // const away is valid because the vectors are created non-const.
    if (entries_ && entries_.use_count() == 1) {
        own = std::const_pointer_cast<std::vector<Entry>>(entries_);
    } else {
        own = std::make_shared<std::vector<Entry>>();
        own->reserve(size() + 1);
        own->assign(begin(), end());
    }
    // Searched in `own` and not through find(), whose iterator could belong to the shared list and
    // be invalid for the insert below.
    const auto found = std::lower_bound(own->begin(), own->end(), id, before);
    if (found != own->end() && found->first == id) {
        found->second = index;
    } else {
        own->insert(found, Entry(id, index));
    }
    entries_ = std::move(own);
}

void GenomeIndex::save(CheckpointWriter& archive) const {
    archive(cereal::make_size_tag(static_cast<cereal::size_type>(size())));
    for (const Entry& entry : entries()) archive(entry.first, entry.second);
}

void GenomeIndex::load(CheckpointReader& archive) {
    cereal::size_type count = 0;
    archive(cereal::make_size_tag(count));
    auto loaded = std::make_shared<std::vector<Entry>>();
    loaded->reserve(count);
    for (cereal::size_type i = 0; i < count; ++i) {
        Entry entry;
        archive(entry.first, entry.second);
        loaded->push_back(entry);
    }
    // A map was written in key order; a list from elsewhere is put in order.
    std::sort(loaded->begin(), loaded->end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // Stored only after everything is read and sorted, so an exception on the way leaves the
    // previous entries in place.
    entries_ = std::move(loaded);
}
