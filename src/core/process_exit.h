#pragma once

#include <memory>

// Leaves an object to the end of the process: it is never destroyed, and its
// memory goes back to the system with the rest of the process's when the
// process exits, at once, instead of block by block. A pointer to it is kept
// where leak checkers look, so they see it as still in use, not lost.
// Returns false, and keeps nothing, once the few places for such objects are
// taken.
bool keepUntilExit(const void* object);

// The same for an owned object: `object` is emptied when it is kept, and
// destroyed as usual when it cannot be.
template <class T>
void keepUntilExit(std::unique_ptr<T> object) {
    if (object && keepUntilExit(static_cast<const void*>(object.get()))) static_cast<void>(object.release());
}
