/*
 * Builds the platform layer's component ownership and control tree over Win32. TComponent frees
 * what it owns. TControl keeps bounds, visibility, font, colour and text, and turns mouse messages
 * into events. TWinControl wraps one window made on demand: each window the layer creates runs
 * ControlWindowProc (system-class windows by subclassing), which finds its control through the
 * window's user data and passes each message to WindowProc, normally WndProc, then Dispatch and
 * DefaultHandler. WndProc routes mouse messages to the windowless child under the point or holding
 * the capture, and paints its own content before its windowless children. A window's handle is
 * forgotten only at WM_NCDESTROY, where Detach clears handle_ and the routing pointers.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/Assert.h"
#include "platform/Handles.h"
#include "platform/Seams.h"
#include "platform/vcl/SizeCheck.h"

namespace {

// Registered once by RegisterControlClass and used by CreateHandle whenever CreateParams leaves
// ClassName null.
const wchar_t kWindowClassName[] = L"KorvaneVclControl";
// The window property that leads from a window to its control, for code
// that looks it up from outside. The window procedure itself reads the
// window's user data instead: a property read is a round trip to the
// window server under Wine, paid on every message.
const wchar_t kControlProperty[] = L"KorvaneVclControl";

// Client coordinates of a mouse message's lParam. The cast through short keeps negative values,
// which arrive while the mouse is captured and outside the window: a low word of 0xFFFF gives -1,
// not 65535.
int MessageX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
int MessageY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }

// The mouse messages that WndProc offers to windowless children before its own handling; wheel and
// double-click messages are not among them and take the default path.
bool IsRoutedMouseMessage(UINT msg) {
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return true;
    default:
        return false;
    }
}

// Half-open overlap test: rectangles that only share an edge do not intersect, e.g. a control with
// Right 10 and a clip box whose left is 10.
bool Intersects(const TRect& a, const RECT& b) {
    return a.Left < b.right && b.left < a.Right && a.Top < b.bottom && b.top < a.Bottom;
}

// Lends a DC to a canvas for the time of one paint.
class CanvasDcLoan {
public:
    // Binds the canvas to the DC for the loan's scope and clears it on destruction, so the canvas
    // holds a DC only while that paint runs, even if Paint throws.
    CanvasDcLoan(TCanvas& canvas, HDC dc) : canvas_(canvas) { canvas_.SetHandle(dc); }
    ~CanvasDcLoan() { canvas_.SetHandle(nullptr); }
    CanvasDcLoan(const CanvasDcLoan&) = delete;
    CanvasDcLoan& operator=(const CanvasDcLoan&) = delete;

private:
    TCanvas& canvas_;
};

}  // namespace

// Declared at file scope so that RegisterControlClass can name it and TWinControl can befriend it.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {

// The static initializer runs on the first call only, so a failed registration is never retried
// and every later call throws again. CS_HREDRAW and CS_VREDRAW make a resize repaint the whole
// window.
void RegisterControlClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = ControlWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.lpszClassName = kWindowClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered) {
        throw std::runtime_error("Error registering the window class");
    }
}

}  // namespace

// Buttons, Shift and Ctrl come from the message's key flags; Alt is not among those flags, so it
// is read from the keyboard state, where a negative value means the key is down.
TShiftState MouseShiftState(WPARAM keyFlags) {
    TShiftState shift;
    if ((keyFlags & MK_SHIFT) != 0) shift << ssShift;
    if ((keyFlags & MK_CONTROL) != 0) shift << ssCtrl;
    if ((keyFlags & MK_LBUTTON) != 0) shift << ssLeft;
    if ((keyFlags & MK_RBUTTON) != 0) shift << ssRight;
    if ((keyFlags & MK_MBUTTON) != 0) shift << ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
    return shift;
}

// Keyboard messages carry no key flags, so all three modifiers come from GetKeyState; no mouse
// button is ever included.
TShiftState KeyboardShiftState() {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift << ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift << ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
    return shift;
}

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* owner) {
    // With a null owner the component belongs to nobody and must be freed by whoever made it.
    if (owner != nullptr) {
        owner->InsertComponent(this);
    }
}

// csDestroying is set before the children go. Each child is popped and its owner_ cleared before
// delete, so its own destructor does not call RemoveComponent back into this shrinking list;
// popping from the back frees the last inserted first.
TComponent::~TComponent() {
    IncludeComponentState(csDestroying);
    while (!components_.empty()) {
        TComponent* component = components_.back();
        components_.pop_back();
        component->owner_ = nullptr;
        delete component;
    }
    // A component freed on its own leaves its owner's list, so the owner does not delete it a
    // second time later.
    if (owner_ != nullptr) {
        owner_->RemoveComponent(this);
    }
}

TComponent* TComponent::Components(int index) const {
    VQ_ASSERT(index >= 0 && index < ComponentCount());
    return components_[static_cast<size_t>(index)];
}

// Inserting into the current owner does nothing, so a component never appears twice in one list;
// removing it from a former owner first keeps it in one list only.
void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_ == this) {
        return;
    }
    if (component->owner_ != nullptr) {
        component->owner_->RemoveComponent(component);
    }
    component->owner_ = this;
    components_.push_back(component);
}

// A component not in the list is ignored and keeps its owner_.
void TComponent::RemoveComponent(TComponent* component) {
    const auto found = std::find(components_.begin(), components_.end(), component);
    if (found == components_.end()) {
        return;
    }
    components_.erase(found);
    component->owner_ = nullptr;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // Every change to font_ reaches FontChanged, which is how an explicit font change clears
    // ParentFont.
    font_.OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

// Repaints the area it covered while still listed, then leaves the parent's list so painting and
// routing stop reaching it. For a TWinControl this runs after ~TWinControl has already destroyed
// the window.
TControl::~TControl() {
    if (parent_ != nullptr) {
        if (visible_) {
            InvalidateOnParent(BoundsRect());
        }
        parent_->RemoveControl(this);
    }
}

// The old area is invalidated on the old parent before leaving it. The new parent lists the
// control last, so it paints last and is hit first.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) {
        return;
    }
    if (parent_ != nullptr) {
        if (visible_) {
            InvalidateOnParent(BoundsRect());
        }
        parent_->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->InsertControl(this);
        if (parentFont_) {
            TakeParentFont();
        }
        Invalidate();
    }
}

// CheckNewSize may alter width and height through their references before the comparison, so an
// autosized control whose computed size equals its bounds changes nothing. BoundsChanged receives
// the bounds from before the change.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (!CheckNewSize(width, height)) {
        return;
    }
    if (left == left_ && top == top_ && width == width_ && height == height_) {
        return;
    }
    const TRect oldBounds = BoundsRect();
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    BoundsChanged(oldBounds);
}

// The lambdas let the shared check call this control's virtual hooks, so descendants' overrides of
// CanResize and CanAutoSize take part.
bool TControl::CheckNewSize(int& newWidth, int& newHeight) {
    return vcl::CheckNewSize(
        autoSize_, newWidth, newHeight, [this](int& w, int& h) { return CanResize(w, h); },
        [this](int& w, int& h) { return CanAutoSize(w, h); });
}

// Reapplying the present bounds makes CheckNewSize compute the automatic size at once; switching
// AutoSize off keeps the present size.
void TControl::SetAutoSize(bool value) {
    if (value == autoSize_) {
        return;
    }
    autoSize_ = value;
    if (autoSize_) {
        SetBounds(left_, top_, width_, height_);
    }
}

// Both the old and the new rectangle are invalidated so the vacated area is repainted by the
// parent too; TWinControl overrides this to move its window instead.
void TControl::BoundsChanged(const TRect& oldBounds) {
    if (visible_) {
        InvalidateOnParent(oldBounds);
        InvalidateOnParent(BoundsRect());
    }
}

// Equal values return early, so VisibleChanged runs only on a real change; the same holds for
// SetEnabled and EnabledChanged.
void TControl::SetVisible(bool value) {
    if (value == visible_) {
        return;
    }
    visible_ = value;
    VisibleChanged();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) {
        return;
    }
    enabled_ = value;
    EnabledChanged();
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) {
        return;
    }
    parentFont_ = value;
    if (parentFont_) {
        TakeParentFont();
    }
}

// takingParentFont_ marks the Assign so that the OnChange it fires into FontChanged does not count
// as an explicit change and clear ParentFont.
void TControl::TakeParentFont() {
    if (parent_ == nullptr) {
        return;
    }
    takingParentFont_ = true;
    font_.Assign(parent_->Font());
    takingParentFont_ = false;
}

// Any font change not made by TakeParentFont detaches the control from its parent's font.
void TControl::FontChanged(TObject*) {
    if (!takingParentFont_) {
        parentFont_ = false;
    }
    UpdateFontOrColor();
}

void TControl::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    UpdateFontOrColor();
}

void TControl::SetText(const UnicodeString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    Invalidate();
}

// A hidden control asks for nothing.
void TControl::Invalidate() {
    if (visible_) {
        InvalidateOnParent(BoundsRect());
    }
}

// Nothing happens before the parent has a window. The background is erased unless the control is
// csOpaque.
void TControl::InvalidateOnParent(const TRect& rect) const {
    if (parent_ == nullptr || !parent_->HandleAllocated()) {
        return;
    }
    const RECT area = rect.ToRECT();
    InvalidateRect(parent_->handle_, &area, !controlStyle_.Contains(csOpaque));
}

// Moving to the end of controls_ puts the control last in paint order and first in
// GraphicControlAt's backward search.
void TControl::BringToFront() {
    if (parent_ != nullptr) {
        std::vector<TControl*>& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        siblings.push_back(this);
        Invalidate();
    }
    // A windowed control also has its window raised among sibling windows; SWP_NOACTIVATE keeps
    // activation where it is.
    auto* windowed = dynamic_cast<TWinControl*>(this);
    if (windowed != nullptr && windowed->handle_ != nullptr) {
        SetWindowPos(windowed->handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// A windowed control holds the mouse when its own window has the capture and no windowless child
// of it does; a windowless one holds it when its parent records it as captureControl_ and the
// parent's window has the capture.
bool TControl::MouseCapture() const {
    const TWinControl* windowed = dynamic_cast<const TWinControl*>(this);
    if (windowed != nullptr) {
        return windowed->handle_ != nullptr && GetCapture() == windowed->handle_ &&
               windowed->captureControl_ == nullptr;
    }
    return parent_ != nullptr && parent_->captureControl_ == this && GetCapture() == parent_->handle_;
}

// Capturing for a windowless control records it on the parent and captures the parent's window,
// creating that window through Handle if needed. Releasing clears a windowless child's record on
// the parent, then always calls ReleaseCapture.
void TControl::SetMouseCapture(bool value) {
    if (value == MouseCapture()) {
        return;
    }
    TWinControl* windowed = dynamic_cast<TWinControl*>(this);
    if (value) {
        if (windowed != nullptr) {
            windowed->captureControl_ = nullptr;
            SetCapture(windowed->Handle());
        } else if (parent_ != nullptr) {
            HWND parentWindow = parent_->Handle();
            parent_->captureControl_ = static_cast<TGraphicControl*>(this);
            SetCapture(parentWindow);
        }
        return;
    }
    if (windowed == nullptr && parent_ != nullptr) {
        parent_->captureControl_ = nullptr;
    }
    ReleaseCapture();
}

// Coordinates are in this control's client space: the window's own for a windowed control, already
// shifted by RouteToGraphicControl for a windowless one.
void TControl::MouseMessage(TMessage& message) {
    const int x = MessageX(message.LParam);
    const int y = MessageY(message.LParam);
    const TShiftState shift = MouseShiftState(message.WParam);
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONDOWN:
        if (controlStyle_.Contains(csCaptureMouse)) {
            SetMouseCapture(true);
        }
        // Arms a click only for csClickEvents. The release clicks only inside 0 to width-1 by 0 to
        // height-1: a release at x equal to width_, after dragging off the right edge, gives no
        // click.
        clicked_ = controlStyle_.Contains(csClickEvents);
        MouseDown(mbLeft, shift, x, y);
        break;
    case WM_LBUTTONUP:
        if (controlStyle_.Contains(csCaptureMouse)) {
            SetMouseCapture(false);
        }
        if (clicked_) {
            clicked_ = false;
            if (x >= 0 && x < width_ && y >= 0 && y < height_) {
                // If Click frees the control, lifetime_ is destroyed with it and this weak copy
                // expires, so nothing after it touches freed members.
                const std::weak_ptr<int> alive = lifetime_;
                Click();
                if (alive.expired()) {
                    return;  // the click freed this control: nothing of it is left to tell
                }
            }
        }
        MouseUp(mbLeft, shift, x, y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(mbRight, shift, x, y);
        break;
    case WM_RBUTTONUP:
        MouseUp(mbRight, shift, x, y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(mbMiddle, shift, x, y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, shift, x, y);
        break;
    default:
        break;
    }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

// The caller has already placed the DC at the control; the loan binds the canvas to it only while
// Paint runs.
void TGraphicControl::PaintOn(HDC dc) {
    CanvasDcLoan loan(canvas_, dc);
    Paint();
}

// ---------------------------------------------------------------- TWinControl

LRESULT CALLBACK ControlWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only our windows run this procedure, so their user data is ours.
    TWinControl* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // At WM_NCCREATE the control passed as CreateWindowExW's last argument is attached and handle_
    // set, so CreateHandle finds handle_ already equal to the new window.
    if (control == nullptr && msg == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        control = static_cast<TWinControl*>(create->lpCreateParams);
        if (control != nullptr) {
            TWinControl::Attach(window, control);
            control->handle_ = window;
        }
    }
    // Messages before WM_NCCREATE, or for a window created with a null parameter, get the default
    // procedure.
    if (control == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    TMessage message{msg, wParam, lParam, 0};
    control->WindowProc(message);
    // WM_NCDESTROY is the window's last message: once the control has handled it, Detach cuts the
    // link so later lookups find no control.
    if (msg == WM_NCDESTROY) {
        control->Detach(window);
    }
    return message.Result;
}

// WindowProc starts bound to WndProc; a user may replace it to see messages first.
TWinControl::TWinControl(TComponent* owner) : TControl(owner), WindowProc(this, &TWinControl::WndProc) {}

TWinControl::~TWinControl() {
    // Whoever replaced WindowProc may be gone already.
    WindowProc = TWndMethod(this, &TWinControl::WndProc);
    // Children are only detached, not freed: their owners free them later, and with parent_ null
    // their own destructors skip RemoveControl and invalidation.
    const std::vector<TControl*> children = controls_;
    for (TControl* child : children) {
        TWinControl* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed != nullptr) {
            windowed->DestroyHandle();
        }
        child->parent_ = nullptr;
    }
    controls_.clear();
    // With the list empty and both routing pointers null, any message sent during DestroyHandle
    // finds no windowless child to route to.
    captureControl_ = nullptr;
    mouseControl_ = nullptr;
    DestroyHandle();
}

TWinControl* TWinControl::FindControl(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    // A window that runs our procedure keeps its control in its user data;
    // any other one (a system child, or one subclassed again after us) is
    // asked for the property.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == ControlWindowProc) {
        // A null window gives null; a window without the property also gives null from GetPropW.
        return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    return static_cast<TWinControl*>(GetPropW(window, kControlProperty));
}

// Sets both links: the property for FindControl on windows whose procedure is not
// ControlWindowProc, the user data for the fast path.
void TWinControl::Attach(HWND window, TWinControl* control) {
    SetPropW(window, kControlProperty, control);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
}

// Creating the window on demand means reading Handle may create the parent's windows too, and may
// throw when creation fails.
HWND TWinControl::Handle() {
    CreateHandle();
    return handle_;
}

// A control with a parent becomes a child window of the parent's window, which Handle creates if
// needed; one without becomes a popup. Position and size come straight from the control's bounds.
void TWinControl::CreateParams(TCreateParams& params) {
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (Parent() != nullptr ? WS_CHILD : WS_POPUP);
    if (Visible()) params.Style |= WS_VISIBLE;
    if (!Enabled()) params.Style |= WS_DISABLED;
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    params.WndParent = Parent() != nullptr ? Parent()->Handle() : nullptr;
}

void TWinControl::CreateHandle() {
    // The parent's window first: making it also makes this control's.
    if (Parent() != nullptr) {
        Parent()->CreateHandle();
    }
    // The parent's CreateWnd makes this window among its children, so handle_ may already be set
    // by now.
    if (handle_ != nullptr) {
        return;
    }
    TCreateParams params;
    CreateParams(params);
    // A null class name uses the layer's class and passes this as the creation parameter, so
    // ControlWindowProc attaches at WM_NCCREATE. A system class gets no parameter and is attached
    // and subclassed after creation, so its creation-time messages bypass the control.
    const bool ownClass = params.ClassName == nullptr;
    if (ownClass) {
        RegisterControlClass();
    }
    HWND window = CreateWindowExW(params.ExStyle, ownClass ? kWindowClassName : params.ClassName,
                                  TControl::Text().c_str(), params.Style, params.X, params.Y, params.Width,
                                  params.Height, params.WndParent, nullptr, GetModuleHandleW(nullptr),
                                  ownClass ? this : nullptr);
    if (window == nullptr) {
        throw std::runtime_error("Error creating window");
    }
    if (!ownClass) {
        Attach(window, this);
        handle_ = window;
        // The replaced procedure is kept for DefaultHandler to call and for Detach to restore;
        // being non-null also marks the window as a system class.
        defaultProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
    }
    VQ_ASSERT(handle_ == window);
    CreateWnd();
}

// System-class windows draw their own text, so they get the control's font handle. Then each
// windowed child gets its window, which makes the whole subtree exist once a top window is
// created.
void TWinControl::CreateWnd() {
    if (SubclassesSystemClass()) {
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    }
    for (TControl* child : controls_) {
        TWinControl* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed != nullptr) {
            windowed->CreateHandle();
        }
    }
}

// Children's windows are destroyed first, each keeping its own text. The window's text is copied
// into text_ before DestroyWindow; handle_ itself is cleared by Detach when WM_NCDESTROY arrives.
void TWinControl::DestroyHandle() {
    if (handle_ == nullptr) {
        return;
    }
    for (TControl* child : controls_) {
        TWinControl* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed != nullptr) {
            windowed->DestroyHandle();
        }
    }
    // The window's text is the control's text: keep what was typed.
    TControl::SetText(Text());
    DestroyWindow(handle_);
}

// Restores a subclassed window's original procedure and forgets the window and the routing
// pointers; the control object stays usable and can make a new window later.
void TWinControl::Detach(HWND window) {
    RemovePropW(window, kControlProperty);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (defaultProc_ != nullptr) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc_));
        defaultProc_ = nullptr;
    }
    handle_ = nullptr;
    captureControl_ = nullptr;
    mouseControl_ = nullptr;  // the window's mouse tracking went with it
}

TControl* TWinControl::Controls(int index) const {
    VQ_ASSERT(index >= 0 && index < ControlCount());
    return controls_[static_cast<size_t>(index)];
}

// Searches from the end of the list, so the last-inserted match wins. Edges are half-open: a
// control at Left 10 with Width 5 covers x from 10 to 14.
TGraphicControl* TWinControl::GraphicControlAt(int x, int y) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        auto* graphic = dynamic_cast<TGraphicControl*>(*it);
        if (graphic != nullptr && graphic->Visible() && graphic->Enabled() && x >= graphic->Left() &&
            x < graphic->Left() + graphic->Width() && y >= graphic->Top() && y < graphic->Top() + graphic->Height()) {
            return graphic;
        }
    }
    return nullptr;
}

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

// Clearing the routing pointers keeps messages from reaching a removed child; a removed
// mouseControl_ gets no MouseLeave. The capture is released only when this window still holds it.
void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    if (mouseControl_ == control) {
        mouseControl_ = nullptr;
    }
    if (captureControl_ == control) {
        captureControl_ = nullptr;
        if (handle_ != nullptr && GetCapture() == handle_) {
            ReleaseCapture();
        }
    }
}

// The window hangs under the parent's window, so it is destroyed before the reparent and made
// again only when the new parent already has a window; otherwise it waits for the next Handle call
// or the parent's CreateWnd.
void TWinControl::SetParent(TWinControl* parent) {
    if (parent == Parent()) {
        return;
    }
    DestroyHandle();
    TControl::SetParent(parent);
    if (parent != nullptr && parent->HandleAllocated()) {
        CreateHandle();
    }
}

// Invalidates the whole client area of the control's own window rather than its rectangle on the
// parent; before the window exists it does nothing.
void TWinControl::Invalidate() {
    if (handle_ != nullptr) {
        InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
    }
}

// text_ is updated too, so the text is used when the window is next made.
void TWinControl::SetText(const UnicodeString& text) {
    TControl::SetText(text);
    if (handle_ != nullptr) {
        SetWindowTextW(handle_, text.c_str());
    }
}

// With a window, the window's own text wins. The result lives in the mutable windowText_, so the
// returned reference is valid only until the next call. GetWindowTextW's count trims the buffer: a
// length of 5 allocates 6 for the terminator and keeps the 5 copied; a failed copy gives an empty
// string.
const UnicodeString& TWinControl::Text() const {
    if (handle_ == nullptr) {
        return TControl::Text();
    }
    const int length = GetWindowTextLengthW(handle_);
    windowText_.assign(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(handle_, &windowText_[0], length + 1);
    windowText_.resize(static_cast<size_t>(std::max(copied, 0)));
    return windowText_;
}

bool TWinControl::Focused() const { return handle_ != nullptr && GetFocus() == handle_; }

// Creates the window if needed before focusing it.
void TWinControl::SetFocus() { ::SetFocus(Handle()); }

// A system-class window needs WM_SETFONT to use the font; every window is then repainted.
void TWinControl::UpdateFontOrColor() {
    if (handle_ != nullptr && SubclassesSystemClass()) {
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    }
    Invalidate();
}

// After the control's own handling, each child that follows ParentFont takes the new font.
void TWinControl::FontChanged(TObject* sender) {
    TControl::FontChanged(sender);
    for (TControl* child : controls_) {
        if (child->ParentFont()) {
            child->TakeParentFont();
        }
    }
}

// Shows or hides the window without moving, sizing, reordering or activating it; unlike TControl
// it does not invalidate the parent.
void TWinControl::VisibleChanged() {
    if (handle_ != nullptr) {
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (Visible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
}

void TWinControl::EnabledChanged() {
    if (handle_ != nullptr) {
        EnableWindow(handle_, Enabled());
    }
    Invalidate();
}

// Moves the real window to the new bounds without invalidating the parent; before the window
// exists the bounds wait for CreateParams.
void TWinControl::BoundsChanged(const TRect&) {
    if (handle_ != nullptr) {
        SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Goes through WindowProc, so a replacement sees the message as if the window had sent it; before
// a window exists DefaultHandler answers 0.
LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

// No window gives 0; a subclassed system window gets its original procedure; a window of the
// layer's class gets DefWindowProcW.
void TWinControl::DefaultHandler(TMessage& message) {
    if (handle_ == nullptr) {
        message.Result = 0;
    } else if (defaultProc_ != nullptr) {
        message.Result = CallWindowProcW(defaultProc_, handle_, message.Msg, message.WParam, message.LParam);
    } else {
        message.Result = DefWindowProcW(handle_, message.Msg, message.WParam, message.LParam);
    }
}

void TWinControl::WndProc(TMessage& message) {
    // Each move first updates which windowless child is under the mouse, so enter and leave events
    // fire before the move itself is routed.
    if (message.Msg == WM_MOUSEMOVE) {
        TGraphicControl* over = GraphicControlAt(MessageX(message.LParam), MessageY(message.LParam));
        // While the mouse is held, only its holder can be under it. (The
        // capture is asked last: it is a round trip to the window server.)
        if (over != captureControl_ && handle_ != nullptr && GetCapture() == handle_) {
            over = nullptr;
        }
        SetMouseControl(over);
    }
    // A message a windowless child takes skips Dispatch and this control's own mouse events;
    // otherwise the message map runs before those events.
    if (IsRoutedMouseMessage(message.Msg)) {
        if (RouteToGraphicControl(message)) {
            return;
        }
        Dispatch(message);
        MouseMessage(message);
        return;
    }
    switch (message.Msg) {
    // A system class paints itself; for the layer's class WMPaint paints the content and then the
    // windowless children.
    case WM_PAINT:
    case WM_PRINTCLIENT:
        if (SubclassesSystemClass()) {
            Dispatch(message);
        } else {
            WMPaint(message);
        }
        return;
    case WM_ERASEBKGND:
        if (SubclassesSystemClass()) {
            Dispatch(message);
        } else {
            WMEraseBackground(message);
        }
        return;
    case WM_MOUSELEAVE:
        SetMouseControl(nullptr);
        Dispatch(message);
        return;
    case WM_CAPTURECHANGED:
        // The capture passing to any other window, or being released, drops the windowless holder;
        // a change that leaves it with this window keeps it.
        if (reinterpret_cast<HWND>(message.LParam) != handle_) {
            captureControl_ = nullptr;
        }
        Dispatch(message);
        return;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // The key is passed by reference, so a handler can replace it; the replaced key is what
        // the window receives.
        WORD key = static_cast<WORD>(message.WParam);
        if (message.Msg == WM_KEYDOWN) {
            KeyDown(key, KeyboardShiftState());
        } else {
            KeyUp(key, KeyboardShiftState());
        }
        // A handler that clears the key takes it from the window.
        if (key != 0) {
            message.WParam = key;
            Dispatch(message);
        }
        return;
    }
    case WM_NOTIFY: {
        // Only a direct child control of this one gets the message reflected; the child's answer
        // becomes this message's result.
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        TWinControl* child = header != nullptr ? FindControl(header->hwndFrom) : nullptr;
        if (child != nullptr && child != this && child->Parent() == this) {
            message.Result = child->Perform(CN_NOTIFY, message.WParam, message.LParam);
        } else {
            Dispatch(message);
        }
        return;
    }
    // The window's default handling runs before OnEnter and OnExit fire.
    case WM_SETFOCUS:
        Dispatch(message);
        DoEnter();
        return;
    case WM_KILLFOCUS:
        Dispatch(message);
        DoExit();
        return;
    default:
        Dispatch(message);
        return;
    }
}

// The windowless holder of the capture gets every mouse message, even outside its bounds.
// Coordinates move into the target's client space: a click at (30, 20) on a child at Left 10, Top
// 5 arrives as (20, 15); a negative result is packed as a WORD and read back signed by MessageX
// and MessageY.
bool TWinControl::RouteToGraphicControl(TMessage& message) {
    TGraphicControl* target = captureControl_;
    if (target == nullptr) {
        target = GraphicControlAt(MessageX(message.LParam), MessageY(message.LParam));
        // While the window holds the mouse for itself, it keeps every message.
        if (target != nullptr && handle_ != nullptr && GetCapture() == handle_) {
            return false;
        }
    }
    if (target == nullptr) {
        return false;
    }
    TMessage routed = message;
    routed.LParam = MAKELPARAM(static_cast<WORD>(MessageX(message.LParam) - target->Left()),
                               static_cast<WORD>(MessageY(message.LParam) - target->Top()));
    target->MouseMessage(routed);
    message.Result = routed.Result;
    return true;
}

void TWinControl::SetMouseControl(TGraphicControl* control) {
    if (control == mouseControl_) {
        return;
    }
    // The new control is recorded before MouseLeave runs. If a leave handler frees the entered
    // control, RemoveControl clears mouseControl_, which the check below notices.
    TGraphicControl* left = mouseControl_;
    mouseControl_ = control;
    if (left != nullptr) {
        left->MouseLeave();
    }
    // A leave handler may have freed the control that is entered.
    if (control == nullptr || mouseControl_ != control) {
        return;
    }
    if (handle_ != nullptr) {
        // The window reports when the mouse leaves it, so that the child hears it too.
        TRACKMOUSEEVENT tracking = {};
        tracking.cbSize = sizeof(tracking);
        tracking.dwFlags = TME_LEAVE;
        tracking.hwndTrack = handle_;
        tracking.dwHoverTime = HOVER_DEFAULT;
        platform::TrackMouse(&tracking);
    }
    control->MouseEnter();
}

// A non-zero wParam is a DC given by PaintTo or WM_PRINTCLIENT and is painted directly; otherwise
// BeginPaint supplies the update region's DC and EndPaint validates it.
void TWinControl::WMPaint(TMessage& message) {
    if (message.WParam != 0) {
        const HDC dc = reinterpret_cast<HDC>(message.WParam);
        PaintWindow(dc);
        PaintControls(dc);
    } else {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(handle_, &paint);
        PaintWindow(dc);
        PaintControls(dc);
        EndPaint(handle_, &paint);
    }
    message.Result = 0;
}

// Fills the client area with the control's colour and returns 1 so the background counts as
// erased. The brush is remade only when the RGB colour changes.
void TWinControl::WMEraseBackground(TMessage& message) {
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    const TColor color = ColorToRGB(Color());
    if (!eraseBrush_ || color != eraseBrushColor_) {
        eraseBrush_.reset(CreateSolidBrush(color));
        eraseBrushColor_ = color;
    }
    const RECT client = ClientRect().ToRECT();
    FillRect(dc, &client, eraseBrush_.get());
    message.Result = 1;
}

// Paints nothing; descendants such as TCustomControl draw here.
void TWinControl::PaintWindow(HDC) {}

// An empty clip box skips all painting; when the clip box cannot be read (ERROR), every visible
// child of positive size is painted. Each child is painted under its own DcPlacement built from
// its bounds.
void TWinControl::PaintControls(HDC dc) {
    RECT clip = {};
    const int clipKind = GetClipBox(dc, &clip);
    if (clipKind == NULLREGION) {
        return;
    }
    for (TControl* child : controls_) {
        auto* graphic = dynamic_cast<TGraphicControl*>(child);
        if (graphic == nullptr || !graphic->Visible() || graphic->Width() <= 0 || graphic->Height() <= 0) {
            continue;
        }
        if (clipKind != ERROR && !Intersects(graphic->BoundsRect(), clip)) {
            continue;
        }
        const platform::DcPlacement placement(dc, graphic->Left(), graphic->Top(), graphic->Width(),
                                              graphic->Height());
        graphic->PaintOn(dc);
    }
}

// Creates the window if needed, since the steps below send it messages. A sunken client edge is
// drawn by hand and the content placed inside it. Background and content come from the window's
// own WM_ERASEBKGND and WM_PAINT handling with dc in wParam; then each visible windowed child is
// painted at its position inside this one.
void TWinControl::PaintTo(HDC dc, int x, int y) {
    const HWND window = Handle();
    const platform::DcPlacement placement(dc, x, y, Width(), Height());
    std::optional<platform::DcPlacement> inside;
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0) {
        RECT frame = ClientRect().ToRECT();
        DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        inside.emplace(dc, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    }
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageW(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    for (TControl* child : controls_) {
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed != nullptr && windowed->Visible()) {
            windowed->PaintTo(dc, windowed->Left(), windowed->Top());
        }
    }
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

// Binds the canvas to the paint DC, the window's or PaintTo's, only while Paint runs.
void TCustomControl::PaintWindow(HDC dc) {
    CanvasDcLoan loan(canvas_, dc);
    Paint();
}
