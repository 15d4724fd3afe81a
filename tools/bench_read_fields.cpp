// The floor for the benchmark: reads, with the netCDF library alone, every
// frame of the history fields tevanor reads (the first 10, or all 24 with
// --all) and prints the CPU seconds it took.
//
//   bench_read_fields FILE [--all]
#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

const char* const kFields[] = {"U10", "V10", "MSLP", "ACPREC", "NPREC", "XTIME", "HLAT", "HLON",
                               "Z0",  "SM",  "FIS",  "SST",    "QS",    "THS",   "USTAR", "TWBS",
                               "QWBS", "U",  "V",    "W",      "T",     "Q",     "PINT", "CWM"};

void check(int status, const char* what) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "bench_read_fields: %s: %s\n", what, nc_strerror(status));
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_read_fields FILE [--all]\n");
    return 2;
  }
  const int count = (argc > 2 && std::strcmp(argv[2], "--all") == 0) ? 24 : 10;
  const std::clock_t start = std::clock();
  int nc = 0;
  check(nc_open(argv[1], NC_NOWRITE, &nc), "open");
  int time_dim = 0;
  check(nc_inq_dimid(nc, "Time", &time_dim), "Time");
  std::size_t frames = 0;
  check(nc_inq_dimlen(nc, time_dim, &frames), "Time length");
  std::vector<float> buffer;
  double checksum = 0.0;
  for (std::size_t t = 0; t < frames; ++t) {
    for (int f = 0; f < count; ++f) {
      int var = 0;
      if (nc_inq_varid(nc, kFields[f], &var) != NC_NOERR) continue;
      int ndims = 0;
      int dims[NC_MAX_VAR_DIMS];
      check(nc_inq_var(nc, var, nullptr, nullptr, &ndims, dims, nullptr), "inq_var");
      std::size_t start_v[NC_MAX_VAR_DIMS] = {}, count_v[NC_MAX_VAR_DIMS] = {};
      std::size_t n = 1;
      for (int d = 0; d < ndims; ++d) {
        std::size_t len = 0;
        check(nc_inq_dimlen(nc, dims[d], &len), "dimlen");
        count_v[d] = d == 0 ? 1 : len;
        if (d > 0) n *= len;
      }
      start_v[0] = t;
      if (buffer.size() < n) buffer.resize(n);
      check(nc_get_vara_float(nc, var, start_v, count_v, buffer.data()), kFields[f]);
      checksum += buffer[0];
    }
  }
  check(nc_close(nc), "close");
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("%.3f\n", seconds);
  std::fprintf(stderr, "checksum %g\n", checksum);
  return 0;
}
