#include "gui/Painter/DrawScratch.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace {

// Scratch of at most this many pixels or cells is kept from draw to draw
// (64 KB a 32-bit bitmap: the captions and labels of one line); a larger
// one (a box of wrapped text) is let go after its draw, so that it does not
// stay beside everything else the window holds.
constexpr long long kKeptScratchSize = 16 * 1024;

// The set of the calling thread, made when no painter holds it.
std::shared_ptr<TRadiateTextPainter::DrawScratch> ThreadDrawScratch() {
    thread_local std::weak_ptr<TRadiateTextPainter::DrawScratch> current;
    std::shared_ptr<TRadiateTextPainter::DrawScratch> scratch = current.lock();
    if (!scratch) {
        scratch = std::make_shared<TRadiateTextPainter::DrawScratch>();
        current = scratch;
    }
    return scratch;
}

}  // namespace

void KeptGrid::LetGoIfLargerThan(long long cells) {
    if (static_cast<long long>(cells_.size()) > cells) {
        std::vector<int>().swap(cells_);
        std::vector<int*>().swap(rows_);
    }
}

int** KeptGrid::Rows(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    cells_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    rows_.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        rows_[static_cast<size_t>(i)] = cells_.data() + static_cast<size_t>(i) * static_cast<size_t>(cols);
    }
    return rows_.data();
}

void TRadiateTextPainter::DrawScratch::LetGoOversized() {
    for (TBitmap* bitmap : {&layer, &blended32, &blended24}) {
        if (static_cast<long long>(bitmap->Width()) * bitmap->Height() > kKeptScratchSize) {
            bitmap->SetSize(0, 0);
        }
    }
    grey.LetGoIfLargerThan(kKeptScratchSize);
    glow.LetGoIfLargerThan(kKeptScratchSize);
}

ScratchUse::ScratchUse(TRadiateTextPainter::DrawScratch* scratch) : scratch_(scratch) {
    if (scratch_ != nullptr) {
        ++scratch_->draws;
    }
}

ScratchUse::~ScratchUse() {
    if (scratch_ != nullptr && --scratch_->draws == 0) {
        scratch_->LetGoOversized();
    }
}

TRadiateTextPainter::DrawScratch* TRadiateTextPainter::Shared() {
    const DWORD thread = GetCurrentThreadId();
    if (!shared_ || sharedThread_ != thread) {
        shared_ = ThreadDrawScratch();
        sharedThread_ = thread;
    }
    return shared_.get();
}
