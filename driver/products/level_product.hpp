// driver/products/ holds the gridded products, each writing and closing its
// own files in a frame: the sigma-, pressure- and height-level products
// (with this shared writer of theirs and the pressure-level fields), the
// swath product, the basic and surface products (basic_fields, the
// standard latlon grid, basic_product), the storm cylinder (its sampling
// and cylinder_files) and the CFAD product.
//
// What the level products (sigma levels, pressure levels, height levels)
// share: one frame of records on the product grid, the surface field stack
// first and then each level field level by level, and the rotated and the
// standard descriptor of the data file.
//
// Product grid: the A-grid (DX, DY) or, when refine_levels is on, the
// threefold refined grid of 3nx - 2 by 3ny - 2 points with spacings
// DX * 0.33333334 and DY * 0.33333334. On the refined grid every plane is
// refined and then clamped (interp_kernels.hpp) before it is written; on the
// A-grid the arrays are written as they are.
//
// Both descriptors are built and checked before the first record of the
// frame is written, so a frame that cannot be described leaves the data
// file as it was. Then: the records, the rotated descriptor, the standard
// descriptor, and the three files are closed in this order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "agrid_fields.hpp"
#include "descriptor.hpp"
#include "grid_axes.hpp"
#include "grid_geometry.hpp"
#include "output_file.hpp"
#include "run_settings.hpp"
#include "surface_stack_lines.hpp"

namespace tevanor {

// The data file and the two descriptors of one level product.
struct LevelProductFiles {
  OutputFile& data;
  OutputFile& rotated;
  OutputFile& standard;
};

// The clamp of a level field on the refined grid.
enum class LevelClamp {
  None,
  NonNegative,       // max(value, 0): qq, cw
  RelativeHumidity,  // min(value, 100) where defined: rh
  DewPoint,          // min(value, tt at the same point and level): td
};

struct LevelFieldSpec {
  std::string_view name;
  const Field3* field = nullptr;
  std::string_view rotated_description;   // the text from column 21
  std::string_view standard_description;
  LevelClamp clamp = LevelClamp::None;
  // When set, called (from any thread) before a record of the field is
  // made: the field may still be in the making when the product begins.
  std::function<void()> before_reading;
};

// The level fields the sigma, pressure and height products write, in record
// order: uu vv ww tt td qt gh pp qq cw rh.
inline constexpr int kLevelFieldCount = 11;
using LevelFieldArrays = std::array<const Field3*, kLevelFieldCount>;

// The specs of the fields given, in that order, each with its two
// descriptions and its clamp; a product passes nullptr for a field it does
// not write.
std::vector<LevelFieldSpec> level_field_specs(const LevelFieldArrays& fields);

struct LevelProductSpec {
  std::string_view data_file;  // named on the DSET lines
  std::string_view rotated_title, standard_title;
  std::vector<VariableLine> rotated_stack, standard_stack;  // 22 lines each
  DescriptorAxis z_axis;                 // its count is every field's level count
  std::vector<LevelFieldSpec> fields;    // in record order
  const Field3* temperature = nullptr;   // the reference of the DewPoint clamp
  // When set, called on the writing thread as records are written, with
  // the number of leading fields (in record order) that are no longer
  // read: every record of them is written, and the temperature counts only
  // once the fields whose clamp reads it are written too.
  std::function<void(std::size_t fields)> fields_done;
};

// A spec with its data file, its two titles and the two surface stacks in
// the wording of the precipitation switch (accumulated or per interval);
// the caller rewords stack lines as its product needs and sets the z axis,
// the fields and the temperature.
LevelProductSpec level_product_spec(std::string_view data_file, std::string_view rotated_title,
                                    std::string_view standard_title, bool accumulate_precip);

// The 22 planes of the surface field stack, in stack order (xx and yy from
// the geometry, the others from the A-grid field set).
using SurfaceStackPlanes = std::array<const Field2*, kSurfaceStackPlanes>;
SurfaceStackPlanes surface_stack_planes(const AGridFields& fields, const GridGeometry& geometry);

// The grid a level product's records hold.
ProductGrid level_product_grid(const GridSizes& sizes, const DomainAttributes& domain,
                               bool refine_levels);

// Writes one frame of a level product: records, descriptors, close. A
// field whose shape is not the A-grid's (with the z axis's level count), or
// a descriptor that would be broken (descriptor_fault), ends the run with a
// diagnostic (exit status 127) before anything is written.
void write_level_product(const LevelProductSpec& spec, const SurfaceStackPlanes& stack,
                         const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, LevelProductFiles files);

}  // namespace tevanor
