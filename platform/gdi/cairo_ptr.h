// Owning handles for cairo and Pango objects.
#pragma once
#include <cairo.h>
#include <memory>

namespace gdi {

// unique_ptr calls these deleters for non-null pointers only. Each gives up one reference, so a
// surface lives on while a cairo context still refers to it.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct RegionFree {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using ContextPtr = std::unique_ptr<cairo_t, ContextFree>;
using RegionPtr = std::unique_ptr<cairo_region_t, RegionFree>;

}  // namespace gdi
