// The glow around the painters' text: a white-on-black mask becomes a grid
// of grey levels, a weighted neighbourhood maximum spreads it, and the grid
// goes back into a 32-bit bitmap as its alpha.
//
//   integer grid          rows x cols cells as row pointers: AllocGrid, FreeGrid
//   BitmapToGrayGrid      the grey levels of a bitmap's rectangle
//   GreyLevelsInto        the same into a grid the caller holds
//   Filter                one output cell from a source grid
//   NeighborWeightedFilter  kernel-weighted neighbourhood maximum
//   FilterFactory         makes and takes back filters
//   OuterGlowFilterFactory  the glow kernel (radius, flat core, opacity), cached
//   FilterGlow            a filter over the ink of a grid only
//   SetAlphaFromGrid[Premultiplied]  a grid written into a 32-bit bitmap's alpha
#pragma once

#include <windows.h>

#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

// A grid of rows x cols cells; the cells are not initialised.
void AllocGrid(int**& grid, unsigned rows, int cols);
void FreeGrid(int** grid, unsigned rows);

// A new grid of the rectangle's height x width with the grey level (0 to
// 255) of each of its pixels; pixels outside the bitmap count as black. A
// bitmap that is neither pf24bit nor pf32bit is first made pf24bit.
void BitmapToGrayGrid(TBitmap* bitmap, const TRect& rect, int**& grid);
// The same into grid, which already holds the rectangle's height x width
// cells.
void GreyLevelsInto(TBitmap* bitmap, const TRect& rect, int** grid);

class Filter {
public:
    Filter() = default;
    virtual ~Filter() = default;
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // The output for cell (i, j) of the rows x cols grid that starts at
    // [rowOffset][colOffset] of source.
    virtual int Apply(int** source, int rowOffset, int colOffset, int rows, int cols, int i,
                      int j) = 0;
};

// dest[destRowOffset + i][destColOffset + j] = filter->Apply(..., i, j) for
// every cell of the rows x cols grid.
void ApplyFilter(Filter* filter, int** source, int rowOffset, int colOffset, int rows, int cols,
                 int** dest, int destRowOffset, int destColOffset);

// The strongest neighbour weighted by the kernel, divided by the divisor.
// Owns its kernel of (2 rx + 1) x (2 ry + 1) weights.
class NeighborWeightedFilter : public Filter {
public:
    NeighborWeightedFilter(int** kernel, int rx, int ry, int divisor);
    ~NeighborWeightedFilter() override;

    int Apply(int** source, int rowOffset, int colOffset, int rows, int cols, int i,
              int j) override;
    // dest[i][j] = Apply(source, 0, 0, rows, cols, i, j) for every cell of
    // the rows x cols grid; many times faster for a mirror-symmetric kernel
    // of weights up to 256, divisor 256 and cells of 0 to 255.
    void ApplyAll(int** source, int rows, int cols, int** dest);

    int** Kernel() const { return kernel_; }
    int Divisor() const { return divisor_; }
    int Rx() const { return rx_; }
    int Ry() const { return ry_; }

private:
    int** kernel_;
    int divisor_;
    int rx_;  // half height of the neighbourhood (rows)
    int ry_;  // half width (columns)
};

class FilterFactory {
public:
    FilterFactory() = default;
    virtual ~FilterFactory() = default;
    FilterFactory(const FilterFactory&) = delete;
    FilterFactory& operator=(const FilterFactory&) = delete;

    virtual Filter* CreateFilter(int rx, int ry) = 0;
    virtual void ReleaseFilter(Filter* filter) = 0;
};

// Builds the glow kernel and keeps the last one until radius, spread or
// opacity changes.
class OuterGlowFilterFactory : public FilterFactory {
public:
    OuterGlowFilterFactory() = default;
    ~OuterGlowFilterFactory() override;

    // The glow filter for radius rx; rx and ry must be equal.
    Filter* CreateFilter(int rx, int ry) override;
    // Deletes the filter unless it is the cached one; null is ignored.
    void ReleaseFilter(Filter* filter) override;

    // Fraction 0.0 to 1.0 of the radius that glows at full strength.
    float Spread() const { return spread_; }
    void SetSpread(float spread);
    float Opacity() const { return opacity_; }
    void SetOpacity(float opacity);
    void DropCache();

    NeighborWeightedFilter* BuildFilter(unsigned radius);
    void FillKernel(int** kernel, int size, unsigned radius, int scale);

private:
    float spread_ = 0.0f;
    float opacity_ = 1.0f;
    NeighborWeightedFilter* cached_ = nullptr;
};

// glow := filter over grey (rows x cols). A neighbour-maximum filter runs
// only over the ink's bounding box grown by its radii; inkRows and glowRows
// hold the cut rows. Returns the box outside which every glow cell is 0
// (rows x cols for another filter).
TRect FilterGlow(Filter* filter, int** grey, int rows, int cols, int** glow, std::vector<int*>& inkRows,
                 std::vector<int*>& glowRows);

// exp(-x² / (2 s))
double Gaussian(double x, double s);

// The grid becomes the alpha of the rectangle's pixels (cells above 255 are
// limited to 255, in the grid too); colours stay. Pixels outside the bitmap
// are skipped.
void SetAlphaFromGrid(TBitmap* bitmap, const TRect& rect, int** grid);
// The same, and blue, green and red are scaled by the new alpha (rounded).
void SetAlphaFromGridPremultiplied(TBitmap* bitmap, const TRect& rect, int** grid);
