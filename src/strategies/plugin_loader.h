#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

// What differs between the trophic and the synthesis plug-in directories.
struct PluginKind {
    // Sub-directory of the plug-in directory.
    const char* subdirectory;
    // Name of the factory function a library of this kind exports.
    const char* factorySymbol;
    // Line reported when a library lacks that factory.
    const char* missingFactoryMessage;
    // Line reported (followed by a tab and the name) when the name is taken.
    const char* duplicateMessage;
};

extern const PluginKind TROPHIC_PLUGINS;
extern const PluginKind SYNTHESIS_PLUGINS;

// Receives the name a library reported and its factory (still untyped);
// returns false when the name is already registered.
using PluginRegistration = std::function<bool(const std::string& name, void* factory)>;

// The working directory, or an empty path when it cannot be determined (then
// no plug-ins are looked for).
std::filesystem::path currentDirectory();

// "plugin" below the working directory (empty when that cannot be determined).
std::filesystem::path defaultPluginRoot();

// Loads every library ending in ".so" directly in
// pluginRoot/<kind.subdirectory>, in byte-wise order of file names, and hands
// each complete one to `registration`. Progress lines go to `out`, the
// problems of single libraries to `err`; a bad library is skipped and the
// others are still loaded. A missing directory (or an empty pluginRoot) is
// not a problem.
// Libraries are never unloaded.
void loadPlugins(const std::filesystem::path& pluginRoot, const PluginKind& kind,
                 const PluginRegistration& registration, std::ostream& out, std::ostream& err);
