// The readers the product tests use, on a machine where they are missing:
// the test says which program is missing and how to install it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "grads_reader.hpp"

namespace {

using tevanor::test::ChildResult;
using tevanor::test::TempDir;

// PATH names only an empty directory while the object lives.
class EmptyPath {
 public:
  EmptyPath() : saved_(tevanor::test::environment("PATH")) { ::setenv("PATH", empty_.path().c_str(), 1); }
  ~EmptyPath() { ::setenv("PATH", saved_.c_str(), 1); }
  EmptyPath(const EmptyPath&) = delete;
  EmptyPath& operator=(const EmptyPath&) = delete;

 private:
  TempDir empty_;
  std::string saved_;
};

TEST(MissingReader, CdoImportSaysWhatToInstall) {
  TempDir dir;
  const EmptyPath no_programs;
  const ChildResult result = tevanor::test::cdo_import(dir.path(), "swath_std.ctl", "swath.nc");
  EXPECT_EQ(result.exit_status, tevanor::test::kChildCannotStart);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "CDO (cdo) is not installed: apt-get install cdo, or run bash scripts/test.sh\n");
}

TEST(MissingReader, GradsValuesSayWhatToInstall) {
  TempDir dir;
  const EmptyPath no_programs;
  std::string log;
  const auto values = tevanor::test::grads_values(dir.path(), "bas2d_std.ctl", {{"p0", 1, 1, 1, 1}}, &log);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_FALSE(values[0].has_value());
  EXPECT_NE(log.find("GrADS (grads) is not installed: apt-get install grads, or run bash scripts/test.sh\n"),
            std::string::npos)
      << log;
}

}  // namespace
