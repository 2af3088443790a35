#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/graphics/PngFixture.h"
#include "GdiplusSession.h"
#include "gui/controls/VqButton.h"
#include "gui/controls/VqLabel.h"
#include "platform/vcl/BitmapProbe.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "setup/window/ImageFiles.h"
#include "setup/window/PopupMsg.h"
#include "support/TestSupport.h"
#include "system/IniAccess.h"

namespace {

using probe::Bgra;

// GDI+ started, message boxes recorded, and a main form (hidden) that owns
// the box's window, as the program entry makes them.
class PopupMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.started());
        ASSERT_EQ(nullptr, Application->MainForm());
        Application->CreateForm(main_);
        ASSERT_EQ(main_, Application->MainForm());
    }
    void TearDown() override { delete main_; }

    // The whole box rendered off-screen.
    static std::unique_ptr<TBitmap> Render(TMsgDlg& box) {
        auto surface = probe::MakeBitmap(box.Width(), box.Height(), pf32bit);
        box.PaintTo(surface->Canvas()->Handle(), 0, 0);
        GdiFlush();
        return surface;
    }

    // A left click sent to the middle of a control's window.
    static void Click(TWinControl* control) {
        const LPARAM at = MAKELPARAM(control->Width() / 2, control->Height() / 2);
        SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(control->Handle(), WM_LBUTTONUP, 0, at);
    }

    testsupport::RecordingSeams seams_;
    TForm* main_ = nullptr;

private:
    windowtest::GdiplusSession gdiplus_;
};

std::wstring ImagePath(const std::wstring& name) { return GetImageResourceDir() + name; }

SIZE ImageSize(const std::wstring& name) {
    TBitmap image;
    LoadPng(ImagePath(name).c_str(), &image);
    return SIZE{image.Width(), image.Height()};
}

// The box takes its picture's size, stands centred on the screen, and is a
// borderless, top-most pop-up tool window owned by the main window; its
// controls stand where the skin has room for them.
TEST_F(PopupMsgTest, IsATopMostToolWindowOwnedByTheMainWindowAtItsPicturesSize) {
    TMsgDlg box(Application);
    EXPECT_TRUE(seams_.boxes.empty());
    const SIZE picture = ImageSize(L"popup\\popup_01.png");
    EXPECT_EQ(picture.cx, box.Width());
    EXPECT_EQ(picture.cy, box.Height());
    EXPECT_EQ((Screen->Width() - box.Width()) / 2, box.Left());
    EXPECT_EQ((Screen->Height() - box.Height()) / 2, box.Top());
    ASSERT_NE(nullptr, box.Background);
    EXPECT_EQ(TRect(0, 0, picture.cx, picture.cy), box.Background->BoundsRect());

    const HWND window = box.Handle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_EQ(static_cast<LONG_PTR>(WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              style & (WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    EXPECT_EQ(0, style & WS_CAPTION);
    EXPECT_NE(0, exStyle & WS_EX_TOOLWINDOW);
    EXPECT_NE(0, exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(main_->Handle(), GetWindow(window, GW_OWNER));
    EXPECT_FALSE(box.Visible());

    const SIZE close = ImageSize(L"x\\x_n.png");
    const SIZE button = ImageSize(L"button\\n.png");
    EXPECT_EQ(TRect(351, 4, 351 + close.cx, 4 + close.cy), box.CloseButton()->BoundsRect());
    EXPECT_EQ(TRect(113, 156, 113 + button.cx, 156 + button.cy), box.OkButton()->BoundsRect());
    EXPECT_EQ(TRect(245, 156, 245 + button.cx, 156 + button.cy), box.CancelButton()->BoundsRect());
    for (VqButton* b : {box.CloseButton(), box.OkButton(), box.CancelButton()}) {
        EXPECT_EQ(box.Background->Picture()->Bitmap(), b->InputBkgnd());
        EXPECT_EQ(&box, b->Owner());
        EXPECT_EQ(&box, b->Parent());
    }
    EXPECT_EQ(L"", box.CloseButton()->Caption());
    EXPECT_EQ(GetLangText(L"Close"), box.CloseButton()->Hint());
    EXPECT_EQ(GetLangText(L"OK"), box.OkButton()->Caption());
    EXPECT_EQ(GetLangText(L"Cancel"), box.CancelButton()->Caption());
    EXPECT_EQ(GetLangText(L"Cancel"), box.CancelButton()->Hint());

    // Before the first message: "Title" and "Message", the title in the
    // skin's accent colour at (13, 10) sized to its text, the message in a
    // wrapping 360 x 120 area at (22, 45).
    EXPECT_EQ("Title", box.Title());
    EXPECT_EQ("Message", box.Message());
    EXPECT_EQ(0, box.Mode());
    VqLabel* title = box.TitleLabel();
    EXPECT_EQ(L"Title", title->Caption());
    EXPECT_EQ(13, title->Left());
    EXPECT_EQ(10, title->Top());
    EXPECT_TRUE(title->AutoSize());
    EXPECT_EQ(static_cast<TColor>(0xDCFF3B), title->Font()->Color());
    VqLabel* message = box.MessageLabel();
    EXPECT_EQ(L"Message", message->Caption());
    EXPECT_EQ(TRect(22, 45, 382, 165), message->BoundsRect());
    EXPECT_FALSE(message->AutoSize());
    EXPECT_TRUE(message->WordWrap());
}

// The box's window exists before its buttons are made: each button's window
// is made where it stays, at its final place and size, and never passes
// through another place on its way; the buttons lie in the order they were
// made.
std::vector<std::pair<HWND, RECT>>* g_placesSeen = nullptr;

LRESULT CALLBACK RecordPlaces(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_placesSeen != nullptr && call->message == WM_WINDOWPOSCHANGED) {
        RECT place = {};
        GetWindowRect(call->hwnd, &place);
        MapWindowPoints(nullptr, GetParent(call->hwnd), reinterpret_cast<POINT*>(&place), 2);
        g_placesSeen->emplace_back(call->hwnd, place);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(PopupMsgTest, ItsButtonWindowsAreMadeWhereTheyStay) {
    std::vector<std::pair<HWND, RECT>> seen;
    g_placesSeen = &seen;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, RecordPlaces, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    TMsgDlg box(Application);
    UnhookWindowsHookEx(hook);
    g_placesSeen = nullptr;

    VqButton* const buttons[] = {box.CloseButton(), box.OkButton(), box.CancelButton()};
    for (VqButton* button : buttons) {
        ASSERT_TRUE(button->HandleAllocated());
        const HWND window = button->Handle();
        RECT place = {};
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, box.Handle(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(button->BoundsRect(), TRect(place));
        for (const auto& [moved, at] : seen) {
            if (moved == window) {
                EXPECT_EQ(button->BoundsRect(), TRect(at)) << "passed through another place";
            }
        }
    }
    // In the order they were made: close, OK, Cancel.
    std::vector<HWND> order;
    for (HWND child = GetWindow(box.Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        order.push_back(child);
    }
    EXPECT_EQ((std::vector<HWND>{buttons[0]->Handle(), buttons[1]->Handle(), buttons[2]->Handle()}), order);
}

// Each mode sets every caption and hint it shows; mode 0 after mode 1
// shows OK again, not YES. Other modes change only the texts.
TEST_F(PopupMsgTest, ModesSetTheirButtonsAndEveryCaption) {
    const UnicodeString ok = GetLangText(L"OK");
    const UnicodeString yes = GetLangText(L"YES");
    const UnicodeString no = GetLangText(L"NO");
    ASSERT_NE(ok, yes);  // otherwise the mended case would prove nothing
    TMsgDlg box(Application);
    struct Row {
        int mode;
        bool cancelShown;
        int okLeft;
        UnicodeString okText, cancelText;
    };
    const UnicodeString cancel = GetLangText(L"Cancel");
    const Row rows[] = {
        {0, false, 245, ok, cancel},  // the first message: OK alone, at the right
        {1, true, 113, yes, no},
        {0, false, 245, ok, no},      // after YES and NO: OK again
        {5, false, 245, ok, no},      // as the previous message left them
        {1, true, 113, yes, no},
        {-1, true, 113, yes, no},
    };
    int i = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(i);
        const std::string title = "T" + std::to_string(i);
        const std::string text = "M" + std::to_string(i);
        box.SetMessage(title, text, row.mode);
        ++i;
        EXPECT_EQ(row.mode, box.Mode());
        EXPECT_EQ(row.cancelShown, box.CancelButton()->Visible());
        EXPECT_TRUE(box.OkButton()->Visible());
        EXPECT_EQ(row.okLeft, box.OkButton()->Left());
        EXPECT_EQ(156, box.OkButton()->Top());
        EXPECT_EQ(245, box.CancelButton()->Left());
        EXPECT_EQ(row.okText, box.OkButton()->Caption());
        EXPECT_EQ(row.okText, box.OkButton()->Hint());
        EXPECT_EQ(row.cancelText, box.CancelButton()->Caption());
        EXPECT_EQ(title, box.Title());
        EXPECT_EQ(std::wstring(title.begin(), title.end()), box.TitleLabel()->Caption());
        EXPECT_EQ(std::wstring(text.begin(), text.end()), box.MessageLabel()->Caption());
    }
}

// The texts come in the ANSI code page (1252 here) and show as wide text.
TEST_F(PopupMsgTest, TextsAreTakenInTheAnsiCodePage) {
    ASSERT_EQ(1252u, GetACP());
    TMsgDlg box(Application);
    box.SetMessage("Gr\xFC\xDF" "e", "\x80 5 \xE9t\xE9", 0);
    EXPECT_EQ(L"Gr\u00FC\u00DFe", box.TitleLabel()->Caption());
    EXPECT_EQ(L"\u20AC 5 \u00E9t\u00E9", box.MessageLabel()->Caption());
    box.SetMessage("", "", 0);
    EXPECT_EQ(L"", box.TitleLabel()->Caption());
}

// A click on OK or YES gives 1; on NO, Cancel or the close button 2.
TEST_F(PopupMsgTest, ButtonClicksSetTheModalResult) {
    TMsgDlg box(Application);
    struct Row {
        int mode;
        VqButton* button;
        TModalResult result;
    };
    const Row rows[] = {
        {0, box.OkButton(), mrOk},   {0, box.CloseButton(), mrCancel},
        {1, box.OkButton(), mrOk},   {1, box.CancelButton(), mrCancel},
        {1, box.CloseButton(), mrCancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testsupport::Narrow(row.button->Caption()) + " in mode " + std::to_string(row.mode));
        box.SetMessage("t", "m", row.mode);
        box.SetModalResult(mrNone);
        Click(row.button);
        EXPECT_EQ(row.result, box.ModalResult());
    }
}

// A press of any mouse button on the background, then moves, drag the
// window by the cursor's movement; after the release moves do nothing.
TEST_F(PopupMsgTest, PressOnTheBackgroundDragsTheWindow) {
    TMsgDlg box(Application);
    const HWND window = box.Handle();
    struct Row {
        UINT down, up;
        WPARAM keys;
    };
    const Row rows[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                        {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                        {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}};
    // Below the message area and left of the buttons: the background itself.
    const LPARAM onBackground = MAKELPARAM(60, 180);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.down);
        box.SetBounds(100, 80, box.Width(), box.Height());
        ASSERT_TRUE(SetCursorPos(200, 200));
        SendMessageW(window, row.down, row.keys, onBackground);
        ASSERT_TRUE(SetCursorPos(230, 180));
        SendMessageW(window, WM_MOUSEMOVE, row.keys, onBackground);
        EXPECT_EQ(130, box.Left());
        EXPECT_EQ(60, box.Top());
        ASSERT_TRUE(SetCursorPos(225, 190));
        SendMessageW(window, WM_MOUSEMOVE, row.keys, onBackground);
        SendMessageW(window, row.up, 0, onBackground);
        EXPECT_EQ(125, box.Left());
        EXPECT_EQ(70, box.Top());
        ASSERT_TRUE(SetCursorPos(300, 300));
        SendMessageW(window, WM_MOUSEMOVE, 0, onBackground);
        EXPECT_EQ(125, box.Left());
        EXPECT_EQ(70, box.Top());
    }
}

// A long message wraps inside its 360 x 120 area and is cut at its bottom;
// the title stays one line, as wide as its text.
TEST_F(PopupMsgTest, LongTextsWrapAndAreCutAtTheMessageArea) {
    TMsgDlg box(Application);
    box.SetMessage("T", "", 0);
    const int shortWidth = box.TitleLabel()->Width();
    const int lineHeight = box.TitleLabel()->Height();
    auto empty = Render(box);
    std::string longText;
    for (int i = 0; i < 120; ++i) longText += "word" + std::to_string(i) + " ";
    const std::string longTitle(80, 'W');
    box.SetMessage(longTitle, longText, 0);
    EXPECT_EQ(lineHeight, box.TitleLabel()->Height());
    EXPECT_GT(box.TitleLabel()->Width(), 10 * shortWidth);
    auto full = Render(box);

    const TRect area = box.MessageLabel()->BoundsRect();
    const TRect title = box.TitleLabel()->BoundsRect();
    int lowestChange = -1;
    for (int y = 0; y < box.Height(); ++y) {
        for (int x = 0; x < box.Width(); ++x) {
            if (probe::Get(*empty, x, y) == probe::Get(*full, x, y)) continue;
            const bool inArea = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
            const bool inTitle = x >= title.Left && x < title.Right && y >= title.Top && y < title.Bottom;
            ASSERT_TRUE(inArea || inTitle) << "changed outside the texts at " << x << ", " << y;
            if (inArea) lowestChange = std::max(lowestChange, y);
        }
    }
    // The text reaches the area's last lines: it was wrapped, not one line.
    EXPECT_GE(lowestChange, area.Bottom - 2 * lineHeight);
}

// Renames a shipped image for a while, so that loading it fails.
class HiddenImage {
public:
    explicit HiddenImage(const std::wstring& path) : path_(path), aside_(path + L".aside") {
        moved_ = MoveFileW(path_.c_str(), aside_.c_str()) != 0;
    }
    ~HiddenImage() {
        if (moved_) MoveFileW(aside_.c_str(), path_.c_str());
    }
    HiddenImage(const HiddenImage&) = delete;
    HiddenImage& operator=(const HiddenImage&) = delete;
    bool moved() const { return moved_; }

private:
    std::wstring path_;
    std::wstring aside_;
    bool moved_ = false;
};

// Without its picture the box is reported, then made as large as its
// controls need with a margin (at least the form's own 347 x 240) with a
// plain fill, so that its close button can still be reached and clicked.
TEST_F(PopupMsgTest, WithoutItsPictureTheBoxHoldsAllItsControls) {
    const std::wstring picture = ImagePath(L"popup\\popup_01.png");
    std::unique_ptr<TMsgDlg> box;
    {
        HiddenImage hidden(picture);
        ASSERT_TRUE(hidden.moved());
        box = std::make_unique<TMsgDlg>(Application);
    }
    ASSERT_EQ(1u, seams_.boxes.size());
    EXPECT_EQ("Can not load " + testsupport::Narrow(picture), seams_.boxes[0].text);
    EXPECT_GE(box->Width(), 347);
    EXPECT_GE(box->Height(), 240);
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < box->ControlCount(); ++i) {
        const TRect bounds = box->Controls(i)->BoundsRect();
        EXPECT_GE(bounds.Left, 0);
        EXPECT_GE(bounds.Top, 0);
        if (box->Controls(i) == box->Background) continue;
        right = std::max<int>(right, bounds.Right);
        bottom = std::max<int>(bottom, bounds.Bottom);
    }
    EXPECT_EQ(std::max(347, right + 10), box->Width());
    EXPECT_EQ(std::max(240, bottom + 10), box->Height());
    EXPECT_GE(box->Width(), 351 + box->CloseButton()->Width());
    EXPECT_GT(box->CloseButton()->Width(), 0);
    EXPECT_EQ((Screen->Width() - box->Width()) / 2, box->Left());

    auto surface = Render(*box);
    const Bgra fill = probe::Get(*surface, 2, box->Height() - 2);
    EXPECT_EQ(fill, probe::Get(*surface, box->Width() - 2, box->Height() - 2));
    EXPECT_EQ(fill, probe::Get(*surface, 200, 120));
    EXPECT_EQ((Bgra{42, 32, 24, fill.a}), fill);

    box->SetModalResult(mrNone);
    Click(box->CloseButton());
    EXPECT_EQ(mrCancel, box->ModalResult());
}

// Replaces a shipped image for a while with other bytes.
class ReplacedImage {
public:
    ReplacedImage(const std::wstring& path, const std::string& bytes) : hidden_(path) {
        written_ = hidden_.moved() && testsupport::WriteFileBytes(testsupport::Narrow(path), bytes);
        path_ = path;
    }
    ~ReplacedImage() {
        if (written_) DeleteFileW(path_.c_str());
    }
    ReplacedImage(const ReplacedImage&) = delete;
    ReplacedImage& operator=(const ReplacedImage&) = delete;
    bool written() const { return written_; }

private:
    HiddenImage hidden_;
    std::wstring path_;
    bool written_ = false;
};

// Every control of the box inside it, at least the margin away from its
// right and bottom edges; false (with the reason) otherwise.
::testing::AssertionResult HoldsItsControls(TMsgDlg& box, int margin) {
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < box.ControlCount(); ++i) {
        TControl* control = box.Controls(i);
        if (control == box.Background) continue;
        if (control->Left() < 0 || control->Top() < 0) return ::testing::AssertionFailure() << control->ClassName();
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    if (box.Width() < right + margin || box.Height() < bottom + margin) {
        return ::testing::AssertionFailure() << box.Width() << " x " << box.Height() << " for controls up to " << right
                                             << ", " << bottom;
    }
    return ::testing::AssertionSuccess();
}

// A picture that loads but is too small for the box's controls: the box
// grows to hold them with a margin, the picture at its top left, centred
// on the screen, and its buttons answer.
TEST_F(PopupMsgTest, APictureTooSmallForItsControlsGivesThemRoom) {
    const std::wstring picture = ImagePath(L"popup\\popup_01.png");
    for (const SIZE size : {SIZE{1, 1}, SIZE{200, 100}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        const pngfixture::Rgba colour{200, 40, 90, 255};
        ReplacedImage replaced(picture, pngfixture::EncodeRgba(size.cx, size.cy,
                                                               std::vector<pngfixture::Rgba>(static_cast<size_t>(size.cx * size.cy), colour)));
        ASSERT_TRUE(replaced.written());
        TMsgDlg box(Application);
        EXPECT_TRUE(seams_.boxes.empty());
        EXPECT_TRUE(HoldsItsControls(box, 10));
        EXPECT_EQ(std::max(0, (Screen->Width() - box.Width()) / 2), box.Left());
        EXPECT_EQ(std::max(0, (Screen->Height() - box.Height()) / 2), box.Top());
        TBitmap* background = box.Background->Picture()->Bitmap();
        EXPECT_EQ(box.Width(), background->Width());
        EXPECT_EQ(box.Height(), background->Height());
        const Bgra corner = probe::Get(*background, 0, 0);
        EXPECT_EQ((Bgra{90, 40, 200, corner.a}), corner);

        box.SetMessage("Restart", "Restart now?", 1);
        box.SetModalResult(mrNone);
        Click(box.OkButton());
        EXPECT_EQ(mrOk, box.ModalResult());
        box.SetModalResult(mrNone);
        Click(box.CloseButton());
        EXPECT_EQ(mrCancel, box.ModalResult());
    }
}

// Without any of its pictures the box's buttons keep a face of their place
// in the layout, opaque enough to be hit, and answer.
TEST_F(PopupMsgTest, WithoutAnyPictureItsButtonsKeepTheirPlaces) {
    std::vector<std::unique_ptr<HiddenImage>> hidden;
    for (const wchar_t* name : {L"popup\\popup_01.png", L"x\\x_n.png", L"x\\x_d.png", L"x\\x_o.png", L"button\\n.png",
                                L"button\\d.png", L"button\\o.png", L"button\\un.png"}) {
        hidden.push_back(std::make_unique<HiddenImage>(ImagePath(name)));
        ASSERT_TRUE(hidden.back()->moved()) << testsupport::Narrow(name);
    }
    TMsgDlg box(Application);
    hidden.clear();
    EXPECT_EQ(13u, seams_.boxes.size());  // the background, then four per button
    EXPECT_EQ(TRect(351, 4, 351 + 32, 4 + 24), box.CloseButton()->BoundsRect());
    EXPECT_EQ(TRect(113, 156, 113 + 120, 156 + 30), box.OkButton()->BoundsRect());
    EXPECT_EQ(TRect(245, 156, 245 + 120, 156 + 30), box.CancelButton()->BoundsRect());
    EXPECT_TRUE(HoldsItsControls(box, 10));

    box.SetMessage("Restart", "Restart now?", 1);
    const struct {
        const char* name;
        VqButton* button;
        TModalResult result;
    } clicks[] = {
        {"yes", box.OkButton(), mrOk},
        {"no", box.CancelButton(), mrCancel},
        {"close", box.CloseButton(), mrCancel},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        box.SetModalResult(mrNone);
        Click(c.button);
        EXPECT_EQ(c.result, box.ModalResult());
    }
}

// Drives a modal loop: each timer tick runs the next step (a step that
// returns false is tried again at the next tick); a loop that does not end
// within a few seconds is ended with a result no button gives.
class ModalScript {
public:
    using Step = std::function<bool()>;
    ModalScript(TMsgDlg& box, std::vector<Step> steps) : box_(box), steps_(std::move(steps)) {}

    TModalResult Run() {
        current_ = this;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ModalScript::Tick);
        start_ = GetTickCount();
        const TModalResult result = box_.ShowModal();
        KillTimer(nullptr, timer);
        current_ = nullptr;
        return result;
    }
    bool finished() const { return next_ == steps_.size(); }

    static constexpr TModalResult kTimedOut = 99;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* script = current_;
        if (script == nullptr) return;
        if (GetTickCount() - script->start_ > 8000) {
            script->box_.SetModalResult(kTimedOut);
            return;
        }
        if (script->next_ < script->steps_.size() && script->steps_[script->next_]()) ++script->next_;
    }

    static ModalScript* current_;
    TMsgDlg& box_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD start_ = 0;
};
ModalScript* ModalScript::current_ = nullptr;

void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

POINT ScreenPoint(TWinControl* control, int x, int y) {
    POINT point{x, y};
    ClientToScreen(control->Handle(), &point);
    return point;
}

// Shown for real (once: each shown window costs seconds under Wine): the
// box is visible and top-most while ShowModal runs; the mouse drags it by
// its background and a click on NO ends ShowModal with 2, after which the
// box is hidden.
TEST_F(PopupMsgTest, ShownModallyItIsDraggedAndClosedByTheMouse) {
    TMsgDlg box(Application);
    box.SetMessage("Restart", "Restart now?", 1);
    const HWND window = box.Handle();
    bool shown = false;
    bool topmost = false;
    TPoint before;
    TPoint after;
    POINT press{};
    ModalScript script(box, {
        [&] {
            shown = IsWindowVisible(window) != 0;
            topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            before = TPoint(box.Left(), box.Top());
            press = ScreenPoint(&box, 60, 180);
            SetCursorPos(press.x, press.y);
            SendMouse(MOUSEEVENTF_LEFTDOWN);
            return true;
        },
        [&] {
            SetCursorPos(press.x + 30, press.y - 20);
            SendMouse(MOUSEEVENTF_MOVE);
            return true;
        },
        [&] {
            // Wait for the move to have reached the window.
            if (box.Left() == before.x) return false;
            SendMouse(MOUSEEVENTF_LEFTUP);
            return true;
        },
        [&] {
            after = TPoint(box.Left(), box.Top());
            const POINT no = ScreenPoint(box.CancelButton(), box.CancelButton()->Width() / 2,
                                         box.CancelButton()->Height() / 2);
            SetCursorPos(no.x, no.y);
            SendMouse(MOUSEEVENTF_MOVE);
            return true;
        },
        [&] {
            SendMouse(MOUSEEVENTF_LEFTDOWN);
            return true;
        },
        [&] {
            SendMouse(MOUSEEVENTF_LEFTUP);
            return true;
        },
    });
    EXPECT_EQ(mrCancel, script.Run());
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(topmost);
    EXPECT_EQ(before.x + 30, after.x);
    EXPECT_EQ(before.y - 20, after.y);
    EXPECT_FALSE(IsWindowVisible(window));
}

}  // namespace
