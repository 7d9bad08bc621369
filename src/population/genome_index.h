#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "core/checkpoint_archive.h"
#include "population/genome_id.h"

// Which population of a community has which genome identifier: entries
// sorted by identifier, looked up by binary search.
//
// Every cell starts with the registry's index and most never add a
// population, so copies share one list until one of them changes: an
// addition to a shared list first makes a list of its own. A shared list is
// never written, so cells on different threads may hold the same one while
// each adds to its own copy.
class GenomeIndex {
public:
    using Entry = std::pair<GenomeID, int>;
    using const_iterator = std::vector<Entry>::const_iterator;

    GenomeIndex() = default;

    const_iterator begin() const { return entries().begin(); }
    const_iterator end() const { return entries().end(); }
    std::size_t size() const { return entries().size(); }
    bool empty() const { return entries().empty(); }

    // The entry of `id`, or end().
    const_iterator find(const GenomeID& id) const;
    // The population index of `id`, which must be present.
    int at(const GenomeID& id) const;
    // Sets the index of `id`, adding the entry when it is new.
    void insert_or_assign(const GenomeID& id, int index);

    friend bool operator==(const GenomeIndex& a, const GenomeIndex& b) { return a.entries() == b.entries(); }

    // The same form as an ordered map of identifier to index.
    void save(CheckpointWriter& archive) const;
    void load(CheckpointReader& archive);

private:
    const std::vector<Entry>& entries() const;

    // Shared between the copies of an index until one of them changes: every
    // cell holds an index, most of them equal. Counted in the block itself,
    // so that an index is one pointer.
    struct Shared : boost::intrusive_ref_counter<Shared, boost::thread_safe_counter> {
        std::vector<Entry> list;
    };
    boost::intrusive_ptr<Shared> entries_;
};
