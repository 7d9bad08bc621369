#pragma once

#include <string_view>

// Whether the (upper-case) key is a declaration that stands outside every
// block: the lattice, substrate counts and lists, and the scalar parameters.
bool isTopLevelKey(std::string_view key);
