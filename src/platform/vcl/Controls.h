// Components and controls of the platform layer, thin over Win32.
//   vcl::EnumSet      a small set of enumeration values (TShiftState, styles)
//   TComponent        Owner / Components: an owner frees what it owns, last first
//   TControl          Parent, bounds, Visible, Enabled, Font, Color, text,
//                     mouse events, AutoSize through CheckNewSize
//   TGraphicControl   a control without a window, painted on its parent's DC
//                     through its own Canvas
//   TWinControl       owns exactly one HWND, made on demand; one static window
//                     procedure -> WndProc -> Dispatch -> DefaultHandler; lists
//                     its child controls and routes mouse messages to the
//                     windowless ones, telling them when the mouse enters and
//                     leaves them; PaintTo renders it into any DC
//   TCustomControl    a windowed control with a Canvas and Paint
//   TWndMethod        the closure type of WindowProc, which a user of a
//                     control may replace to see its messages first
//
// Owner is not parent: the owner frees, the parent only lists its children for
// painting and routing. A parent that goes first detaches its children and
// destroys their windows; the children live on until their owner frees them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"
#include "platform/vcl/VclString.h"

namespace vcl {

// A set of up to 32 values of an enumeration whose values are 0 to 31.
template <class Enum>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<Enum> values) {
        for (Enum value : values) {
            bits_ |= Bit(value);
        }
    }

    constexpr bool Contains(Enum value) const { return (bits_ & Bit(value)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    EnumSet& operator<<(Enum value) {
        bits_ |= Bit(value);
        return *this;
    }
    EnumSet& operator>>(Enum value) {
        bits_ &= ~Bit(value);
        return *this;
    }
    constexpr bool operator==(const EnumSet& other) const { return bits_ == other.bits_; }
    constexpr bool operator!=(const EnumSet& other) const { return bits_ != other.bits_; }

private:
    static constexpr std::uint32_t Bit(Enum value) { return std::uint32_t{1} << static_cast<unsigned>(value); }
    std::uint32_t bits_ = 0;
};

}  // namespace vcl

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };
using TShiftState = vcl::EnumSet<TShiftStateFlag>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The shift state of a mouse message's key flags (MK_*), with Alt read from
// the keyboard.
TShiftState MouseShiftState(WPARAM keyFlags);
// The shift state of the keyboard now (Shift, Ctrl, Alt).
TShiftState KeyboardShiftState();

using TMouseEvent = TClosure<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TClosure<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TClosure<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// A window message as the control's handlers see it.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TWndMethod = TClosure<void(TMessage& Message)>;

// Messages that a parent passes back to the child control they are about.
constexpr UINT CN_BASE = 0xBC00;
// A child's WM_NOTIFY, reflected to the child (same parameters and result).
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

enum TComponentStateFlag { csLoading, csReading, csDestroying };
using TComponentState = vcl::EnumSet<TComponentStateFlag>;

class TComponent : public TPersistent {
public:
    // Joins owner's list of components (null: owned by nobody).
    explicit TComponent(TComponent* owner);
    // Frees every owned component, the last inserted first, then leaves the
    // owner's list.
    ~TComponent() override;
    const char* ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;

    // Takes component into this owner's list (out of its former owner's).
    void InsertComponent(TComponent* component);
    // Leaves component unowned; nothing when it is not in the list.
    void RemoveComponent(TComponent* component);

    TComponentState ComponentState() const { return componentState_; }

    const UnicodeString& Name() const { return name_; }
    void SetName(const UnicodeString& name) { name_ = name; }

protected:
    void IncludeComponentState(TComponentStateFlag flag) { componentState_ << flag; }
    void ExcludeComponentState(TComponentStateFlag flag) { componentState_ >> flag; }

private:
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    TComponentState componentState_;
    UnicodeString name_;
};

enum TControlStyleFlag { csCaptureMouse, csClickEvents, csOpaque };
using TControlStyle = vcl::EnumSet<TControlStyleFlag>;

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    // Leaves the parent's list of controls.
    ~TControl() override;
    const char* ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return parent_; }
    // Leaves the old parent's list and joins the new one's, on top. A control
    // with ParentFont takes the new parent's font.
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    // Moves and sizes the control when CheckNewSize accepts the size (which
    // it may change); a refused size changes nothing.
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
    TRect ClientRect() const { return TRect(0, 0, width_, height_); }

    bool AutoSize() const { return autoSize_; }
    // Switching it on sizes the control at once (through SetBounds).
    virtual void SetAutoSize(bool value);

    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    TFont* Font() { return &font_; }
    void SetFont(TFont* font) { font_.Assign(font); }
    // Set: the control follows its parent's font. Any change of the font
    // itself clears it.
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

    const UnicodeString& Caption() const { return Text(); }
    void SetCaption(const UnicodeString& text) { SetText(text); }
    virtual const UnicodeString& Text() const { return text_; }
    virtual void SetText(const UnicodeString& text);

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle style) { controlStyle_ = style; }

    // Asks for a repaint of the whole control: a windowless one invalidates
    // its rectangle of the parent's window.
    virtual void Invalidate();

    // Puts the control above its siblings: last in its parent's list (painted
    // last, hit first) and its window, when it has one, on top.
    void BringToFront();

    // The text of the control's tooltip, shown while ShowHint is set.
    const UnicodeString& Hint() const { return hint_; }
    void SetHint(const UnicodeString& hint) { hint_ = hint; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }

    // Holds the mouse: every mouse message goes to this control until released.
    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // A mouse message in this control's client coordinates; used by the
    // window procedure and by a parent routing to a windowless child.
    void MouseMessage(TMessage& message);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    // The mouse came over the control / left it. The parent window reports
    // this for windowless controls; a windowed control that wants them
    // tracks its own window and calls MouseEnter and MouseLeave.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    virtual bool CanResize(int& newWidth, int& newHeight) { return true; }
    virtual bool CanAutoSize(int& newWidth, int& newHeight) { return true; }
    // CanResize, then with AutoSize the automatic size; false refuses.
    bool CheckNewSize(int& newWidth, int& newHeight);

    // Fire the events; descendants add behaviour and call these.
    virtual void Click() { OnClick(this); }
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseEnter() { OnMouseEnter(this); }
    virtual void MouseLeave() { OnMouseLeave(this); }

    // The platform's own handling of a font change (the font's OnChange).
    virtual void FontChanged(TObject* sender);
    // The font's or the colour's effect on an existing window.
    virtual void UpdateFontOrColor() { Invalidate(); }
    virtual void VisibleChanged() { InvalidateOnParent(BoundsRect()); }
    virtual void EnabledChanged() { Invalidate(); }
    virtual void BoundsChanged(const TRect& oldBounds);

    // Takes the parent's font without clearing ParentFont.
    void TakeParentFont();
    // Invalidates rect (in the parent's client coordinates) of the parent's window.
    void InvalidateOnParent(const TRect& rect) const;

private:
    friend class TWinControl;

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool autoSize_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    bool parentFont_ = true;
    bool takingParentFont_ = false;
    bool clicked_ = false;  // a left press with csClickEvents awaits its release
    bool showHint_ = false;
    TColor color_ = clWindow;
    TControlStyle controlStyle_{csCaptureMouse, csClickEvents};
    UnicodeString text_;
    UnicodeString hint_;
    TFont font_;
    // Expires with the control: a click handler may free the control it
    // belongs to, and the message handling must then stop at once.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// A canvas that borrows a DC for the time of one paint.
class TControlCanvas : public TCanvas {
public:
    const char* ClassName() const override { return "TControlCanvas"; }
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    const char* ClassName() const override { return "TGraphicControl"; }

    // Valid while Paint runs: the parent's paint DC with the origin at the
    // control's top-left corner, clipped to the control.
    TCanvas* Canvas() { return &canvas_; }

    // Paints the control into dc whose origin already sits at the control's
    // top-left corner (used by the parent's paint).
    void PaintOn(HDC dc);

protected:
    virtual void Paint() {}

private:
    TControlCanvas canvas_;
};

// What CreateParams tells CreateHandle.
struct TCreateParams {
    const wchar_t* ClassName = nullptr;  // null: the layer's own window class
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    // Detaches every child control (destroying its window), then destroys
    // its own window.
    ~TWinControl() override;
    const char* ClassName() const override { return "TWinControl"; }

    // The window, created on first use (the parent's first).
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    // Destroys the window (and the child windows with it); the control stays.
    void DestroyHandle();

    // Child controls in the order they joined, windowless and windowed.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;
    // The topmost visible and enabled windowless child at (x, y) of the client area.
    TGraphicControl* GraphicControlAt(int x, int y) const;

    void SetParent(TWinControl* parent) override;
    void Invalidate() override;
    void SetText(const UnicodeString& text) override;
    const UnicodeString& Text() const override;

    bool Focused() const;
    void SetFocus();

    // Where the window's messages go first: WndProc unless replaced. A
    // replacement passes what it does not take on to the value it replaced.
    // A control being freed takes its last messages itself.
    TWndMethod WindowProc;

    // The window procedure of the control: the layer's handling of a
    // message, then Dispatch. A child control's WM_NOTIFY is passed back to
    // that child as CN_NOTIFY.
    virtual void WndProc(TMessage& message);
    // The message map; the base passes every message on to DefaultHandler.
    virtual void Dispatch(TMessage& message) { DefaultHandler(message); }
    // The window class's own procedure.
    void DefaultHandler(TMessage& message);
    // Sends the message through WindowProc.
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);

    // Renders the control (frame, background, content, windowless children)
    // and its windowed children into dc with its top-left corner at (x, y).
    void PaintTo(HDC dc, int x, int y);

    // The control of a window made by this layer (null for any other window).
    static TWinControl* FindControl(HWND window);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void CreateParams(TCreateParams& params);
    // After the window exists: font, text, windowed children.
    virtual void CreateWnd();

    virtual void KeyDown(WORD& key, TShiftState shift) { OnKeyDown(this, key, shift); }
    virtual void KeyUp(WORD& key, TShiftState shift) { OnKeyUp(this, key, shift); }
    virtual void DoEnter() { OnEnter(this); }
    virtual void DoExit() { OnExit(this); }

    // Paints the control's own content into dc (the window's or a caller's).
    virtual void PaintWindow(HDC dc);
    // The windowless children that overlap the clip box of dc, in list order.
    void PaintControls(HDC dc);

    void UpdateFontOrColor() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void BoundsChanged(const TRect& oldBounds) override;
    void FontChanged(TObject* sender) override;

    // True for a window of a system class, whose own procedure paints it.
    bool SubclassesSystemClass() const { return defaultProc_ != nullptr; }

private:
    friend class TControl;
    friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);

    void CreateHandle();
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void WMPaint(TMessage& message);
    void WMEraseBackground(TMessage& message);
    bool RouteToGraphicControl(TMessage& message);
    // Tells the windowless children the mouse left (old) and entered (new).
    void SetMouseControl(TGraphicControl* control);
    // Leads the window to its control: the property and the user data.
    static void Attach(HWND window, TWinControl* control);
    void Detach(HWND window);

    HWND handle_ = nullptr;
    // The background brush, made again only when the colour changed.
    vcl::GdiObject<HBRUSH> eraseBrush_;
    TColor eraseBrushColor_ = 0;
    WNDPROC defaultProc_ = nullptr;  // set for a subclassed system window
    std::vector<TControl*> controls_;
    TGraphicControl* captureControl_ = nullptr;  // windowless child that holds the mouse
    TGraphicControl* mouseControl_ = nullptr;    // windowless child under the mouse
    mutable UnicodeString windowText_;
};

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    const char* ClassName() const override { return "TCustomControl"; }

    // Valid while Paint runs: the paint DC.
    TCanvas* Canvas() { return &canvas_; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TControlCanvas canvas_;
};
