#include "population/genome_index.h"

#include "core/checkpoint_types.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool before(const GenomeIndex::Entry& entry, const GenomeID& id) { return entry.first < id; }

} // namespace

const std::vector<GenomeIndex::Entry>& GenomeIndex::entries() const {
    static const std::vector<Entry> none;
    return entries_ ? entries_->list : none;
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
    boost::intrusive_ptr<Shared> own;
    if (entries_ && entries_->use_count() == 1) {
        own = entries_;
    } else {
        own.reset(new Shared());
        own->list.reserve(size() + 1);
        own->list.assign(begin(), end());
    }
    std::vector<Entry>& list = own->list;
    const auto found = std::lower_bound(list.begin(), list.end(), id, before);
    if (found != list.end() && found->first == id) {
        found->second = index;
    } else {
        list.insert(found, Entry(id, index));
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
    boost::intrusive_ptr<Shared> loaded(new Shared());
    std::vector<Entry>& list = loaded->list;
    list.reserve(count);
    for (cereal::size_type i = 0; i < count; ++i) {
        Entry entry;
        archive(entry.first, entry.second);
        list.push_back(entry);
    }
    // A map was written in key order; a list from elsewhere is put in order.
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    entries_ = std::move(loaded);
}
