// What a painter's draw needs only while it runs, one set a thread:
//   KeptGrid                          a grid whose cells are kept from draw to draw
//   TRadiateTextPainter::DrawScratch  the set: the text layer, the blends'
//                                     copies of the canvas, the filter's grids
//   ScratchUse                        one draw through a set
// TRadiateTextPainter::Shared (DrawScratch.cpp) gives a painter its thread's
// set. The bitmaps and grids grow to the largest draw; what grows beyond
// 64 KB a bitmap (16,384 cells a grid) is let go when the outermost draw
// ends.
#pragma once

#include <vector>

#include "gui/Painter/TextPainter.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

// A grid whose cells live in one block kept from draw to draw.
class KeptGrid {
public:
    void LetGoIfLargerThan(long long cells);
    // The grid resized to rows x cols (a negative count as 0); its cells
    // hold what they held, so a caller writes every cell it reads.
    int** Rows(int rows, int cols);

private:
    std::vector<int> cells_;
    std::vector<int*> rows_;
};

struct TRadiateTextPainter::DrawScratch {
    TBitmap layer;  // the ARGB text layer of plain text
    // First the white text on black behind an ARGB text layer, then
    // DrawBlended's copy of the canvas: the mask is done with before the
    // layer is blended, so one bitmap serves both.
    TBitmap blended32;
    TBitmap blended24;  // DrawBlendedSoftware's
    KeptGrid grey;
    KeptGrid glow;
    std::vector<int*> inkRows;   // the grey grid's rows, cut to the ink box
    std::vector<int*> glowRows;  // the glow grid's rows, likewise
    // Where the last RenderGlow's alpha can be non-zero, relative to its
    // rectangle; empty when the mask held no ink.
    TRect glowBox;
    int draws = 0;  // draws in progress (a draw may make others)

    // Lets go of what a draw grew beyond the size that is kept.
    void LetGoOversized();
};

// One draw through a painter's set (null: none); when the outermost draw
// ends, what it grew beyond the kept size goes.
class ScratchUse {
public:
    explicit ScratchUse(TRadiateTextPainter::DrawScratch* scratch);
    ~ScratchUse();
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;

private:
    TRadiateTextPainter::DrawScratch* scratch_;
};
