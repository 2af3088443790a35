// Windowless widgets of the kit.
//   VqAlphaFormat   how an image's alpha is stored (gui/controls/VqAlphaFormat.h)
//   vq::VqWidget    a rectangle without a window inside a parent widget or,
//                   as a root, inside one windowed host control: bounds,
//                   state, caption, alpha settings, children it owns, mouse
//                   routing with a capture chain, painting into a bitmap with
//                   clipping
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/controls/VqAlphaFormat.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"
#include "platform/vcl/VclString.h"


namespace vq {

class VqWidget;

using WidgetNotifyEvent = TClosure<void(VqWidget* Sender)>;
using WidgetMouseEvent = TClosure<void(VqWidget* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using WidgetMouseMoveEvent = TClosure<void(VqWidget* Sender, TShiftState Shift, int X, int Y)>;

enum WidgetStyle {
    wsGroup,           // enabling reaches the children; presses and moves routed to a child also reach this widget
    wsAlphaBuffer,     // paints through a 32-bit buffer blended into the target
    wsClickOnRelease,  // a left release while the widget holds its own capture clicks it
};
using WidgetStyles = vcl::EnumSet<WidgetStyle>;

class VqWidget {
public:
    VqWidget();
    // Deletes every child (which deletes its own), then leaves the parent's list.
    virtual ~VqWidget();
    VqWidget(const VqWidget&) = delete;
    VqWidget& operator=(const VqWidget&) = delete;

    // True for a point (in the parent's coordinates) inside the bounds.
    virtual bool HitTest(int x, int y);
    // Told the capture child after every routed press when this widget is a listener.
    virtual void CaptureChanged(VqWidget* holder) {}
    // Leaves the old parent's list and joins the new one's on top.
    virtual void SetParent(VqWidget* parent);
    // Store only: no repaint, no OnResize.
    virtual void SetLeft(int left) { left_ = left; }
    virtual void SetTop(int top) { top_ = top; }
    virtual void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    virtual void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    virtual void SetEnabled(bool value);
    virtual void SetVisible(bool value);
    virtual void SetCaption(const UnicodeString& caption);
    virtual void SetAutoSize(bool value) { autoSize_ = value; }
    // Draws the widget's own content into target with its top-left corner at rect's.
    virtual void Paint(TBitmap* target, const TRect& rect) {}
    virtual void KeyDown(WORD& key, TShiftState shift) {}
    virtual void KeyUp(WORD& key, TShiftState shift) {}
    // Hooks of the routing, in the widget's own coordinates.
    virtual void MouseMove(TShiftState shift, int x, int y) {}
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) {}
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) {}
    virtual void MouseLeave() {}
    virtual void MouseEnter() {}
    virtual void Click() {}
    virtual bool CanAutoSize(int& width, int& height) { return true; }
    virtual bool CanResize(int& width, int& height) { return true; }

    // Moves and sizes the widget when CheckNewSize accepts; fires OnResize
    // after a change of size. Requests no repaint.
    void SetBounds(int left, int top, int width, int height);
    bool CheckNewSize(int& width, int& height);
    void SetAlphaValue(std::uint8_t value);
    // A child asks its parent, a root its host; a widget with neither does nothing.
    void Invalidate();

    // Appends to the children (no duplicate test; the child's Parent is not set).
    void AddChild(VqWidget* child);
    // Removes every occurrence; a child that held this widget's capture or
    // was its listener is neither any more.
    void RemoveChild(VqWidget* child);
    // The topmost visible and enabled child whose HitTest takes (x, y), or null.
    VqWidget* ChildAt(int x, int y);
    int ChildCount() const { return children_ ? static_cast<int>(children_->size()) : 0; }
    VqWidget* Child(int index) const;

    bool HasCapture() const { return captureHolder_ != nullptr; }
    // The child that holds this widget's capture, or null (none, or this widget itself).
    VqWidget* GetCaptureChild() const { return captureHolder_ == this ? nullptr : captureHolder_; }
    VqWidget* CaptureHolder() const { return captureHolder_; }
    void SetCaptureTo(VqWidget* holder);
    void ReleaseCaptureChain();

    // Routing entry points, (x, y) in the parent's coordinates.
    void HandleMouseMove(TShiftState shift, int x, int y);
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void HandleMouseLeave();
    void HandleMouseEnter();
    void HandleClick();
    // Space and Enter from the host; nothing here.
    void HandleKeyDown(WORD& key, TShiftState shift) {}
    void HandleKeyUp(WORD& key, TShiftState shift) {}

    // Paints the widget and its subtree into target at (Left, Top) of the
    // target's current coordinates.
    void PaintTo(TBitmap* target) { DoPaint(target); }
    void DoPaint(TBitmap* target);
    void PaintChildren(TBitmap* target);
    // Blends image into target at pos by AlphaFormat and AlphaValue.
    void DrawImage(TBitmap* target, const TPoint& pos, TBitmap* image);

    int LargestWidth() const { return largestWidth_; }
    int LargestHeight() const { return largestHeight_; }
    VqWidget* Parent() const { return parent_; }
    WidgetStyles Style() const { return style_; }
    void SetStyle(WidgetStyles style) { style_ = style; }
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    bool AutoSize() const { return autoSize_; }
    bool TransparentHit() const { return transparentHit_; }
    void SetTransparentHit(bool value) { transparentHit_ = value; }
    std::uint8_t HitAlphaLimit() const { return hitAlphaLimit_; }
    void SetHitAlphaLimit(std::uint8_t value) { hitAlphaLimit_ = value; }
    std::uint8_t AlphaValue() const { return alphaValue_; }
    VqAlphaFormat AlphaFormat() const { return alphaFormat_; }
    void SetAlphaFormat(VqAlphaFormat format) { alphaFormat_ = format; }
    bool Hovered() const { return hovered_; }
    // The windowed host of a root widget (the kit's host control); null for children.
    TCustomControl* Host() const { return host_; }
    void SetHost(TCustomControl* host) { host_ = host; }
    TPoint ScrollOrigin() const { return scrollOrigin_; }
    VqWidget* Listener() const { return listener_; }
    const UnicodeString& Caption() const { return caption_; }

    WidgetNotifyEvent OnPaint;
    WidgetNotifyEvent OnClick;
    WidgetMouseEvent OnMouseDown;
    WidgetMouseEvent OnMouseUp;
    WidgetMouseMoveEvent OnMouseMove;
    WidgetNotifyEvent OnMouseEnter;
    WidgetNotifyEvent OnMouseLeave;
    WidgetNotifyEvent OnResize;

protected:
    // Set by descendants only: the class offers no setter.
    VqWidget* listener_ = nullptr;
    TPoint scrollOrigin_;

private:
    bool Eligible(const VqWidget* child) const { return child->visible_ && child->enabled_; }
    std::vector<VqWidget*> ChildrenCopy() const;
    // Who takes a press or release at local (lx, ly): the capture child, else the child there.
    VqWidget* ButtonTarget(int lx, int ly);
    void PaintPlain(TBitmap* target);
    void PaintBuffered(TBitmap* target);

    int largestWidth_ = 0;
    int largestHeight_ = 0;
    VqWidget* parent_ = nullptr;
    WidgetStyles style_{wsClickOnRelease};
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool autoSize_ = true;
    bool transparentHit_ = true;
    std::uint8_t hitAlphaLimit_ = 40;
    std::uint8_t alphaValue_ = 255;
    VqAlphaFormat alphaFormat_ = vafPremultiplied;
    bool hovered_ = false;
    VqWidget* captureHolder_ = nullptr;
    TCustomControl* host_ = nullptr;
    UnicodeString caption_;
    std::unique_ptr<std::vector<VqWidget*>> children_;
};

}  // namespace vq
