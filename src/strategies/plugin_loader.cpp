#include "strategies/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <system_error>
#include <vector>

#include "microcosm/plugin.h"

namespace fs = std::filesystem;

const PluginKind TROPHIC_PLUGINS{
    "trophic",
    "IncreaserFactory",
    "doesn't contain trophic strategy factory method (IncreaserFactory)",
    "The plugin is already added to the list of increasers:",
};

const PluginKind SYNTHESIS_PLUGINS{
    "synthesis",
    "SynthesisStrategyFactory",
    "doesn't contain synthesis strategy factory method (SynthesisStrategyFactory)",
    "The plugin is already added to the list of synthesis strategies:",
};

namespace {

// The library files of one plug-in directory, ordered by file name so that
// every run (and every machine) loads them in the same order.
std::vector<fs::path> libraryFiles(const fs::path& directory, std::ostream& err) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        // Byte-wise: "X.SO" or "x.so.1" are not libraries of ours.
        if (path.extension().string() == ".so") files.push_back(path);
    }
    if (ec) {
        err << "Can't read the plugin directory: " << directory.string() << "\n" << ec.message() << "\n";
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

void* resolve(void* library, const char* symbol) {
    dlerror();
    return dlsym(library, symbol);
}

void reportMissing(std::ostream& err, const std::string& path, const char* what) {
    err << "Dynamic library (" << path << ")\n" << what << "\n";
}

} // namespace

fs::path currentDirectory() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return ec ? fs::path() : here;
}

fs::path defaultPluginRoot() {
    const fs::path here = currentDirectory();
    return here.empty() ? fs::path() : here / "plugin";
}

void loadPlugins(const fs::path& pluginRoot, const PluginKind& kind, const PluginRegistration& registration,
                 std::ostream& out, std::ostream& err) {
    if (pluginRoot.empty()) return;
    const fs::path directory = pluginRoot / kind.subdirectory;
    std::error_code ec;
    const fs::file_status status = fs::status(directory, ec);
    if (ec || !fs::exists(status)) return;

    for (const fs::path& file : libraryFiles(directory, err)) {
        const std::string path = file.string();
        // Flushed at once, so that a library that brings the process down
        // while loading is still named.
        out << "Processing file:\t" << std::quoted(path, '"', '&') << std::endl;

        // Only regular files are opened: reading a named pipe would wait for a
        // writer forever, and a directory or device is no library anyway.
        std::error_code typeError;
        if (!fs::is_regular_file(file, typeError)) {
            err << "Can't load library: " << path << "\n" << "not a regular file\n";
            continue;
        }

        dlerror();
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            err << "Can't load library: " << path << "\n";
            if (const char* reason = dlerror()) err << reason << "\n";
            continue;
        }

        void* factory = resolve(library, kind.factorySymbol);
        if (factory == nullptr) {
            reportMissing(err, path, kind.missingFactoryMessage);
            continue;
        }
        void* nameSymbol = resolve(library, "PluginName");
        if (nameSymbol == nullptr) {
            reportMissing(err, path, "doesn't contain PluginName method (PluginName)");
            continue;
        }

        std::string name;
        try {
            name = reinterpret_cast<PluginNameFunction>(nameSymbol)();
        } catch (...) {
            reportMissing(err, path, "failed to report its name (PluginName)");
            continue;
        }
        if (!registration(name, factory)) {
            err << kind.duplicateMessage << "\t" << name << "\n";
        }
    }
}
