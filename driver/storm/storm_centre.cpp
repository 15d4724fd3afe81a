#include "storm_centre.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "fixed_format.hpp"
#include "free_format.hpp"
#include "free_input.hpp"
#include "history_reader.hpp"
#include "message_streams.hpp"
#include "number_text.hpp"
#include "output_file.hpp"
#include "small_file.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Search radii in rotated degrees, tried in this order.
constexpr float kSearchRadii[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
constexpr int kMaxPasses = 11;
// Radius of the minimum-pressure circle about the first guess, degrees.
constexpr float kPminRadius = 2.0f;

// First-guess move: the mean wind over a box that a storm moving at 5 m/s
// could have crossed since the last fix, plus 3 degrees.
constexpr float kSecondsPerMinute = 60.0f;
constexpr float kGuessSpeed = 5.0f;                 // m/s
constexpr float kDegreesPerMetre = 8.9928053e-6f;  // 111.2 km per degree
constexpr float kGuessMargin = 3.0f;               // degrees

// Centroid threshold: a fraction of the pressure span in the circle.
constexpr float kThresholdFraction = 0.1f;
constexpr float kSpanCap = 8.0f;    // mb
constexpr float kSpanFloor = 0.1f;  // mb

// A well-defined centre lies this far inside the usable window, degrees.
constexpr float kWellInside = 1.5f;

// Grid offsets are limited to this magnitude before rounding so that a
// position far off the grid (or a degenerate spacing) cannot overflow the
// integer arithmetic; the results are limited to the window afterwards.
constexpr float kOffsetLimit = 1.0e8f;

std::int32_t grid_nint(float value) {
  if (std::isnan(value)) return 0;
  return nint(std::clamp(value, -kOffsetLimit, kOffsetLimit));
}

std::int32_t grid_trunc(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -kOffsetLimit, kOffsetLimit));
}

// A rectangle of A-grid points, both ends included.
struct Box {
  int i_lo, i_hi, j_lo, j_hi;
};

// The box of half-sizes (ni, nj) about (ic, jc), cut to the usable window.
// A box that lies wholly outside the window shrinks to the window's edge
// column or row, so no point outside the window is ever read.
Box window_box(int ic, int jc, int ni, int nj, const UsableWindow& w) {
  Box b;
  b.i_lo = std::min(std::max(ic - ni, w.first_i), w.last_i);
  b.i_hi = std::max(b.i_lo, std::min(ic + ni, w.last_i));
  b.j_lo = std::min(std::max(jc - nj, w.first_j), w.last_j);
  b.j_hi = std::max(b.j_lo, std::min(jc + nj, w.last_j));
  return b;
}

// Columns first..last of one row; none when first > last.
struct ColumnRun {
  int first, last;
};

// The points of a box within r rotated degrees of its centre (no cosine
// factor on the longitude distance).
struct SearchCircle {
  Box box;
  int ic, jc;
  float dx, dy, r2;

  // Whether the point n columns from the centre column, in the row dj
  // degrees from the centre, lies within the circle.
  bool within(int n, float dj) const {
    const float di = static_cast<float>(n) * dx;
    return di * di + dj * dj <= r2;
  }

  // The points of row j within the circle and the box. The distance grows
  // with the columns from the centre column on either side, so the points
  // within form one run about it, n columns each way: n is estimated from
  // the circle and then moved to where the test itself changes.
  ColumnRun row_run(int j) const {
    const float dj = static_cast<float>(j - jc) * dy;
    const int reach = std::max(std::abs(box.i_lo - ic), std::abs(box.i_hi - ic));
    const float room = r2 - dj * dj;
    const float guess = room > 0.0f ? std::sqrt(room) / std::fabs(dx) : 0.0f;
    int n = guess < static_cast<float>(reach) ? static_cast<int>(guess) : reach;
    if (within(n, dj)) {
      while (n < reach && within(n + 1, dj)) ++n;
    } else {
      while (n >= 0 && !within(n, dj)) --n;
    }
    return {std::max(box.i_lo, ic - n), std::min(box.i_hi, ic + n)};
  }
};

SearchCircle search_circle(int ic, int jc, float r, const DomainAttributes& domain,
                           const UsableWindow& w) {
  const int ni = grid_trunc(r / domain.dx) + 1;
  const int nj = grid_trunc(r / domain.dy) + 1;
  return {window_box(ic, jc, ni, nj, w), ic, jc, domain.dx, domain.dy, r * r};
}

// The extreme of p0 over the circle, starting from its centre's value:
// pick(extreme so far, value) gives the new extreme, the one so far unless
// the value is strictly beyond it.
template <class Pick>
float circle_extreme_in_turn(const Field2& p0, const SearchCircle& c, Pick pick) {
  float extreme = p0(c.ic, c.jc);
  for (int j = c.box.j_lo; j <= c.box.j_hi; ++j) {
    const ColumnRun run = c.row_run(j);
    for (int i = run.first; i <= run.last; ++i) extreme = pick(extreme, p0(i, j));
  }
  return extreme;
}

constexpr int kExtremeLanes = 8;

// The same extreme, the points dealt to lanes that the processor works
// on side by side. A value never replaces an equal one and an undefined
// (NaN) value never replaces any, so any order of the points gives the
// same extreme, bit for bit, but for one case: two zeros of opposite sign,
// where the first met is kept. An extreme of zero is therefore taken again
// in the points' order.
template <class Pick>
float circle_extreme(const Field2& p0, const SearchCircle& c, Pick pick) {
  const float start = p0(c.ic, c.jc);
  float lanes[kExtremeLanes];
  std::fill(std::begin(lanes), std::end(lanes), start);
  for (int j = c.box.j_lo; j <= c.box.j_hi; ++j) {
    const ColumnRun run = c.row_run(j);
    if (run.first > run.last) continue;
    const float* row = &p0(run.first, j);
    const int n = run.last - run.first + 1;
    int i = 0;
    for (; i + kExtremeLanes <= n; i += kExtremeLanes)
      for (int k = 0; k < kExtremeLanes; ++k) lanes[k] = pick(lanes[k], row[i + k]);
    for (; i < n; ++i) lanes[0] = pick(lanes[0], row[i]);
  }
  float extreme = lanes[0];
  for (int k = 1; k < kExtremeLanes; ++k) extreme = pick(extreme, lanes[k]);
  return extreme == 0.0f ? circle_extreme_in_turn(p0, c, pick) : extreme;
}

float circle_minimum(const Field2& p0, const SearchCircle& c) {
  return circle_extreme(p0, c, [](float a, float b) { return std::min(a, b); });
}

float circle_maximum(const Field2& p0, const SearchCircle& c) {
  return circle_extreme(p0, c, [](float a, float b) { return std::max(a, b); });
}

// The centre as it moves through the passes and radii.
struct Centre {
  int i = 0, j = 0;
  float lon = 0.0f, lat = 0.0f;
  float pmin = 0.0f;
  int passes = 0;
};

// Points of a row tested at once for a weight.
constexpr int kWeightChunk = 32;

// Whether any of the n pressures has a weight above the threshold pthr,
// as the centroid pass works it out: max(pthr - p, 0) is not zero (an
// undefined pressure's weight is undefined, not zero). Counted, so that
// the processor tests several points at once.
bool any_weight(const float* p, int n, float pthr) {
  int count = 0;
  for (int i = 0; i < n; ++i) count += pthr - p[i] <= 0.0f ? 0 : 1;
  return count > 0;
}

// One centroid pass about (c.i, c.j). Returns false when the circle holds
// no weight (a flat pressure field); c then keeps its position.
bool centroid_pass(const Field2& p0, const GridGeometry& geometry, const SearchCircle& circle,
                   Centre& c) {
  const float pmax = circle_maximum(p0, circle);
  c.pmin = circle_minimum(p0, circle);
  const float dp = pmax - c.pmin;
  const float f = kThresholdFraction * std::max(std::min(dp, kSpanCap), kSpanFloor);
  const float pthr = std::min(f * dp, kSpanCap) + c.pmin;

  float sw = 0.0f, swi = 0.0f, swj = 0.0f, swx = 0.0f, swy = 0.0f;
  const Box& b = circle.box;
  for (int j = b.j_lo; j <= b.j_hi; ++j) {
    const ColumnRun run = circle.row_run(j);
    for (int first = run.first; first <= run.last; first += kWeightChunk) {
      const int last = std::min(run.last, first + kWeightChunk - 1);
      // Most of the circle lies above the threshold: a chunk without a
      // point of weight is passed over.
      if (!any_weight(&p0(first, j), last - first + 1, pthr)) continue;
      for (int i = first; i <= last; ++i) {
        const float w = std::max(pthr - p0(i, j), 0.0f);
        // A point of no weight adds nothing to the sums (the sums start at
        // +0 and the coordinates are finite): only the others' earth
        // positions are looked up.
        if (w == 0.0f) continue;
        const EarthPoint e = geometry.earth_at(i, j);
        sw = sw + w;
        swi = swi + w * static_cast<float>(i);
        swj = swj + w * static_cast<float>(j);
        swx = swx + w * e.lon;
        swy = swy + w * e.lat;
      }
    }
  }
  if (sw == 0.0f) return false;
  // The weighted mean of the box's indices lies in the box; the limits only
  // guard against non-finite pressures.
  c.i = std::clamp(grid_nint(swi / sw), b.i_lo, b.i_hi);
  c.lon = swx / sw;
  c.j = std::clamp(grid_nint(swj / sw), b.j_lo, b.j_hi);
  c.lat = swy / sw;
  return true;
}

// Up to kMaxPasses centroid passes of radius r from c; c.passes counts the
// passes that moved the centre.
void centroid_passes(const Field2& p0, const GridGeometry& geometry, float r,
                     const DomainAttributes& domain, const UsableWindow& w, Centre& c) {
  c.passes = 0;
  for (int pass = 1; pass <= kMaxPasses; ++pass) {
    const int ic = c.i, jc = c.j;
    const SearchCircle circle = search_circle(ic, jc, r, domain, w);
    if (!centroid_pass(p0, geometry, circle, c)) return;
    if (c.i == ic && c.j == jc) return;
    ++c.passes;
  }
}

std::int32_t squared_distance(int i, int j, int gi, int gj) {
  return (j - gj) * (j - gj) + (i - gi) * (i - gi);
}

// The first guess after the initial time: the previous centre moved with
// the mean 10 m wind over the elapsed time, limited to the usable window.
void move_first_guess(float elapsed_s, const GridSizes& sizes, const DomainAttributes& domain,
                      const AGridFields& fields, const GridGeometry& geometry,
                      const UsableWindow& w, StormFix& fix) {
  const float rb = elapsed_s * kGuessSpeed * kDegreesPerMetre + kGuessMargin;
  const int mi = grid_nint(rb / domain.dx);
  const int mj = grid_nint(rb / domain.dy);
  const Box b = window_box(fix.storm_i, fix.storm_j, mi, mj, w);
  float su = 0.0f, sv = 0.0f;
  for (int j = b.j_lo; j <= b.j_hi; ++j) {
    for (int i = b.i_lo; i <= b.i_hi; ++i) {
      su = su + fields.u10(i, j);
      sv = sv + fields.v10(i, j);
    }
  }
  const int n = (b.j_hi - b.j_lo + 1) * (b.i_hi - b.i_lo + 1);
  const float ubar = su / static_cast<float>(n);
  const float vbar = sv / static_cast<float>(n);

  // The row spacing of the unmoved row: keep that row inside the grid.
  fix.storm_j = std::clamp(fix.storm_j, 1, sizes.ny);
  const int moved_i = fix.storm_i + grid_nint(ubar * elapsed_s / geometry.row_dx_m(fix.storm_j));
  fix.storm_i = std::max(std::min(moved_i, w.last_i), w.first_i);
  const int moved_j = fix.storm_j + grid_nint(vbar * elapsed_s / geometry.dy_m);
  fix.storm_j = std::max(std::min(moved_j, w.last_j), w.first_j);

  const EarthPoint moved = geometry.earth_at(fix.storm_i, fix.storm_j);
  fix.storm_lon = moved.lon;
  fix.storm_lat = moved.lat;
}

// The five radii in turn, the centre carried from one to the next; the
// result kept is the first radius's, replaced by a later one only when that
// one ends strictly closer to the first guess (gi, gj).
void search_radii(int gi, int gj, const DomainAttributes& domain, const AGridFields& fields,
                  const GridGeometry& geometry, const UsableWindow& w, StormFix& fix) {
  Centre c;
  c.i = fix.storm_i;
  c.j = fix.storm_j;
  c.lon = fix.storm_lon;
  c.lat = fix.storm_lat;
  c.pmin = fix.pmin;
  Centre kept;
  float kept_radius = 0.0f;
  bool first = true;
  for (const float r : kSearchRadii) {
    centroid_passes(fields.p0, geometry, r, domain, w, c);
    if (first || squared_distance(c.i, c.j, gi, gj) < squared_distance(kept.i, kept.j, gi, gj)) {
      kept = c;
      kept_radius = r;
      first = false;
    }
  }
  fix.storm_i = kept.i;
  fix.storm_j = kept.j;
  fix.storm_lon = kept.lon;
  fix.storm_lat = kept.lat;
  fix.pmin = kept.pmin;
  fix.pass_count = kept.passes;
  fix.search_radius = kept_radius;
}

// The centre lies at least kWellInside degrees inside the usable window.
bool well_inside_window(const StormFix& fix, const GridSizes& sizes,
                        const DomainAttributes& domain) {
  const int ic = (sizes.nx + 1) / 2;
  const int jc = (sizes.ny + 1) / 2;
  return std::abs(fix.storm_i - ic) + grid_nint(kWellInside / domain.dx) <=
             (sizes.nx - kWindowMargin) - ic &&
         std::abs(fix.storm_j - jc) + grid_nint(kWellInside / domain.dy) <=
             (sizes.ny - kWindowMargin) - jc;
}

// "storm_center" holds one record of a few dozen characters.
constexpr std::size_t kStormCenterLimit = 4096;
constexpr float kLargestLatitude = 90.0f;    // degrees, either way
constexpr float kLargestLongitude = 360.0f;  // degrees, either way

// What the file must hold, said after every fault of its content.
constexpr std::string_view kStormCenterForm =
    "; it must hold the storm's latitude (degrees north), longitude (degrees east) and forecast "
    "minutes, as in \"20.0 -70.0 0\"";

std::string storm_center_message(const std::string& path, const std::string& reason) {
  return "tevanor: file \"" + path + "\" " + reason;
}

// One value of the record: read, or why it cannot be.
std::string value_fault(FreeInputReader& reader, const char* what, float& value) {
  if (reader.real(value)) return {};
  const std::string typed = "holds \"" + std::string(reader.token()) + "\" as its " + what;
  switch (reader.fault()) {
    case FreeReadFault::NoValue: return std::string("holds no ") + what;
    case FreeReadFault::OutOfRange: return typed + ", a number out of range";
    default: return typed + ", which is not a number";
  }
}

// The record's three values, and a position on the earth; empty when sound.
std::string record_fault(std::string_view text, StormCenterRecord& record) {
  FreeInputReader reader(text);
  if (reader.rest().find_first_not_of(" \t\r\n") == std::string_view::npos) return "is empty";
  if (auto f = value_fault(reader, "latitude", record.lat); !f.empty()) return f;
  const std::string lat_typed(reader.token());
  if (auto f = value_fault(reader, "longitude", record.lon); !f.empty()) return f;
  const std::string lon_typed(reader.token());
  if (auto f = value_fault(reader, "forecast minutes", record.xtime); !f.empty()) return f;
  if (std::fabs(record.lat) > kLargestLatitude)
    return "holds \"" + lat_typed + "\" as its latitude, beyond the pole (a latitude lies in "
           "-90..90)";
  if (std::fabs(record.lon) > kLargestLongitude)
    return "holds \"" + lon_typed + "\" as its longitude, more than a full turn (a longitude "
           "lies in -360..360)";
  return {};
}

// The rewrite writes the new record beside the file (or the target of a
// link of that name) and renames it over it: that directory must be
// writable.
std::string rewrite_fault(const std::string& path) {
  std::string target;
  if (const int err = rewrite_target(path, target); err != 0)
    return std::string("cannot be rewritten: its target cannot be found (") + std::strerror(err) +
           ")";
  const std::string directory = containing_directory(target);
  if (::access(directory.c_str(), W_OK | X_OK) != 0)
    return "cannot be rewritten: each frame writes its fix to \"" + replacement_name(target) +
           "\" and renames it over \"" + target + "\", and the directory \"" + directory +
           "\" does not allow it (" + std::strerror(errno) + ")";
  return {};
}

// The file as a frame reads it: the record, and the message that refuses
// it (empty when it can be used).
std::string storm_center_fault(const std::string& path, StormCenterRecord& record) {
  const SmallFileRead read = read_small_file(path, kStormCenterLimit);
  if (read.fault != SmallFileFault::None)
    return storm_center_message(path, small_file_fault_text(read, kStormCenterLimit) +
                                          std::string(kStormCenterForm));
  if (auto reason = record_fault(read.content, record); !reason.empty())
    return storm_center_message(path, reason + std::string(kStormCenterForm));
  if (auto reason = rewrite_fault(path); !reason.empty())
    return storm_center_message(path, reason);
  return {};
}

// A first guess that maps outside the usable window at the initial time:
// the fix keeps its position, the fields are read at the nearest point of
// the window.
void warn_first_guess_outside(const StormCenterRecord& previous, int i, int j) {
  error_stream() << "tevanor: warning: the first guess of \"" << kStormCenterFile
                 << "\" (latitude " << shortest_text(previous.lat) << ", longitude "
                 << shortest_text(previous.lon)
                 << ") lies outside the domain's usable window at the initial time: the "
                    "storm's fields are read at the window's nearest point (column "
                 << i << ", row " << j << "), and the track keeps the first guess\n";
}

}  // namespace

StormCenterRecord read_storm_center(const std::string& path) {
  StormCenterRecord record;
  if (auto fault = storm_center_fault(path, record); !fault.empty()) fail_run(fault);
  return record;
}

std::optional<StormCenterRecord> usable_storm_center(const std::string& path) {
  StormCenterRecord record;
  if (!storm_center_fault(path, record).empty()) return std::nullopt;
  return record;
}

void check_frame_order(const FrameScalars& frame, const std::string& path) {
  const std::optional<StormCenterRecord> usable = usable_storm_center(path);
  if (!usable) return;
  const StormCenterRecord& held = *usable;
  if (!(frame.xtime < held.xtime)) return;
  stop_run("tevanor: the frame " + time_stamp_text(frame.date_str) + " at " +
               shortest_fixed_text(frame.xtime) + " minutes comes before the " +
               shortest_fixed_text(held.xtime) + " minutes held in \"" + path +
               "\"; run the frames of a forecast in forecast-time order",
           kStopFailed);
}

void write_storm_center(const std::string& path, const StormCenterRecord& record) {
  OutputFile file(path, FileKind::RewrittenText);
  file.open();
  for (const std::string& line :
       FreeFormat().real(record.lat).real(record.lon).real(record.xtime).records())
    file.write_line(line);
  file.close();
}

void locate_storm_centre(const StormCenterRecord& previous, const GridSizes& sizes,
                         const DomainAttributes& domain, const FrameScalars& frame,
                         const AGridFields& fields, const GridGeometry& geometry,
                         StormFix& fix) {
  const UsableWindow w = usable_window(sizes);
  if (w.first_i > w.last_i || w.first_j > w.last_j)
    stop_run("tevanor: the A-grid of " + std::to_string(sizes.nx) + " x " +
                 std::to_string(sizes.ny) +
                 " points is too small for the storm centre search (at least 7 x 7)",
             kStopFailed);

  // The previous position on the grid.
  fix.storm_lat = previous.lat;
  fix.storm_lon = previous.lon;
  float lon = previous.lon, lat = previous.lat, rlon_c = 0.0f, rlat_c = 0.0f;
  convert_latlon(kEarthToRotated, lon, lat, rlon_c, rlat_c, domain.cen_lon, domain.cen_lat);
  fix.storm_i = grid_nint((rlon_c - geometry.rotated_lon_at(1)) / domain.dx) + 1;
  fix.storm_j = grid_nint((rlat_c - geometry.rotated_lat_at(1)) / domain.dy) + 1;

  const bool after_initial = frame.xtime > 0.0f;
  if (after_initial) {
    const float elapsed_s = (frame.xtime - previous.xtime) * kSecondsPerMinute;
    move_first_guess(elapsed_s, sizes, domain, fields, geometry, w, fix);
  } else {
    // The fields are read at and about the fix: keep it in the window.
    const int i = std::clamp(fix.storm_i, w.first_i, w.last_i);
    const int j = std::clamp(fix.storm_j, w.first_j, w.last_j);
    if (i != fix.storm_i || j != fix.storm_j) warn_first_guess_outside(previous, i, j);
    fix.storm_i = i;
    fix.storm_j = j;
  }

  const int gi = fix.storm_i, gj = fix.storm_j;
  fix.pmin = circle_minimum(fields.p0, search_circle(gi, gj, kPminRadius, domain, w));

  if (after_initial) search_radii(gi, gj, domain, fields, geometry, w, fix);

  fix.well_defined = well_inside_window(fix, sizes, domain);
}

void check_fix_finite(const StormFix& fix, float xtime) {
  struct Value {
    const char* what;
    float value;
  };
  const Value values[] = {{"latitude", fix.storm_lat},
                          {"longitude", fix.storm_lon},
                          {"minimum pressure", fix.pmin},
                          {"forecast minutes (XTIME)", xtime}};
  for (const Value& v : values)
    if (!std::isfinite(v.value))
      stop_run(std::string("tevanor: the storm fix's ") + v.what +
                   " is not a finite number: the frame is not written and \"" +
                   std::string(kStormCenterFile) + "\" keeps the last good fix",
               kStopFailed);
}

void search_storm_centre(const GridSizes& sizes, const DomainAttributes& domain,
                         const FrameScalars& frame, const AGridFields& fields,
                         const GridGeometry& geometry, StormFix& fix, const std::string& path) {
  const StormCenterRecord previous = read_storm_center(path);
  locate_storm_centre(previous, sizes, domain, frame, fields, geometry, fix);
  check_fix_finite(fix, frame.xtime);
  write_storm_center(path, {fix.storm_lat, fix.storm_lon, frame.xtime});
}

}  // namespace tevanor
