// Package set-up, the slot table, the status texts, the inquiries and the
// composition of warnings.
#include <string>

#include "access_layer_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Checks the package-wide parts of the access layer: the table of handle slots and its limit,
// set-up and exit through ext_ncd_ioinit and ext_ncd_ioexit, and handle lookup with getdh. It also
// covers the padded status and inquiry texts, the opened-file inquiries, and how warn composes and
// cuts its messages. kSmallFile is a minimal model file the read open accepts: the Time and
// DateStrLen dimensions and one 19-character stamp. The tests set globals such as
// io_not_initialized and the debug level directly to reach states that calls alone would not.
const std::string kSmallFile =
    "netcdf small {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n"
    "variables:\n  char Times(Time, DateStrLen) ;\ndata:\n"
    "  Times = \"2024-09-01_00:00:00\" ;\n}\n";

using PackageTest = AccessLayerTest;

TEST_F(PackageTest, NinetyNineFilesThenTooManyThenTheFreedSlot) {
  const std::string file = make_file("small.nc", kSmallFile);
  // Fills every slot; handles come out in order from 1 up to kMaxHandles.
  for (std::int32_t n = 1; n <= kMaxHandles; ++n) ASSERT_EQ(open_read(file), n);
  clear_messages();
  std::int32_t handle = -1, status = 0;
  ext_ncd_open_for_read(file, 0, 0, "", handle, status);
  EXPECT_EQ(status, STATUS_TOO_MANY_FILES);
  // With no free slot the handle comes back as 0 and three messages are printed.
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(messages(), line("Warning TOO MANY FILES in qmx_io, line          189") +
                            line("Did you call ext_ncd_ioinit?") +
                            line("Fatal ALLOCATION ERROR in qmx_io, line          982"));
  // Freeing one slot in the middle of the full table lets the next open take exactly that slot.
  ext_ncd_ioclose(40, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(open_read(file), 40);
}

TEST_F(PackageTest, HandleLookup) {
  handle_record* record = nullptr;
  std::int32_t status = 0;
  // All four are refused, including 1, whose slot no open has taken.
  for (std::int32_t handle : {0, 100, -1, 1}) {
    getdh(handle, record, status);
    EXPECT_EQ(status, STATUS_BAD_HANDLE) << handle;
  }
  EXPECT_EQ(record, &handle_table[0]);  // a free slot is still designated
  EXPECT_EQ(messages(), "");
}

TEST_F(PackageTest, IoexitBeforeAndAfterInit) {
  // Setting io_not_initialized makes the package behave as if ext_ncd_ioinit had not run.
  io_not_initialized = true;
  std::int32_t status = 0;
  ext_ncd_ioexit(status);
  EXPECT_EQ(status, STATUS_NOT_INITIALIZED);
  EXPECT_EQ(messages(), line("ext_ncd_ioinit was not called qmx_io, line         1603"));

  // Any open before the set-up takes no slot.
  clear_messages();
  std::int32_t handle = 7;
  ext_ncd_open_for_read_begin("x.nc", 0, 0, "", handle, status);
  EXPECT_EQ(status, STATUS_NOT_INITIALIZED);
  // The refused open leaves the caller's handle unchanged.
  EXPECT_EQ(handle, 7);
  EXPECT_TRUE(handle_table[0].is_free);
  EXPECT_EQ(messages(), line("ext_ncd_ioinit was not called qmx_io, line          976"));

  ext_ncd_ioinit("", status);
  const std::string file = make_file("small.nc", kSmallFile);
  handle = open_read(file);
  const std::int32_t nc_id = handle_table[handle - 1].nc_id;
  // ioexit releases the slot, so the handle no longer resolves, but the library file stays open.
  ext_ncd_ioexit(status);
  EXPECT_EQ(status, STATUS_OK);
  handle_record* record = nullptr;
  getdh(handle, record, status);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);
  EXPECT_EQ(nc_close(nc_id), NC_NOERR);  // ioexit closes no file
}

TEST_F(PackageTest, WarningsAreSilentAtDebugLevelZero) {
  // At debug level 0 the status is still returned and only the message is dropped.
  set_qmx_debug_level(0);
  io_not_initialized = true;
  std::int32_t status = 0;
  ext_ncd_ioexit(status);
  EXPECT_EQ(status, STATUS_NOT_INITIALIZED);
  EXPECT_EQ(messages(), "");
}

TEST_F(PackageTest, SecondIoinitFreesTakenSlotsForANewOpen) {
  const std::string file = make_file("small.nc", kSmallFile);
  const std::int32_t first = open_read(file);
  const std::int32_t old_nc_id = handle_table[first - 1].nc_id;
  std::int32_t status = -1;
  // A second ioinit marks the taken slot free without closing its file, so the next open gets the
  // same handle.
  ext_ncd_ioinit("", status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(open_read(file), first);
  std::string stamp(19, ' ');
  ext_ncd_get_next_time(first, stamp, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(stamp, "2024-09-01_00:00:00");
  EXPECT_EQ(nc_close(old_nc_id), NC_NOERR);  // the earlier file was left open
}

TEST_F(PackageTest, StatusTexts) {
  const std::string warning_fall_back =
      "This warning code is not supported or handled directly by QMX and NetCDF.  Might be an "
      "erroneous number, or specific to an i/o package other than NetCDF; you may need  to be "
      "calling a package-specific routine to return a message for this warning code.";
  const std::string error_fall_back =
      "This error code is not supported or handled directly by QMX and NetCDF.  Might be an "
      "erroneous number, or specific to an i/o package other than NetCDF; you may need  to be "
      "calling a package-specific routine to return a message for this error code.";
  // Pins the exact lengths of the fall-back texts, so the cases at 251 and 247 use a buffer that
  // fits the whole text.
  ASSERT_EQ(warning_fall_back.size(), 251u);
  ASSERT_EQ(error_fall_back.size(), 247u);
  struct Case {
    bool warning_table;
    std::int32_t code;
    std::size_t length;
    std::string expected;
  };
  // Each text is cut or padded with blanks to the caller's buffer length: "No error" in 10
  // characters gains two blanks, and the error fall-back in 250 gains three. Code 0 has a text in
  // the warning table but falls back in the error table, and -100 falls back in the warning table.
  const Case cases[] = {
      {true, 0, 10, "No error  "},
      {true, -4, 20, "No more timestamps  "},
      {true, -1024, 32, "New date less than previous date"},
      {true, -1021, 12, "NetCDF error"},
      {true, -100, 251, warning_fall_back},
      {true, -100, 10, "This warni"},
      {false, -1006, 24, "Time dimension too small"},
      {false, -102, 15, "Bad File Status"},
      {false, 0, 247, error_fall_back},
      {false, 0, 10, "This error"},
      {false, -4, 250, error_fall_back + "   "},
  };
  for (const Case& c : cases) {
    std::string text(c.length, '?');
    std::int32_t status = -1;
    if (c.warning_table) {
      ext_ncd_warning_str(c.code, text, status);
    } else {
      ext_ncd_error_str(c.code, text, status);
    }
    EXPECT_EQ(text, c.expected) << c.code;
    EXPECT_EQ(status, STATUS_OK);
  }
}

TEST_F(PackageTest, CapabilityInquiry) {
  // Results are padded to the 10-character buffer. The inquiry ignores trailing blanks, as the
  // MEDIUM case shows, but not case: "medium" and the empty string get the no-result text cut to
  // 10.
  const std::pair<std::string, std::string> cases[] = {
      {"RANDOM_READ", "ALLOW     "},      {"OPEN_READ", "REQUIRE   "},
      {"PARALLEL_IO", "NO        "},      {"SUPPORT_3D_FIELDS", "YES       "},
      {"MEDIUM   ", "FILE      "},        {"medium", "No Result "},
      {"", "No Result "},
  };
  for (const auto& [inquiry, expected] : cases) {
    std::string result(10, '?');
    std::int32_t status = -1;
    ext_ncd_inquiry(inquiry, result, status);
    EXPECT_EQ(result, expected) << inquiry;
    EXPECT_EQ(status, STATUS_OK);
  }
  // A 30-character buffer shows the whole no-result text plus three blanks.
  std::string whole(30, '?');
  std::int32_t status = -1;
  ext_ncd_inquiry("medium", whole, status);
  EXPECT_EQ(whole, "No Result for that inquiry!   ");
}

TEST_F(PackageTest, InquiriesAboutAnOpenSlot) {
  const std::string file = make_file("small.nc", kSmallFile);
  const std::int32_t handle = open_read(file);
  std::int32_t state = 0, status = -1;
  // Trailing blanks in the given name are ignored; a different name reports FILE_CLOSED with
  // status OK.
  ext_ncd_inquire_opened(handle, file + "   ", state, status);
  EXPECT_EQ(state, FILE_READING);
  EXPECT_EQ(status, STATUS_OK);
  ext_ncd_inquire_opened(handle, "other.nc", state, status);
  EXPECT_EQ(state, FILE_CLOSED);
  EXPECT_EQ(status, STATUS_OK);
  // Slot 5 was never opened, so the handle is refused.
  ext_ncd_inquire_opened(5, file, state, status);
  EXPECT_EQ(state, FILE_CLOSED);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);

  // A buffer two characters longer than the path gets it back padded with two blanks.
  std::string name(file.size() + 2, '?');
  ext_ncd_inquire_filename(handle, name, state, status);
  EXPECT_EQ(name, file + "  ");
  EXPECT_EQ(state, FILE_READING);
  EXPECT_EQ(messages(), "");

  std::string untouched = "keep";
  state = FILE_READING;
  // A bad handle leaves the name buffer alone but still sets the state to FILE_CLOSED and warns.
  ext_ncd_inquire_filename(0, untouched, state, status);
  EXPECT_EQ(untouched, "keep");
  EXPECT_EQ(state, FILE_CLOSED);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + std::string(11, ' ') + "-14  in qmx_io, line" +
                             std::string(9, ' ') + "2861"));
}

TEST_F(PackageTest, DateCheckLooksAtTheLengthOnly) {
  std::int32_t status = -1;
  // Nineteen blanks pass: only the length of 19 is checked.
  datecheck(std::string(19, ' '), status);
  EXPECT_EQ(status, STATUS_OK);
  datecheck(std::string(18, '1'), status);
  EXPECT_EQ(status, STATUS_DATE_LENGTH);
  datecheck(std::string(20, '1'), status);
  EXPECT_EQ(status, STATUS_DATE_LENGTH);
}

TEST_F(PackageTest, VectorEquality) {
  const std::int32_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  // iveceq compares only the first n elements: a and b differ only at the third, and n of 0 or -1
  // compares none.
  EXPECT_TRUE(iveceq(a, b, 2));
  EXPECT_FALSE(iveceq(a, b, 3));
  EXPECT_TRUE(iveceq(a, b, 0));
  EXPECT_TRUE(iveceq(a, b, -1));
}

TEST_F(PackageTest, AnOverlongWarningIsCutAtTheBuffer) {
  // A 300-character body overflows the 256-character buffer, so the printed line holds "Warning "
  // and 247 x's and loses the rest of the composition.
  warn("Warning " + std::string(300, 'x') + " in ", 189);
  // The buffer: its first blank and 255 characters of the composition.
  EXPECT_EQ(messages(), line("Warning " + std::string(247, 'x')));
  EXPECT_EQ(message_buffer.size(), 256u);
}

}  // namespace
