// The test fixture of the access layer's tests: both message streams
// captured, the debug level at 2 (as the driver sets it), the package
// initialised, a temporary directory, and at the end every slot a test left
// taken closed and released, so tests do not see each other's slots.
#pragma once

#include <netcdf.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ext_ncd_support_routines.hpp"
#include "message_streams.hpp"
#include "nc_fixture.hpp"
#include "qmx_data.hpp"
#include "qmx_error.hpp"
#include "qmx_io.hpp"
#include "run_program.hpp"

namespace tevanor::test {

class AccessLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_message_streams(&out_, &err_);
    set_qmx_debug_level(2);
    std::int32_t status = -1;
    ext_ncd_ioinit("", status);
  }

  void TearDown() override {
    for (std::int32_t handle = 1; handle <= kMaxHandles; ++handle) {
      handle_record& slot = handle_table[handle - 1];
      if (slot.is_free) continue;
      if (slot.nc_id != kNoNcId) nc_close(slot.nc_id);
      slot.nc_id = kNoNcId;
      std::int32_t status = 0;
      deallochandle(handle, status);
    }
    io_not_initialized = false;
    set_qmx_debug_level(0);
    set_message_streams(nullptr, nullptr);
  }

  // What the error stream received; standard output must have received
  // the same.
  std::string messages() {
    EXPECT_EQ(out_.str(), err_.str());
    return err_.str();
  }
  void clear_messages() {
    out_.str("");
    err_.str("");
  }

  std::string make_file(const std::string& name, const std::string& cdl) {
    const std::string file = (dir_ / name).string();
    EXPECT_TRUE(make_nc_file(file, cdl)) << cdl;
    return file;
  }

  // Opens for reading; the handle, with STATUS_OK expected.
  std::int32_t open_read(const std::string& file) {
    std::int32_t handle = -1, status = -1;
    ext_ncd_open_for_read(file, 0, 0, "", handle, status);
    EXPECT_EQ(status, STATUS_OK) << messages();
    return handle;
  }

  std::ostringstream out_, err_;
  TempDir dir_;
};

// Four blanks, then the composed pieces: the form in which every access
// layer warning reaches the streams (record blank, two prefix blanks, the
// buffer's own first blank).
inline std::string line(const std::string& text) { return "    " + text + "\n"; }

}  // namespace tevanor::test
