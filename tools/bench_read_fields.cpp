// The floor for the benchmark: reads, with the netCDF library alone, every
// frame of the history fields tevanor reads (the first 10, or all 24 with
// --all), each field once; then, with --write, writes BYTES bytes to PATH
// in blocks of 1 MiB, as a run's output files take them (with --sync it
// then waits until they are on the disk: fdatasync of the file, fsync of
// its directory, as a run does at the end of a frame). Prints the CPU
// seconds it took.
//
//   bench_read_fields FILE [--all] [--write BYTES PATH [--sync]]
//   bench_read_fields --warm MB
//
// --warm only takes MB MiB of memory (advised for huge pages), touches every
// page and gives it back: on a virtual machine, memory left unused for a
// few seconds goes back to the host and is slow to take again, so the
// benchmark warms the same amount before every timed run of either side.
#include <fcntl.h>
#include <netcdf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

constexpr std::size_t kBlockBytes = 1 << 20;

void check(int status, const char* what) {
  if (status != NC_NOERR) {
    std::fprintf(stderr, "bench_read_fields: %s: %s\n", what, nc_strerror(status));
    std::exit(2);
  }
}

[[noreturn]] void fail_write(const char* what, const char* path) {
  std::fprintf(stderr, "bench_read_fields: cannot %s %s: %s\n", what, path, std::strerror(errno));
  std::exit(2);
}

double read_fields(const char* file, int count) {
  int nc = 0;
  check(nc_open(file, NC_NOWRITE, &nc), "open");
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
  return checksum;
}

// The directory of `path`, for syncing the entry of a new file.
std::string directory_of(const char* path) {
  const std::string text(path);
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : text.substr(0, slash);
}

void sync_directory_of(const char* path) {
  const std::string directory = directory_of(path);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) fail_write("sync", directory.c_str());
  if (::close(fd) != 0) fail_write("close", directory.c_str());
}

void write_bytes(unsigned long long bytes, const char* path, bool sync) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail_write("open", path);
  const std::vector<char> block(kBlockBytes, 1);
  while (bytes > 0) {
    const auto n = static_cast<std::size_t>(std::min<unsigned long long>(bytes, kBlockBytes));
    const ssize_t done = ::write(fd, block.data(), n);
    if (done < 0) {
      if (errno == EINTR) continue;
      fail_write("write", path);
    }
    bytes -= static_cast<unsigned long long>(done);
  }
  if (sync && ::fdatasync(fd) != 0) fail_write("sync", path);
  if (::close(fd) != 0) fail_write("close", path);
  if (sync) sync_directory_of(path);
}

int warm_memory(unsigned long long megabytes) {
  const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
  void* map = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::fprintf(stderr, "bench_read_fields: cannot map %llu MiB: %s\n", megabytes,
                 std::strerror(errno));
    return 2;
  }
  ::madvise(map, bytes, MADV_HUGEPAGE);
  volatile char* p = static_cast<char*>(map);
  for (std::size_t n = 0; n < bytes; n += 4096) p[n] = 1;
  ::munmap(map, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: bench_read_fields FILE [--all] [--write BYTES PATH [--sync]]\n"
                 "       bench_read_fields --warm MB\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--warm") == 0 && argc == 3)
    return warm_memory(std::strtoull(argv[2], nullptr, 10));
  int count = 10;
  unsigned long long write_count = 0;
  const char* write_path = nullptr;
  bool sync = false;
  for (int a = 2; a < argc; ++a) {
    if (std::strcmp(argv[a], "--all") == 0) {
      count = 24;
    } else if (std::strcmp(argv[a], "--write") == 0 && a + 2 < argc) {
      write_count = std::strtoull(argv[a + 1], nullptr, 10);
      write_path = argv[a + 2];
      a += 2;
    } else if (std::strcmp(argv[a], "--sync") == 0) {
      sync = true;
    } else {
      std::fprintf(stderr, "bench_read_fields: unknown argument %s\n", argv[a]);
      return 2;
    }
  }
  const std::clock_t start = std::clock();
  const double checksum = read_fields(argv[1], count);
  if (write_path != nullptr) write_bytes(write_count, write_path, sync);
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("%.3f\n", seconds);
  std::fprintf(stderr, "checksum %g\n", checksum);
  return 0;
}
