#pragma once

#include <netcdf.h>

#include <string>

// The functions of the NetCDF C library that the run file calls. The library
// is loaded when a run first writes NetCDF output, not with the program:
// linked in, it brings some forty libraries (HDF5, curl, TLS, Kerberos, ICU)
// that every run would map and relocate, about 7 MiB of resident memory,
// whatever output the run asks for.
//
// When the library cannot be loaded, every function fails with
// kNotLoaded, and strerror of that status says why.
struct NetcdfLibrary {
    // A status no NetCDF function returns.
    static constexpr int kNotLoaded = -9000;

    decltype(&::nc_create) create = nullptr;
    decltype(&::nc_open) open = nullptr;
    decltype(&::nc_close) close = nullptr;
    decltype(&::nc_sync) sync = nullptr;
    decltype(&::nc_enddef) enddef = nullptr;
    decltype(&::nc_def_dim) def_dim = nullptr;
    decltype(&::nc_def_var) def_var = nullptr;
    decltype(&::nc_def_var_chunking) def_var_chunking = nullptr;
    decltype(&::nc_def_var_deflate) def_var_deflate = nullptr;
    decltype(&::nc_def_var_fill) def_var_fill = nullptr;
    decltype(&::nc_put_att_text) put_att_text = nullptr;
    decltype(&::nc_put_att_int) put_att_int = nullptr;
    decltype(&::nc_put_att_ulonglong) put_att_ulonglong = nullptr;
    decltype(&::nc_copy_att) copy_att = nullptr;
    decltype(&::nc_put_var_int) put_var_int = nullptr;
    decltype(&::nc_put_vara) put_vara = nullptr;
    decltype(&::nc_put_vara_int) put_vara_int = nullptr;
    decltype(&::nc_put_vara_float) put_vara_float = nullptr;
    decltype(&::nc_put_vara_longlong) put_vara_longlong = nullptr;
    decltype(&::nc_put_vara_string) put_vara_string = nullptr;
    decltype(&::nc_get_vara) get_vara = nullptr;
    decltype(&::nc_get_vara_string) get_vara_string = nullptr;
    decltype(&::nc_free_string) free_string = nullptr;
    decltype(&::nc_inq) inq = nullptr;
    decltype(&::nc_inq_unlimdims) inq_unlimdims = nullptr;
    decltype(&::nc_inq_attname) inq_attname = nullptr;
    decltype(&::nc_inq_dim) inq_dim = nullptr;
    decltype(&::nc_inq_var) inq_var = nullptr;
    decltype(&::nc_inq_var_chunking) inq_var_chunking = nullptr;
    decltype(&::nc_inq_var_deflate) inq_var_deflate = nullptr;
    decltype(&::nc_inq_type) inq_type = nullptr;

    // The library's message for a status, or why the library is missing.
    const char* strerror(int status) const;

    // Why loading failed; empty once loaded.
    std::string missing;
    decltype(&::nc_strerror) libraryStrerror = nullptr;
};

// The library as the process loaded it at the first call; later calls, on
// any thread, give the same one.
const NetcdfLibrary& netcdf();

// Loads the library of that file name, for tests of a library that is not
// there; the process's own one is netcdf().
NetcdfLibrary loadNetcdfLibrary(const char* file);
