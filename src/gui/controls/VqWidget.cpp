/*
 * Implements a tree of windowless widgets in which each widget owns its children through a list of
 * raw pointers, deletes them when it is destroyed, and keeps a parent pointer that SetParent and
 * the destructor keep in step with that list. Mouse input enters in the parent's coordinates, and
 * each level converts it to local coordinates by subtracting its position and adding
 * scrollOrigin_. Each level then hands the event to its capture child or to the topmost eligible
 * child under the point, so a press pins later moves and releases to the same child until the
 * capture chain is released. Repaint requests climb parent links to the root's host, and painting
 * walks the tree into one bitmap, optionally through a 32-bit buffer.
 */
#include "gui/controls/VqWidget.h"

#include <algorithm>

#include "gui/graphics/image.h"
#include "platform/Assert.h"
#include "platform/Handles.h"
#include "platform/vcl/SizeCheck.h"

namespace vq {

VqWidget::VqWidget() = default;

VqWidget::~VqWidget() {
    if (children_) {
        // The child's parent pointer is cleared before deleting it, because its destructor would
        // otherwise call RemoveChild on this widget and erase from children_ while this range-for
        // still walks it.
        for (VqWidget* child : *children_) {
            child->parent_ = nullptr;  // it must not leave a list that goes with us
            delete child;
        }
        children_.reset();
    }
    // A widget deleted on its own must not stay behind in its parent's list.
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
    }
}

bool VqWidget::HitTest(int x, int y) {
    // The bounds are half-open: with left 10 and width 20, x from 10 to 29 hits and x 30 misses.
    return x >= left_ && x < left_ + width_ && y >= top_ && y < top_ + height_;
}

// Returning on the same parent keeps AddChild from appending a duplicate entry. AddChild appends,
// so the joined widget becomes the topmost for ChildAt and is painted last.
void VqWidget::SetParent(VqWidget* parent) {
    if (parent == parent_) {
        return;
    }
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->AddChild(this);
    }
}

void VqWidget::SetEnabled(bool value) {
    if (value == enabled_) {
        return;
    }
    enabled_ = value;
    if (style_.Contains(wsGroup)) {
        // Iterates over a snapshot of the children, so the loop does not rely on the list staying
        // unchanged while the virtual SetEnabled runs in each child.
        for (VqWidget* child : ChildrenCopy()) {
            child->SetEnabled(value);
        }
    }
    Invalidate();
}

void VqWidget::SetVisible(bool value) {
    if (value == visible_) {
        return;
    }
    visible_ = value;
    Invalidate();
}

void VqWidget::SetCaption(const UnicodeString& caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    Invalidate();
}

void VqWidget::SetBounds(int left, int top, int width, int height) {
    // CheckNewSize may adjust width and height in place through the resize hooks; a refusal also
    // leaves left and top unchanged.
    if (!CheckNewSize(width, height)) {
        return;
    }
    // Computed before the fields are overwritten, so a pure move does not fire OnResize.
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The largest sizes only ever grow and size the paint buffer: 100x40 followed by 80x50 leaves
    // 100x50.
    largestWidth_ = std::max(largestWidth_, width_);
    largestHeight_ = std::max(largestHeight_, height_);
    if (resized) {
        OnResize(this);
    }
}

bool VqWidget::CheckNewSize(int& width, int& height) {
    // The lambdas route to the virtual hooks, so descendants' CanResize and CanAutoSize take part
    // and may change the size.
    return vcl::CheckNewSize(
        autoSize_, width, height, [this](int& w, int& h) { return CanResize(w, h); },
        [this](int& w, int& h) { return CanAutoSize(w, h); });
}

void VqWidget::SetAlphaValue(std::uint8_t value) {
    alphaValue_ = value;
    Invalidate();
}

void VqWidget::Invalidate() {
    if (parent_ != nullptr) {
        parent_->Invalidate();
    } else if (host_ != nullptr) {
        host_->Invalidate();
    }
}

void VqWidget::AddChild(VqWidget* child) {
    // The vector is allocated on the first child only, so a leaf widget carries none.
    if (!children_) {
        children_ = std::make_unique<std::vector<VqWidget*>>();
    }
    children_->push_back(child);
}

void VqWidget::RemoveChild(VqWidget* child) {
    // Only the list changes here; the child's parent pointer is left to SetParent or the
    // destructor.
    if (children_) {
        children_->erase(std::remove(children_->begin(), children_->end(), child), children_->end());
    }
    // A child that leaves (or goes) must not be called on through the capture
    // chain or as the listener afterwards.
    if (captureHolder_ == child) {
        captureHolder_ = nullptr;
    }
    if (listener_ == child) {
        listener_ = nullptr;
    }
}

VqWidget* VqWidget::Child(int index) const {
    VQ_ASSERT(index >= 0 && index < ChildCount());
    return (*children_)[static_cast<size_t>(index)];
}

VqWidget* VqWidget::ButtonTarget(int lx, int ly) {
    VqWidget* target = GetCaptureChild();
    return target != nullptr ? target : ChildAt(lx, ly);
}

std::vector<VqWidget*> VqWidget::ChildrenCopy() const {
    return children_ ? *children_ : std::vector<VqWidget*>();
}

VqWidget* VqWidget::ChildAt(int x, int y) {
    if (!children_) {
        return nullptr;
    }
    // Scans from the back because later children are painted over earlier ones, so the topmost one
    // wins a point they share.
    for (auto it = children_->rbegin(); it != children_->rend(); ++it) {
        if (Eligible(*it) && (*it)->HitTest(x, y)) {
            return *it;
        }
    }
    return nullptr;
}

void VqWidget::SetCaptureTo(VqWidget* holder) {
    if (holder == captureHolder_) {
        return;
    }
    // Releasing the old holder's chain clears capture on every level below it as well.
    if (captureHolder_ != nullptr) {
        captureHolder_->ReleaseCaptureChain();
    }
    captureHolder_ = holder;
}

void VqWidget::ReleaseCaptureChain() {
    // A widget holding its own capture ends the chain; recursing into itself would never stop.
    if (captureHolder_ != nullptr && captureHolder_ != this) {
        captureHolder_->ReleaseCaptureChain();
    }
    captureHolder_ = nullptr;
}

void VqWidget::HandleMouseMove(TShiftState shift, int x, int y) {
    if (!enabled_ || !visible_) {
        return;
    }
    // Example: a widget at left 50 with scroll origin x 10 turns parent x 70 into local 30.
    // PaintBuffered reads its buffer from the same scroll origin, so hits and pixels agree.
    const int lx = x - left_ + scrollOrigin_.x;
    const int ly = y - top_ + scrollOrigin_.y;
    VqWidget* target = GetCaptureChild();
    // Capture lasts only while the left button stays down, so a move without it drops the whole
    // chain.
    if (target != nullptr && !shift.Contains(ssLeft)) {
        SetCaptureTo(nullptr);
        target = nullptr;
    }
    const std::vector<VqWidget*> children = ChildrenCopy();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        VqWidget* child = *it;
        // The target is taken once, from the back of the list, so only the topmost hit child is
        // chosen. Every other child gets a leave, which is a no-op unless it was hovered.
        if (target == nullptr && Eligible(child) && child->HitTest(lx, ly)) {
            target = child;
        }
        if (child != target) {
            child->HandleMouseLeave();
        }
    }
    HandleMouseEnter();
    if (target != nullptr) {
        target->HandleMouseMove(shift, lx, ly);
        // When a child takes the move, this widget's own MouseMove hook is skipped; only wsGroup
        // also fires its event.
        if (style_.Contains(wsGroup)) {
            OnMouseMove(this, shift, lx, ly);
        }
    } else {
        MouseMove(shift, lx, ly);
        OnMouseMove(this, shift, lx, ly);
    }
}

void VqWidget::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!enabled_ || !visible_) {
        return;
    }
    const int lx = x - left_ + scrollOrigin_.x;
    const int ly = y - top_ + scrollOrigin_.y;
    VqWidget* target = ButtonTarget(lx, ly);
    if (target != nullptr) {
        // Capture is set before forwarding, so the child's own press can capture at its level
        // underneath, and the release comes back to the same child wherever the pointer is.
        SetCaptureTo(target);
        target->HandleMouseDown(button, shift, lx, ly);
    }
    if (target == nullptr || style_.Contains(wsGroup)) {
        if (target == nullptr) {
            // A press that no child takes captures this widget itself, which is what makes
            // HasCapture true for the click on release.
            SetCaptureTo(this);
        }
        MouseDown(button, shift, lx, ly);
        OnMouseDown(this, button, shift, lx, ly);
    }
    if (listener_ != nullptr) {
        // The listener receives null when this widget holds its own capture, because
        // GetCaptureChild hides self-capture.
        listener_->CaptureChanged(GetCaptureChild());
    }
}

void VqWidget::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!enabled_ || !visible_) {
        return;
    }
    const int lx = x - left_ + scrollOrigin_.x;
    const int ly = y - top_ + scrollOrigin_.y;
    VqWidget* target = ButtonTarget(lx, ly);
    if (target != nullptr) {
        target->HandleMouseUp(button, shift, lx, ly);
        // Capture unwinds bottom-up: once the child no longer holds any capture, this level lets
        // go too.
        if (!target->HasCapture()) {
            SetCaptureTo(nullptr);
        }
        return;
    }
    // Reaching here with capture means self-capture, since a capture child would have been the
    // target above. A non-left release keeps the capture.
    if (button == mbLeft && HasCapture()) {
        if (style_.Contains(wsClickOnRelease)) {
            HandleClick();
        }
        SetCaptureTo(nullptr);
    }
    MouseUp(button, shift, lx, ly);
    OnMouseUp(this, button, shift, lx, ly);
}

void VqWidget::HandleClick() {
    Click();
    OnClick(this);
}

void VqWidget::HandleMouseEnter() {
    // HandleMouseMove calls this on every move; the hovered_ flag makes enter fire once per hover.
    if (hovered_) {
        return;
    }
    hovered_ = true;
    MouseEnter();
    OnMouseEnter(this);
}

void VqWidget::HandleMouseLeave() {
    if (!hovered_) {
        return;
    }
    // Children leave depth-first before this widget, and dropping capture ends any drag at this
    // level.
    for (VqWidget* child : ChildrenCopy()) {
        child->HandleMouseLeave();
    }
    SetCaptureTo(nullptr);
    hovered_ = false;
    MouseLeave();
    OnMouseLeave(this);
}

void VqWidget::DoPaint(TBitmap* target) {
    // An invisible widget skips its whole subtree, and OnPaint fires after the children are drawn.
    if (!visible_) {
        return;
    }
    if (style_.Contains(wsAlphaBuffer)) {
        PaintBuffered(target);
    } else {
        PaintPlain(target);
    }
    OnPaint(this);
}

void VqWidget::PaintPlain(TBitmap* target) {
    const platform::DcPlacement placement(target->Canvas()->Handle(), left_, top_, width_, height_);
    // The widget's own content is drawn at the local origin, and the children are painted while
    // the placement object is still alive.
    Paint(target, TRect(0, 0, width_, height_));
    PaintChildren(target);
}

void VqWidget::PaintBuffered(TBitmap* target) {
    TBitmap buffer;
    buffer.SetPixelFormat(pf32bit);
    buffer.Canvas()->Brush()->SetColor(clBlack);
    // The buffer is sized to the largest size ever set rather than the current one, so content
    // scrolled out of view still has room.
    buffer.SetSize(largestWidth_, largestHeight_);
    Paint(&buffer, TRect(0, 0, largestWidth_, largestHeight_));
    PaintChildren(&buffer);

    const platform::DcPlacement placement(target->Canvas()->Handle(), left_, top_, width_, height_);
    const TRect rect(0, 0, width_, height_);
    const TPoint source = scrollOrigin_;
    // Reading the buffer from scrollOrigin_ shows the scrolled part: an origin y of 30 puts buffer
    // row 30 at the widget's top.
    AlphaBlendBitmapClipped(target, &rect, &buffer, &source, 255);
}

void VqWidget::PaintChildren(TBitmap* target) {
    for (VqWidget* child : ChildrenCopy()) {
        child->DoPaint(target);
    }
}

void VqWidget::DrawImage(TBitmap* target, const TPoint& pos, TBitmap* image) {
    const TRect rect(pos.x, pos.y, pos.x + image->Width(), pos.y + image->Height());
    const TPoint origin(0, 0);
    // Premultiplied images blend directly with alphaValue_. A target that is not 32-bit takes the
    // software blend, which reads the image's alpha straight.
    if (alphaFormat_ == vafPremultiplied) {
        AlphaBlendBitmapClipped(target, &rect, image, &origin, alphaValue_);
    } else if (target->PixelFormat() != pf32bit) {
        BlendBitmapClipped(target, &rect, image, &origin, alphaValue_);
    } else {
        // Premultiplies the image in place, so the caller must pass a copy it can afford to change
        // on every draw.
        PremultiplyAlpha(image);
        if (alphaFormat_ == vafIgnored) {
            CopyBitmapToBitmap(target, &rect, image, &origin);
        } else {
            AlphaBlendBitmapClipped(target, &rect, image, &origin, alphaValue_);
        }
    }
}

}  // namespace vq
