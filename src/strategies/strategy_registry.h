#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <string>

// Names of strategies mapped to the functions that create them. Names compare
// byte-wise and case-sensitively; a strategy's id is the position of its name
// in ascending order, so adding a name shifts the ids of the names after it.
// Built-ins and plug-ins enter through the same add().
template <class Strategy>
class StrategyRegistry {
public:
    // Creates a new object that the caller owns (may return null only for a
    // faulty plug-in).
    using Factory = Strategy* (*)();

    // Registers name -> factory unless the name is taken; the first
    // registration of a name stays. Returns whether it was added.
    bool add(const std::string& name, Factory factory) {
        return entries_.emplace(name, factory).second;
    }

    // The factory registered under name, or null.
    Factory find(const std::string& name) const {
        auto found = entries_.find(name);
        return found == entries_.end() ? nullptr : found->second;
    }

    // The factory of the id-th name in ascending order, or null when id is out
    // of range.
    Factory findById(int id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= entries_.size()) return nullptr;
        return std::next(entries_.begin(), id)->second;
    }

    // Position of name in ascending order, or -1 when it is not registered.
    int index(const std::string& name) const {
        auto found = entries_.find(name);
        if (found == entries_.end()) return -1;
        return static_cast<int>(std::distance(entries_.begin(), found));
    }

    std::size_t size() const { return entries_.size(); }

    // Set once the built-ins and the plug-in directory have been registered.
    bool filled() const { return filled_; }
    void markFilled() { filled_ = true; }

private:
    std::map<std::string, Factory, std::less<>> entries_;
    bool filled_ = false;
};
