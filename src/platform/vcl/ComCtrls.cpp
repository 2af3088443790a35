/*
 * Keeps a list view's columns and entries in the control's own objects and mirrors them into a
 * SysListView32 window whenever one exists. Setters store the value and send it to the window when
 * the handle is allocated. CreateWnd puts everything into a new window, and RecreateWindow first
 * copies back the widths and check marks the user may have changed. The window's LVN_ITEMCHANGED
 * notifications update check marks and raise OnChange, while fillingWindow_ keeps the control's
 * own writes from being reported as state changes. Header notifications keep each column's width
 * within its limits.
 */
#include "platform/vcl/ComCtrls.h"

#include <stdexcept>

#include "platform/Assert.h"

namespace {

// State image 1 is the empty check box, 2 the checked one.
UINT CheckStateImage(bool checked) { return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1); }

// The static local runs InitCommonControlsEx once; a failure is cached, so every later call throws
// again without retrying.
void RegisterListViewClass() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls = {};
        controls.dwSize = sizeof(controls);
        controls.dwICC = ICC_LISTVIEW_CLASSES;
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    if (!registered) {
        throw std::runtime_error("Error registering the list view class");
    }
}

}  // namespace

// ---------------------------------------------------------------- TListColumn

int TListColumn::Limited(int width) const {
    // A maxWidth_ of 0 means no upper limit. The minimum is applied last and wins when it exceeds
    // the maximum: with min 80 and max 60, a width of 70 becomes 60, then 80.
    if (maxWidth_ > 0 && width > maxWidth_) width = maxWidth_;
    if (width < minWidth_) width = minWidth_;
    return width;
}

void TListColumn::SetCaption(const UnicodeString& caption) {
    caption_ = caption;
    // Without a window only the stored caption changes; InsertColumnIntoWindow uses it later.
    if (!listView_->HandleAllocated()) return;
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = const_cast<wchar_t*>(caption_.c_str());
    SendMessageW(listView_->Handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(index_),
                 reinterpret_cast<LPARAM>(&column));
}

int TListColumn::Width() const {
    if (!listView_->HandleAllocated()) return width_;
    return static_cast<int>(
        SendMessageW(listView_->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index_), 0));
}

void TListColumn::SetWidth(int width) {
    // The limited width is both stored and sent, so a later window is made with it. MAKELPARAM
    // puts the width in the low word.
    width_ = Limited(width);
    if (listView_->HandleAllocated()) {
        SendMessageW(listView_->Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index_), MAKELPARAM(width_, 0));
    }
}

void TListColumn::SetMinWidth(int value) {
    minWidth_ = value < 0 ? 0 : value;
    // Width() reads the window when there is one, so a width the user dragged is checked against
    // the new limit too. With min 40 and a width of 25, SetWidth(25) stores 40.
    if (Width() != Limited(Width())) SetWidth(Width());
}

void TListColumn::SetMaxWidth(int value) {
    maxWidth_ = value < 0 ? 0 : value;
    if (Width() != Limited(Width())) SetWidth(Width());
}

// ---------------------------------------------------------------- TListColumns

TListColumn* TListColumns::Add() {
    // The new column's index is its position, the count before the push.
    columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(listView_, Count())));
    TListColumn* column = columns_.back().get();
    if (listView_->HandleAllocated()) listView_->InsertColumnIntoWindow(*column);
    return column;
}

TListColumn* TListColumns::Items(int index) const {
    VQ_ASSERT(index >= 0 && index < Count());
    return columns_[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------- TSubItems

int TSubItems::Add(const UnicodeString& text) {
    strings_.push_back(text);
    const int index = Count() - 1;
    // Sub item i is column i + 1, because column 0 holds the caption; the first sub item, index 0,
    // goes to column 1.
    item_->listView_->PutTextIntoWindow(*item_, index + 1);
    item_->listView_->Changed(item_, ctText);
    return index;
}

const UnicodeString& TSubItems::Strings(int index) const {
    VQ_ASSERT(index >= 0 && index < Count());
    return strings_[static_cast<size_t>(index)];
}

void TSubItems::SetStrings(int index, const UnicodeString& text) {
    VQ_ASSERT(index >= 0 && index < Count());
    // An unchanged text neither touches the window nor raises OnChange.
    if (strings_[static_cast<size_t>(index)] == text) return;
    strings_[static_cast<size_t>(index)] = text;
    item_->listView_->PutTextIntoWindow(*item_, index + 1);
    item_->listView_->Changed(item_, ctText);
}

// ---------------------------------------------------------------- TListItem

void TListItem::SetCaption(const UnicodeString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    listView_->PutTextIntoWindow(*this, 0);
    listView_->Changed(this, ctText);
}

bool TListItem::Checked() const {
    // Without a window, or without check boxes in it, checked_ is the state; otherwise the
    // window's state image is read.
    if (!listView_->HandleAllocated() || !listView_->checkboxes_) return checked_;
    const LRESULT state = SendMessageW(listView_->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(index_),
                                       LVIS_STATEIMAGEMASK);
    // Only state image 2 counts as checked; image 1 or 0 reads as unchecked.
    return (static_cast<UINT>(state) & LVIS_STATEIMAGEMASK) == CheckStateImage(true);
}

void TListItem::SetChecked(bool value) {
    // checked_ is not set here; ItemChanged sets it when the window reports the new state image.
    if (listView_->HandleAllocated() && listView_->checkboxes_) {
        // The window reports the change (once, and only for a real change).
        listView_->PutCheckIntoWindow(*this, value);
        return;
    }
    if (value == checked_) return;
    checked_ = value;
    listView_->Changed(this, ctState);
}

// ---------------------------------------------------------------- TListItems

TListItem* TListItems::Add() {
    items_.push_back(std::unique_ptr<TListItem>(new TListItem(listView_, Count())));
    TListItem* item = items_.back().get();
    if (listView_->HandleAllocated()) listView_->InsertItemIntoWindow(*item);
    return item;
}

TListItem* TListItems::Item(int index) const {
    VQ_ASSERT(index >= 0 && index < Count());
    return items_[static_cast<size_t>(index)].get();
}

// ---------------------------------------------------------------- TListView

TListView::TListView(TComponent* owner) : TWinControl(owner), columns_(this), items_(this) {
    SetBounds(0, 0, 250, 150);
}

TListView::~TListView() {
    // OnChange is cleared first, so the notifications raised while the window goes call nothing.
    OnChange = nullptr;
    // The window goes while the list is whole: its last notifications meet it.
    DestroyHandle();
}

void TListView::RecreateWindow() {
    if (!HandleAllocated()) return;
    // Keep what the user changed in the window.
    for (auto& item : items_.items_) item->checked_ = item->Checked();
    for (auto& column : columns_.columns_) column->width_ = column->Width();
    // Asking for the handle makes the window again.
    DestroyHandle();
    Handle();
}

void TListView::SetCheckboxes(bool value) {
    if (value == checkboxes_) return;
    // Checked reads the window only while checkboxes_ is true, so the marks are taken before the
    // flag changes.
    for (auto& item : items_.items_) item->checked_ = item->Checked();
    checkboxes_ = value;
    RecreateWindow();
}

void TListView::SetViewStyle(TViewStyle value) {
    if (value == viewStyle_) return;
    viewStyle_ = value;
    RecreateWindow();
}

void TListView::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    RecreateWindow();
}

void TListView::SetColumnClick(bool value) {
    if (value == columnClick_) return;
    columnClick_ = value;
    RecreateWindow();
}

void TListView::CreateParams(TCreateParams& params) {
    // Registration comes first because the class name below must be known before the window is
    // created.
    RegisterListViewClass();
    TWinControl::CreateParams(params);
    params.ClassName = WC_LISTVIEWW;
    params.Style |= WS_TABSTOP;
    switch (viewStyle_) {
    case vsIcon:
        params.Style |= LVS_ICON;
        break;
    case vsSmallIcon:
        params.Style |= LVS_SMALLICON;
        break;
    case vsList:
        params.Style |= LVS_LIST;
        break;
    case vsReport:
        params.Style |= LVS_REPORT;
        break;
    }
    // LVS_EDITLABELS and LVS_NOSORTHEADER turn the inverted flags into window styles.
    if (!readOnly_) params.Style |= LVS_EDITLABELS;
    if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::CreateWnd() {
    TWinControl::CreateWnd();
    // Set for the whole refill, so the check marks put in raise LVN_ITEMCHANGED that updates
    // checked_ but raises no OnChange.
    fillingWindow_ = true;
    // The mask names only the check box style, so other extended styles are left as they are.
    SendMessageW(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, checkboxes_ ? LVS_EX_CHECKBOXES : 0);
    for (const auto& column : columns_.columns_) InsertColumnIntoWindow(*column);
    for (const auto& item : items_.items_) InsertItemIntoWindow(*item);
    fillingWindow_ = false;
}

void TListView::InsertColumnIntoWindow(const TListColumn& column) {
    LVCOLUMNW entry = {};
    entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    entry.pszText = const_cast<wchar_t*>(column.caption_.c_str());
    entry.cx = column.width_;
    entry.iSubItem = column.index_;
    // Uses the stored width_, not Width(), because the window does not hold this column yet.
    SendMessageW(Handle(), LVM_INSERTCOLUMNW, static_cast<WPARAM>(column.index_), reinterpret_cast<LPARAM>(&entry));
}

void TListView::InsertItemIntoWindow(const TListItem& item) {
    // The previous flag is saved and restored, so a call from within CreateWnd leaves the flag set
    // for the rest of the refill.
    const bool filling = fillingWindow_;
    fillingWindow_ = true;
    LVITEMW entry = {};
    entry.mask = LVIF_TEXT;
    entry.iItem = item.index_;
    entry.pszText = const_cast<wchar_t*>(item.caption_.c_str());
    SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    // Columns run from 1 to the number of sub items; column 0 was set by the insert itself.
    for (int column = 1; column <= static_cast<int>(item.subItems_.strings_.size()); ++column) {
        PutTextIntoWindow(item, column);
    }
    // Puts the stored mark into the window, and the notification that follows confirms checked_.
    if (checkboxes_) PutCheckIntoWindow(item, item.checked_);
    fillingWindow_ = filling;
}

void TListView::PutCheckIntoWindow(const TListItem& item, bool checked) {
    LVITEMW state = {};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = CheckStateImage(checked);
    SendMessageW(Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(item.index_), reinterpret_cast<LPARAM>(&state));
}

void TListView::PutTextIntoWindow(const TListItem& item, int column) {
    // Returns when there is no window; CreateWnd puts the text in later.
    if (!HandleAllocated()) return;
    // column must be 0 or at most the number of sub items.
    const UnicodeString& text =
        column == 0 ? item.caption_ : item.subItems_.strings_[static_cast<size_t>(column - 1)];
    const bool filling = fillingWindow_;
    fillingWindow_ = true;
    LVITEMW entry = {};
    entry.iSubItem = column;
    entry.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(item.index_), reinterpret_cast<LPARAM>(&entry));
    fillingWindow_ = filling;
}

void TListView::Changed(TListItem* item, TItemChange change) {
    // During destruction no change is reported; an unassigned OnChange also does nothing.
    if (ComponentState().Contains(csDestroying)) return;
    OnChange(this, item, change);
}

void TListView::Dispatch(TMessage& message) {
    // Only LVN_ITEMCHANGED is handled, and every CN_NOTIFY is answered with 0 without reaching the
    // base class.
    if (message.Msg == CN_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
        if (header->code == LVN_ITEMCHANGED) {
            ItemChanged(*reinterpret_cast<const NMLISTVIEW*>(message.LParam));
        }
        message.Result = 0;
        return;
    }
    if (message.Msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        // The header's notifications; HDN_*W and HDN_*A carry the width alike.
        if (header->code == HDN_ITEMCHANGINGW || header->code == HDN_ITEMCHANGINGA) {
            if (HeaderItemChanging(*reinterpret_cast<const NMHEADERW*>(message.LParam))) {
                message.Result = TRUE;
                return;
            }
        } else if (header->code == HDN_ITEMCHANGEDW || header->code == HDN_ITEMCHANGEDA) {
            // The base handles the message first; then the width the header now holds is stored.
            TWinControl::Dispatch(message);
            HeaderItemChanged(*reinterpret_cast<NMHEADERW*>(message.LParam));
            return;
        }
    }
    TWinControl::Dispatch(message);
}

void TListView::ItemChanged(const NMLISTVIEW& change) {
    // Reports for unknown entries, or without a state change, are ignored.
    if (change.iItem < 0 || change.iItem >= items_.Count() || (change.uChanged & LVIF_STATE) == 0) {
        // Texts are reported by the control itself when code sets them.
        return;
    }
    TListItem* item = items_.Item(change.iItem);
    // The XOR isolates bits that differ, so checked_ changes only when the state image itself
    // changed.
    if (checkboxes_ && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) != 0) {
        item->checked_ = (change.uNewState & LVIS_STATEIMAGEMASK) == CheckStateImage(true);
    }
    // A change the control made itself, while fillingWindow_ is set, is not reported.
    if (!fillingWindow_) Changed(item, ctState);
}

bool TListView::HeaderItemChanging(const NMHEADERW& change) {
    // Only width changes are checked; other header changes pass.
    if (change.pitem == nullptr || (change.pitem->mask & HDI_WIDTH) == 0) return false;
    if (change.iItem < 0 || change.iItem >= columns_.Count()) return false;
    TListColumn* column = columns_.Items(change.iItem);
    // With min 40, a drag to 25 is refused and SetWidth(40) sent instead; a width of 40 asked
    // again passes unchanged.
    const int limited = column->Limited(change.pitem->cxy);
    if (limited == change.pitem->cxy) return false;
    // The header does not take a changed width back from its notification:
    // refuse this one and ask for the width within the limits instead.
    column->SetWidth(limited);
    return true;
}

void TListView::HeaderItemChanged(const NMHEADERW& change) {
    if (change.pitem == nullptr || (change.pitem->mask & HDI_WIDTH) == 0) return;
    if (change.iItem < 0 || change.iItem >= columns_.Count()) return;
    // Stores the width that the header took, keeping width_ in step with the window.
    columns_.Items(change.iItem)->width_ = change.pitem->cxy;
}
