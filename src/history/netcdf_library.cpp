#include "history/netcdf_library.h"

#include <dlfcn.h>

#include <type_traits>
#include <utility>

namespace {

// What a function of a library that is not there does.
template <class Function>
struct Failing;
template <class... Args>
struct Failing<int (*)(Args...)> {
    static int call(Args...) { return NetcdfLibrary::kNotLoaded; }
};

// Every function of the table, with its name in the library.
template <class Visit>
void forEachFunction(NetcdfLibrary& nc, Visit&& visit) {
    visit(nc.create, "nc_create");
    visit(nc.open, "nc_open");
    visit(nc.close, "nc_close");
    visit(nc.sync, "nc_sync");
    visit(nc.enddef, "nc_enddef");
    visit(nc.def_dim, "nc_def_dim");
    visit(nc.def_var, "nc_def_var");
    visit(nc.def_var_chunking, "nc_def_var_chunking");
    visit(nc.def_var_deflate, "nc_def_var_deflate");
    visit(nc.def_var_fill, "nc_def_var_fill");
    visit(nc.put_att_text, "nc_put_att_text");
    visit(nc.put_att_int, "nc_put_att_int");
    visit(nc.put_att_ulonglong, "nc_put_att_ulonglong");
    visit(nc.copy_att, "nc_copy_att");
    visit(nc.put_var_int, "nc_put_var_int");
    visit(nc.put_vara, "nc_put_vara");
    visit(nc.put_vara_int, "nc_put_vara_int");
    visit(nc.put_vara_float, "nc_put_vara_float");
    visit(nc.put_vara_longlong, "nc_put_vara_longlong");
    visit(nc.put_vara_string, "nc_put_vara_string");
    visit(nc.get_vara, "nc_get_vara");
    visit(nc.get_vara_string, "nc_get_vara_string");
    visit(nc.free_string, "nc_free_string");
    visit(nc.inq, "nc_inq");
    visit(nc.inq_unlimdims, "nc_inq_unlimdims");
    visit(nc.inq_attname, "nc_inq_attname");
    visit(nc.inq_dim, "nc_inq_dim");
    visit(nc.inq_var, "nc_inq_var");
    visit(nc.inq_var_chunking, "nc_inq_var_chunking");
    visit(nc.inq_var_deflate, "nc_inq_var_deflate");
    visit(nc.inq_type, "nc_inq_type");
}

NetcdfLibrary missingLibrary(std::string reason) {
    NetcdfLibrary nc;
    forEachFunction(nc, [](auto& function, const char*) {
        function = &Failing<std::remove_reference_t<decltype(function)>>::call;
    });
    nc.missing = std::move(reason);
    return nc;
}

} // namespace

const char* NetcdfLibrary::strerror(int status) const {
    if (status == kNotLoaded || libraryStrerror == nullptr) return missing.c_str();
    return libraryStrerror(status);
}

NetcdfLibrary loadNetcdfLibrary(const char* file) {
    dlerror();
    // Never closed: the HDF5 library beneath registers handlers that run at
    // the exit of the process.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        return missingLibrary(std::string("the NetCDF library could not be loaded (") +
                              (reason != nullptr ? reason : file) + ")");
    }
    NetcdfLibrary nc;
    std::string absent;
    const auto resolve = [library, &absent](auto& function, const char* name) {
        void* symbol = dlsym(library, name);
        if (symbol == nullptr && absent.empty()) absent = name;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    forEachFunction(nc, resolve);
    resolve(nc.libraryStrerror, "nc_strerror");
    if (!absent.empty())
        return missingLibrary(std::string("the NetCDF library ") + file + " has no function " + absent);
    return nc;
}

const NetcdfLibrary& netcdf() {
    static const NetcdfLibrary library = loadNetcdfLibrary(MICROCOSM_NETCDF_LIBRARY);
    return library;
}
