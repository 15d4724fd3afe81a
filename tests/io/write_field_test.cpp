// The write open and commit, training in the dry run, committed and update
// writes of ext_ncd_write_field, and their refusals with the warning lines.
#include <string>
#include <vector>

#include "write_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using WriteFieldTest = WriteTest;

// Expected message lines rebuild the blank padding of their numbers with this, e.g. b(9) + "1250"
// gives a 13-character field.
std::string b(int n) { return std::string(n, ' '); }

// A 4 by 3 plane of 1.5 that fills kPlaneBounds, the whole 1..4 by 1..3 box; in the update test
// the points not rewritten still read back as 1.5.
const std::vector<float> kPlane(4 * 3, 1.5f);
const Bounds kPlaneBounds = whole({4, 3});

// The netCDF dimension names of a variable of the written file.
std::vector<std::string> stored_dims(const std::string& path, const std::string& var) {
  // Return codes are ignored; if the variable is missing, var_dim_names returns "<no variable>",
  // so the comparison fails instead of crashing.
  int nc = -1;
  nc_open(path.c_str(), NC_NOWRITE, &nc);
  std::vector<std::string> names = var_dim_names(nc, var);
  nc_close(nc);
  return names;
}

// The handle is a 1-based index into handle_table, so the slot is handle_table[h - 1]; the option
// word REAL_OUTPUT_SIZE=4 is found among the other comma- and blank-separated words.
TEST_F(WriteFieldTest, WriteOpenPreparesTheSlot) {
  const std::int32_t h = begin("a.nc", "FOO REAL_OUTPUT_SIZE=4,BAR");
  const handle_record& r = handle_table[h - 1];
  EXPECT_EQ(r.file_state, FILE_DRY_RUN);
  EXPECT_TRUE(r.real_output_size_4);
  EXPECT_TRUE(r.first_operation);
  EXPECT_EQ(r.last_time_index, 0);
  // at() throws if the vector is shorter, so this also checks that the slot holds more than 900000
  // stamps, each preset to the zero stamp.
  EXPECT_EQ(r.time_stamps.at(900000), "0000-00-00-00:00:00");
  // Dimension slot 0 is preset to the 19-character stamp length, the length of a stamp such as
  // kStampA.
  EXPECT_EQ(r.dim_names[0], "DateStrLen");
  EXPECT_EQ(r.dim_lengths[0], 19);
  EXPECT_EQ(r.dim_names[1], "DIM0002");
  // Free dimension slots are named from their index plus one, padded to four digits: slot 1 is
  // DIM0002 and slot 1999 is DIM2000. Their length stays 0 until a training claims them.
  EXPECT_EQ(r.dim_names[1999], "DIM2000");
  EXPECT_EQ(r.dim_lengths[1], 0);
  EXPECT_EQ(r.var_names[1999], "NULL");
  EXPECT_EQ(r.meta_var_names[0], "NULL");
  // The commit moves the slot from FILE_DRY_RUN to FILE_WRITING and writes no message.
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(r.file_state, FILE_WRITING);
  EXPECT_EQ(messages(), "");

  // Any other REAL_OUTPUT_SIZE value leaves the four-byte flag off.
  const std::int32_t plain = begin("b.nc", "REAL_OUTPUT_SIZE=8");
  EXPECT_FALSE(handle_table[plain - 1].real_output_size_4);
}

TEST_F(WriteFieldTest, WriteOpenAndCommitRefusals) {
  std::int32_t h = -1, s = 0;
  // The directory does not exist, so the library create fails; two lines follow, the library's own
  // text and then the place of the call.
  ext_ncd_open_for_write_begin((dir_ / "missing" / "x.nc").string(), 0, 0, "", h, s);
  EXPECT_EQ(s, STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("NetCDF error: No such file or directory") +
                            line("NetCDF error in ext_ncd_open_for_write_begin qmx_io, line" +
                                 b(9) + "1250"));
  clear_messages();
  // Handle 0 is never a valid slot; the warning prints the status code -14 itself.
  ext_ncd_open_for_write_commit(0, s);
  EXPECT_EQ(s, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + b(11) +
                             "-14  in ext_ncd_open_for_write_commit qmx_io, line" + b(9) + "1336"));
  clear_messages();
  // With this flag set, begin refuses before touching the handle, so h keeps its -1.
  io_not_initialized = true;
  h = -1;
  ext_ncd_open_for_write_begin((dir_ / "c.nc").string(), 0, 0, "", h, s);
  EXPECT_EQ(s, STATUS_NOT_INITIALIZED);
  EXPECT_EQ(h, -1);
  // Commit reports only the missing initialization, even for handle 1.
  ext_ncd_open_for_write_commit(1, s);
  EXPECT_EQ(s, STATUS_NOT_INITIALIZED);
  EXPECT_EQ(messages(),
            line("ext_ncd_open_for_write_begin: ext_ncd_ioinit was not called qmx_io, line" +
                 b(9) + "1234") +
                line("ext_ncd_open_for_write_commit: ext_ncd_ioinit was not called qmx_io, line" +
                     b(9) + "1330"));
}

// The write helper pads the dimension names to three blanks, which asks for automatic dimensions
// matched by length.
TEST_F(WriteFieldTest, AutomaticDimensionsAreSharedByLength) {
  const std::int32_t h = begin("dims.nc");
  const std::vector<float> big(100 * 100, 0.0f), row(19, 0.0f), column(100, 0.0f);
  // Both axes of SQ have length 100, so both take the first free slot, DIM0002.
  EXPECT_EQ(write(h, kStampA, "SQ", big.data(), TYPE_REAL, "XY", whole({100, 100})), STATUS_OK);
  // COL reuses DIM0002 because that slot already has length 100.
  EXPECT_EQ(write(h, kStampA, "COL", column.data(), TYPE_REAL, "Z", whole({100})), STATUS_OK);
  // A NUL followed by blanks also asks for an automatic dimension.
  EXPECT_EQ(write(h, kStampA, "ROW", row.data(), TYPE_REAL, "z", whole({19}),
                  {std::string("\0  ", 3)}),
            STATUS_OK);
  // ROW's length 19 matches the preset DateStrLen slot, so it takes no new dimension.
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);
  // The library lists "Time" first, then the spatial dimensions.
  EXPECT_EQ(stored_dims(path_, "SQ"), (std::vector<std::string>{"Time", "DIM0002", "DIM0002"}));
  EXPECT_EQ(stored_dims(path_, "COL"), (std::vector<std::string>{"Time", "DIM0002"}));
  EXPECT_EQ(stored_dims(path_, "ROW"), (std::vector<std::string>{"Time", "DateStrLen"}));
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteFieldTest, TrainingRefusals) {
  // A trains with a named dimension nx of length 50; the field holds 60 values so the length-60
  // case stays within the array.
  const std::int32_t h = begin("train.nc");
  const std::vector<float> field(60, 0.0f);
  EXPECT_EQ(write(h, kStampA, "A", field.data(), TYPE_REAL, "Z", whole({50}), {"nx"}),
            STATUS_OK);
  clear_messages();

  // Each case names one argument change from A's training, the single dimension name passed, and
  // the expected status and warning lines.
  struct Case {
    const char* what;
    std::string var, order, stamp;
    std::int32_t type, length;
    std::string dim_name;
    std::int32_t status;
    std::string lines;
  };
  // "NULL" counts as already trained because free variable slots carry that name. Length 60 under
  // the name nx clashes with its stored 50, and both lengths appear in the line. An 18-character
  // stamp is cut short of the 19 a stamp needs.
  const Case cases[] = {
      {"second training", "A", "Z", kStampA, TYPE_REAL, 50, "nx", STATUS_TWO_TRAININGS,
       line("Warning 2 DRYRUNS 1 VARIABLE in qmx_io, line" + b(9) + "2374")},
      {"the name of a free slot", "NULL", "Z", kStampA, TYPE_REAL, 50, " ", STATUS_TWO_TRAININGS,
       line("Warning 2 DRYRUNS 1 VARIABLE in qmx_io, line" + b(9) + "2374")},
      {"named dimension, other length", "B", "Z", kStampA, TYPE_REAL, 60, "nx",
       STATUS_DIMENSION_TWO_LENGTHS,
       line("Warning DIM" + b(13) + "2 , NAME nx REDIFINED  by var B" + b(12) + "50" + b(11) +
            "60  in qmx_io line" + b(9) + "2420")},
      {"unknown field type", "C", "Z", kStampA, 999, 50, " ", STATUS_TYPE_NOT_FOUND,
       line("Warning DATA TYPE NOT FOUND in qmx_io, line" + b(9) + "2464")},
      {"unknown memory order", "D", "abc", kStampA, TYPE_REAL, 50, " ", STATUS_BAD_MEMORY_ORDER,
       line("Warning BAD MEMORY ORDER |abc| in qmx_io, line" + b(9) + "2329")},
      {"stamp of 18 characters", "E", "Z", kStampA.substr(0, 18), TYPE_REAL, 50, " ",
       STATUS_DATE_LENGTH,
       line("Warning DATE STRING ERROR |2024-09-01_00:00:0| in qmx_io, line" + b(9) + "2335")},
  };
  // Messages are cleared after each case, so every case is checked against its own lines alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write(h, c.stamp, c.var, field.data(), c.type, c.order, whole({c.length}),
                    {c.dim_name}),
              c.status);
    EXPECT_EQ(messages(), c.lines);
    clear_messages();
  }
  // The first definition of A stands.
  EXPECT_EQ(close(h), STATUS_OK);
  // None of the refused trainings changed A's dimensions.
  EXPECT_EQ(stored_dims(path_, "A"), (std::vector<std::string>{"Time", "nx"}));
}

TEST_F(WriteFieldTest, LongDimensionNameIsDefinedAgainAndRefused) {
  const std::int32_t h = begin("long.nc");
  // A 40-character name; the stored dimension keeps only its first 31 characters, as checked at
  // the end.
  const std::string name40(40, 'n');
  const std::vector<float> field(5, 0.0f);
  EXPECT_EQ(write(h, kStampA, "A", field.data(), TYPE_REAL, "Z", whole({5}), {name40}),
            STATUS_OK);
  // B's training defines the same long dimension again, and the library rejects it because the
  // name is already in use.
  EXPECT_EQ(write(h, kStampA, "B", field.data(), TYPE_REAL, "Z", whole({5}), {name40}),
            STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("NetCDF error: NetCDF: String match to name in use") +
                            line("NetCDF error in qmx_io, line" + b(9) + "2433"));
  clear_messages();
  // The refused name is not left on the slot: the next automatic dimension
  // of a new length and a metadata row of a new length take it as usual.
  const std::vector<float> seven(7, 0.0f);
  // C's new length 7 takes slot 2, so it is named DIM0003, the slot after A's.
  EXPECT_EQ(write(h, kStampA, "C", seven.data(), TYPE_REAL, "Z", whole({7})), STATUS_OK);
  std::int32_t s = -99;
  const float row[9] = {};
  // In the dry run this defines a time-dependent metadata variable for C with a row of 9 values,
  // which takes the next slot, DIM0004.
  ext_ncd_put_var_td_real(h, "ROW", kStampA, "C", row, 9, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(close(h), STATUS_OK);
  EXPECT_EQ(stored_dims(path_, "A"), (std::vector<std::string>{"Time", std::string(31, 'n')}));
  EXPECT_EQ(stored_dims(path_, "C"), (std::vector<std::string>{"Time", "DIM0003"}));
  // A metadata variable is named "md___" followed by the element and then the variable, in lower
  // case.
  EXPECT_EQ(stored_dims(path_, "md___rowc"), (std::vector<std::string>{"Time", "DIM0004"}));
}

TEST_F(WriteFieldTest, FailedTrainingIsNeverWrittenThrough) {
  const std::int32_t h = begin("failed.nc");
  const std::vector<float> field(6, 2.0f);
  // A trains dimension n with length 5; B then asks for n with length 6 and is refused.
  EXPECT_EQ(write(h, kStampA, "A", field.data(), TYPE_REAL, "Z", whole({5}), {"n"}), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "B", field.data(), TYPE_REAL, "Z", whole({6}), {"n"}),
            STATUS_DIMENSION_TWO_LENGTHS);
  EXPECT_EQ(commit(h), STATUS_OK);
  clear_messages();
  // After the commit, B has no variable, so the refused training left nothing to write into.
  EXPECT_EQ(write(h, kStampA, "B", field.data(), TYPE_REAL, "Z", whole({6})),
            STATUS_VARIABLE_NOT_FOUND);
  EXPECT_EQ(messages(), line("Warning VARIABLE NOT FOUND in qmx_io, line" + b(9) + "2499"));
  // A written through its own variable only.
  EXPECT_EQ(write(h, kStampA, "A", field.data(), TYPE_REAL, "Z", whole({5})), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);
}

TEST_F(WriteFieldTest, CommittedWriteRefusals) {
  const std::int32_t h = begin("w.nc");
  // Training T during the dry run gives it a stored x length of 4 and y length of 3.
  EXPECT_EQ(write(h, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  clear_messages();
  // Messages print the variable name padded with blanks to 31 characters.
  const std::string t31 = "T" + b(30);
  struct Case {
    const char* what;
    std::string var;
    Bounds bounds;
    std::int32_t status;
    std::string lines;
  };
  // "Short in x" gives a section of 3 against the trained 4 in dimension 1. The "below" case
  // starts memory at x = 2 while the section starts at 1. The "beyond" case ends memory at y = 2
  // while the section ends at 3.
  const Case cases[] = {
      {"never trained", "V", kPlaneBounds, STATUS_VARIABLE_NOT_FOUND,
       line("Warning VARIABLE NOT FOUND in qmx_io, line" + b(9) + "2499")},
      {"one point short in x", "T", {{1, 1}, {4, 3}, {1, 1}, {3, 3}}, STATUS_LENGTH_NOT_TRAINING,
       line("Warning LENGTH != DRY RUN LENGTH for |" + t31 + "| dim" + b(13) + "1  in qmx_io, line" +
            b(9) + "2509") +
           line(b(3) + "LENGTH" + b(13) + "3  DRY RUN LENGTH" + b(13) + "4")},
      {"section below the memory start", "T", {{2, 1}, {5, 3}, {1, 1}, {4, 3}},
       STATUS_DIMENSIONS_INCONSISTENT,
       line("Warning DIMENSION ERROR for |" + t31 + "| in qmx_io, line" + b(9) + "2518")},
      {"section beyond the memory end", "T", {{1, 1}, {4, 2}, {1, 1}, {4, 3}},
       STATUS_DIMENSIONS_INCONSISTENT,
       line("Warning DIMENSION ERROR for |" + t31 + "| in qmx_io, line" + b(9) + "2518")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write(h, kStampA, c.var, kPlane.data(), TYPE_REAL, "XY", c.bounds), c.status);
    EXPECT_EQ(messages(), c.lines);
    clear_messages();
  }
  // Neither the training write before the commit nor the refused writes after it cleared the flag.
  EXPECT_TRUE(handle_table[h - 1].first_operation);  // refusals leave it
  EXPECT_EQ(close(h), STATUS_OK);

  // Committing with no training at all leaves no variables, so any later field write finds none.
  const std::int32_t empty = begin("empty.nc");
  EXPECT_EQ(commit(empty), STATUS_OK);
  EXPECT_EQ(write(empty, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds),
            STATUS_VARIABLE_NOT_FOUND);
}

// The stored frames of a variable of the written file, x fastest, frame 1
// first.
std::vector<float> stored_frames(const std::string& path, const std::string& var) {
  // Return codes are ignored; the result has one float per point of every dimension, Time
  // included, and the library converts the stored type to float.
  int nc = -1, id = -1;
  nc_open(path.c_str(), NC_NOWRITE, &nc);
  nc_inq_varid(nc, var.c_str(), &id);
  std::size_t values = 1;
  int ndims = 0;
  nc_inq_varndims(nc, id, &ndims);
  std::vector<int> dims(ndims);
  nc_inq_vardimid(nc, id, dims.data());
  for (int d : dims) {
    std::size_t length = 0;
    nc_inq_dimlen(nc, d, &length);
    values *= length;
  }
  std::vector<float> got(values, 0.0f);
  // If any dimension has length 0, the product is 0 and nothing is read.
  if (values > 0) nc_get_var_float(nc, id, got.data());
  nc_close(nc);
  return got;
}

TEST_F(WriteFieldTest, CommittedWriteOfOtherDimensionCountIsRefusedBeforeWriting) {
  const std::int32_t h = begin("ndim.nc");
  const std::vector<float> plane = {1, 2, 3, 4, 5, 6};
  // T is trained as "XY" 3 by 2, so it is stored with three dimensions: Time, y and x.
  EXPECT_EQ(write(h, kStampA, "T", plane.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "T", plane.data(), TYPE_REAL, "XY", whole({3, 2})), STATUS_OK);
  // "Z" of length 3 agrees with the trained x length, but names one
  // dimension of a two-dimensional variable.
  const std::vector<float> column = {7, 8, 9};
  // NDim+1 is 2 for "Z" and 4 for "XYZ"; neither matches the stored 3, and the message shows both
  // numbers.
  EXPECT_EQ(write(h, kStampB, "T", column.data(), TYPE_REAL, "Z", whole({3})),
            STATUS_VARIABLE_NOT_3D);
  const std::vector<float> cube(3 * 2 * 2, 0.0f);
  EXPECT_EQ(write(h, kStampB, "T", cube.data(), TYPE_REAL, "XYZ", whole({3, 2, 2})),
            STATUS_VARIABLE_NOT_3D);
  EXPECT_EQ(messages(),
            line("Fatal error BAD VARIABLE DIMENSION in ext_ncd_write_field T" + kStampB) +
                line("  StoredDim" + b(13) + "3  .NE. NDim+1" + b(13) + "2") +
                line("Fatal error BAD VARIABLE DIMENSION in ext_ncd_write_field T" + kStampB) +
                line("  StoredDim" + b(13) + "3  .NE. NDim+1" + b(13) + "4"));
  EXPECT_EQ(close(h), STATUS_OK);
  // Nothing was written: one frame, as the first write left it.
  EXPECT_EQ(stored_frames(path_, "T"), plane);
  // Reopening for reading counts the records in the file; kStampB never added a second one.
  const std::int32_t r = open_read(path_);
  EXPECT_EQ(handle_table[r - 1].time_count, 1);
}

TEST_F(WriteFieldTest, RefusedStates) {
  // The file holds only the time dimension, the stamp dimension and the Times variable, and it is
  // opened for reading.
  const std::string file = make_file(
      "r.nc", "netcdf r {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n"
              "variables:\n  char Times(Time, DateStrLen) ;\n}\n");
  const std::int32_t h = open_read(file);
  EXPECT_EQ(write(h, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds),
            STATUS_WRITE_READ_ONLY);
  // After the refused write, the read slot's first_operation flag reads false.
  EXPECT_FALSE(handle_table[h - 1].first_operation);
  EXPECT_EQ(write(0, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds),
            STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(),
            line("Warning WRITE READ ONLY FILE in qmx_io, line" + b(9) + "2368") +
                line("Warning Status =" + b(11) + "-14  in qmx_io, line" + b(9) + "2342"));
}

TEST_F(WriteFieldTest, FourByteRealsForDoubleFields) {
  // The option word is found between blank-separated words, as with the commas in
  // WriteOpenPreparesTheSlot.
  const std::int32_t h = begin("r4.nc", "x REAL_OUTPUT_SIZE=4 y");
  const std::vector<double> q = {1.0 / 3.0, 2.5, -1e-3};
  const std::vector<float> t = {0.25f, 0.5f, 0.75f};
  // Q is a double field; with the option set it is trained as a four-byte real.
  EXPECT_EQ(write(h, kStampA, "Q", q.data(), TYPE_DOUBLE, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "T", t.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "Q", q.data(), TYPE_DOUBLE, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "T", t.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);

  const int nc = open_library();
  int id = -1, field_type = 0;
  nc_type type = NC_NAT;
  nc_inq_varid(nc, "Q", &id);
  nc_inq_vartype(nc, id, &type);
  nc_get_att_int(nc, id, "FieldType", &field_type);
  // The stored type and the FieldType attribute both say real, and the values are the doubles
  // rounded to float, e.g. 1/3 becomes static_cast<float>(1.0 / 3.0).
  EXPECT_EQ(type, NC_FLOAT);
  EXPECT_EQ(field_type, TYPE_REAL);
  float stored[3] = {0, 0, 0};
  nc_get_var_float(nc, id, stored);
  EXPECT_EQ(stored[0], static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(stored[2], static_cast<float>(-1e-3));
  nc_inq_varid(nc, "T", &id);
  nc_inq_vartype(nc, id, &type);
  nc_get_var_float(nc, id, stored);
  EXPECT_EQ(type, NC_FLOAT);
  EXPECT_EQ(stored[1], 0.5f);
  nc_close(nc);
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteFieldTest, RedefTrainsMoreVariables) {
  const std::int32_t h = begin("redef.nc");
  const std::vector<float> z = {1, 2}, zz = {3, 4};
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  std::int32_t s = -99;
  // redef reopens definition mode on a committed file, so a new variable can be trained there.
  ext_ncd_redef(h, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "B", zz.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  // Leaving the definition mode that redef entered warns, and succeeds.
  ext_ncd_enddef(h, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(), line("Warning FILE NOT COMMITTED in qmx_io, line" + b(9) + "1520"));
  clear_messages();
  // After enddef, B is written like any committed variable and reads back unchanged.
  EXPECT_EQ(write(h, kStampA, "B", zz.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);

  const std::int32_t r = open_read(path_);
  std::vector<float> got(2, 0.0f);
  EXPECT_EQ(read(r, kStampA, "B", got.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  EXPECT_EQ(got, zz);
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteFieldTest, UpdateWritesIntoAnExistingFile) {
  const std::int32_t h = begin("update.nc");
  EXPECT_EQ(write(h, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "T", kPlane.data(), TYPE_REAL, "XY", kPlaneBounds), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);

  std::int32_t u = -1, s = -99;
  ext_ncd_open_for_update(path_, 0, 0, "", u, s);
  // ASSERT stops the test here, because the writes below need a valid update handle.
  ASSERT_EQ(s, STATUS_OK);
  // Lengths are not compared with a training on update: a shorter section
  // writes the first points of the frame.
  const std::vector<float> part = {7, 8, 9};
  // Memory and section are 3 by 1, so only points x = 1..3 at y = 1 are written.
  EXPECT_EQ(write(u, kStampA, "T", part.data(), TYPE_REAL, "XY", whole({3, 1})), STATUS_OK);
  // Neither an empty section nor one with more dimensions than stored.
  EXPECT_EQ(write(u, kStampA, "T", part.data(), TYPE_REAL, "XY", {{1, 1}, {3, 1}, {2, 1}, {1, 1}}),
            STATUS_DIMENSIONS_INCONSISTENT);
  clear_messages();
  const std::vector<float> cube(4 * 3 * 2, 0.0f);
  // The stored T has Time plus two dimensions, 3, while "XYZ" gives NDim+1 = 4.
  EXPECT_EQ(write(u, kStampA, "T", cube.data(), TYPE_REAL, "XYZ", whole({4, 3, 2})),
            STATUS_VARIABLE_NOT_3D);
  EXPECT_EQ(messages(),
            line("Fatal error BAD VARIABLE DIMENSION in ext_ncd_write_field T" + kStampA) +
                line("  StoredDim" + b(13) + "3  .NE. NDim+1" + b(13) + "4"));
  EXPECT_EQ(close(u), STATUS_OK);

  const std::int32_t r = open_read(path_);
  std::vector<float> got(12, 0.0f);
  EXPECT_EQ(read(r, kStampA, "T", got.data(), TYPE_REAL, "XY", kPlaneBounds), STATUS_OK);
  // Only the first three points, x = 1..3 at y = 1, took the update's values.
  EXPECT_EQ(got, (std::vector<float>{7, 8, 9, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f,
                                     1.5f}));
}

TEST_F(WriteFieldTest, UpdateWritesAtTheRecordOfItsStamp) {
  const std::int32_t h = begin("frames.nc");
  // The file is written with records for kStampA and kStampB before the update open.
  const std::vector<float> one = {1, 1, 1}, two = {2, 2, 2};
  EXPECT_EQ(write(h, kStampA, "T", one.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(commit(h), STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "T", one.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(write(h, kStampB, "T", two.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);

  std::int32_t u = -1, s = -99;
  ext_ncd_open_for_update(path_, 0, 0, "", u, s);
  ASSERT_EQ(s, STATUS_OK);
  // A stamp the file holds goes to its own record, a new one after the
  // last record; the order of the writes plays no part.
  const std::vector<float> second = {5, 5, 5}, third = {6, 6, 6}, first = {4, 4, 4};
  EXPECT_EQ(write(u, kStampB, "T", second.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(write(u, kStampC, "T", third.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(write(u, kStampA, "T", first.data(), TYPE_REAL, "Z", whole({3})), STATUS_OK);
  EXPECT_EQ(close(u), STATUS_OK);
  // kStampB rewrote record 2, kStampC appended record 3, and kStampA rewrote record 1.
  EXPECT_EQ(stored_frames(path_, "T"), (std::vector<float>{4, 4, 4, 5, 5, 5, 6, 6, 6}));

  const std::int32_t r = open_read(path_);
  // A 19-blank buffer, the length of a stamp, which each call overwrites.
  std::string stamp(19, ' ');
  for (const std::string& expected : {kStampA, kStampB, kStampC}) {
    ext_ncd_get_next_time(r, stamp, s);
    EXPECT_EQ(s, STATUS_OK);
    EXPECT_EQ(stamp, expected);
  }
  ext_ncd_get_next_time(r, stamp, s);
  // After the three stored stamps the reader reports that no time is left.
  EXPECT_EQ(s, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(messages(), "");
}

}  // namespace
