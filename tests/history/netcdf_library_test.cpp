#include "history/netcdf_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(NetcdfLibrary, AMissingLibraryFailsEveryCallAndSaysWhy) {
    const NetcdfLibrary nc = loadNetcdfLibrary("libnetcdf-that-is-not-there.so.0");
    int id = 7;
    EXPECT_EQ(nc.create("never.nc", NC_NETCDF4 | NC_CLOBBER, &id), NetcdfLibrary::kNotLoaded);
    EXPECT_EQ(nc.open("never.nc", NC_NOWRITE, &id), NetcdfLibrary::kNotLoaded);
    EXPECT_EQ(nc.close(id), NetcdfLibrary::kNotLoaded);
    EXPECT_EQ(id, 7);
    const std::string reason = nc.strerror(NetcdfLibrary::kNotLoaded);
    EXPECT_NE(reason.find("the NetCDF library could not be loaded"), std::string::npos) << reason;
    EXPECT_NE(reason.find("libnetcdf-that-is-not-there.so.0"), std::string::npos) << reason;
}

TEST(NetcdfLibrary, TheProcessLibraryWritesAndReadsAFile) {
    const NetcdfLibrary& nc = netcdf();
    ASSERT_EQ(nc.missing, "");
    const std::string path = ::testing::TempDir() + "netcdf_library_test.nc";
    int id = -1, dim = -1, var = -1;
    ASSERT_EQ(nc.create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id), NC_NOERR);
    ASSERT_EQ(nc.def_dim(id, "x", 3, &dim), NC_NOERR);
    ASSERT_EQ(nc.def_var(id, "v", NC_FLOAT, 1, &dim, &var), NC_NOERR);
    ASSERT_EQ(nc.enddef(id), NC_NOERR);
    const float values[3] = {1.5f, -2, 4};
    const size_t start = 0, count = 3;
    ASSERT_EQ(nc.put_vara_float(id, var, &start, &count, values), NC_NOERR);
    ASSERT_EQ(nc.close(id), NC_NOERR);

    ASSERT_EQ(nc.open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
    float back[3] = {};
    EXPECT_EQ(nc.get_vara(id, var, &start, &count, back), NC_NOERR);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[2], 4.0f);
    EXPECT_EQ(nc.close(id), NC_NOERR);
    EXPECT_STRNE(nc.strerror(NC_EBADID), "");
    std::remove(path.c_str());
}
