// Common controls of the platform layer.
//   TListColumn   one column of a list view: caption, width kept within
//                 MinWidth and MaxWidth (also while the user drags)
//   TListColumns  the columns, in order
//   TSubItems     the texts of an entry's further columns
//   TListItem     one entry: caption, sub items, check mark
//   TListItems    the entries, in order
//   TListView     a real SysListView32 with its columns and entries; the
//                 entries live in the control and are put into the window
//                 whenever it is made; OnChange after each change of an
//                 entry's texts or state, by the user or by code
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/VclString.h"

class TListView;
class TListItem;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// What changed in an entry: its texts, its image, or its state (check mark,
// selection, focus).
enum TItemChange { ctText, ctImage, ctState };

using TLVChangeEvent = TClosure<void(TObject* Sender, TListItem* Item, TItemChange Change)>;

class TListColumn {
public:
    TListColumn(const TListColumn&) = delete;
    TListColumn& operator=(const TListColumn&) = delete;

    int Index() const { return index_; }
    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    // The window's width when there is a window (the user may have dragged it).
    int Width() const;
    // Kept within MinWidth and MaxWidth.
    void SetWidth(int width);
    // 0: no limit. Setting a limit brings the width within it.
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);

private:
    friend class TListColumns;
    friend class TListView;
    TListColumn(TListView* listView, int index) : listView_(listView), index_(index) {}
    int Limited(int width) const;

    TListView* listView_;
    int index_;
    UnicodeString caption_;
    int width_ = 50;
    int minWidth_ = 0;
    int maxWidth_ = 0;
};

class TListColumns {
public:
    TListColumns(const TListColumns&) = delete;
    TListColumns& operator=(const TListColumns&) = delete;

    // A new last column, 50 pixels wide.
    TListColumn* Add();
    int Count() const { return static_cast<int>(columns_.size()); }
    TListColumn* Items(int index) const;

private:
    friend class TListView;
    explicit TListColumns(TListView* listView) : listView_(listView) {}

    TListView* listView_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
};

class TSubItems {
public:
    TSubItems(const TSubItems&) = delete;
    TSubItems& operator=(const TSubItems&) = delete;

    // Appends a text; returns its index.
    int Add(const UnicodeString& text);
    int Count() const { return static_cast<int>(strings_.size()); }
    const UnicodeString& Strings(int index) const;
    void SetStrings(int index, const UnicodeString& text);

private:
    friend class TListItem;
    friend class TListView;
    explicit TSubItems(TListItem* item) : item_(item) {}

    TListItem* item_;
    std::vector<UnicodeString> strings_;
};

class TListItem {
public:
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;

    int Index() const { return index_; }
    TListView* ListView() const { return listView_; }
    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    TSubItems* SubItems() { return &subItems_; }
    // The check box's state (the window's, when there is a window).
    bool Checked() const;
    void SetChecked(bool value);

private:
    friend class TListItems;
    friend class TListView;
    friend class TSubItems;
    TListItem(TListView* listView, int index) : listView_(listView), index_(index), subItems_(this) {}

    TListView* listView_;
    int index_;
    UnicodeString caption_;
    TSubItems subItems_;
    bool checked_ = false;
};

class TListItems {
public:
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    // A new last entry: no caption, no sub items, unchecked.
    TListItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Item(int index) const;

private:
    friend class TListView;
    explicit TListItems(TListView* listView) : listView_(listView) {}

    TListView* listView_;
    std::vector<std::unique_ptr<TListItem>> items_;
};

class TListView : public TWinControl {
public:
    // 250 x 150 pixels, icon view, no check boxes, editable captions, column
    // clicks on.
    explicit TListView(TComponent* owner);
    // No OnChange once destruction has begun.
    ~TListView() override;
    const char* ClassName() const override { return "TListView"; }

    TListColumns* Columns() { return &columns_; }
    TListItems* Items() { return &items_; }

    // The style setters remake an existing window (the entries stay).
    bool Checkboxes() const { return checkboxes_; }
    void SetCheckboxes(bool value);
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle value);
    // Read-only: the user cannot edit the captions.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    // Off: the column headers are no buttons.
    bool ColumnClick() const { return columnClick_; }
    void SetColumnClick(bool value);

    TLVChangeEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& message) override;

private:
    friend class TListColumn;
    friend class TListColumns;
    friend class TListItem;
    friend class TSubItems;
    friend class TListItems;

    void RecreateWindow();
    void InsertColumnIntoWindow(const TListColumn& column);
    void InsertItemIntoWindow(const TListItem& item);
    void PutCheckIntoWindow(const TListItem& item, bool checked);
    void PutTextIntoWindow(const TListItem& item, int column);
    // After a change that the window does not report.
    void Changed(TListItem* item, TItemChange change);
    void ItemChanged(const NMLISTVIEW& change);
    // A width asked of the header (by the user or by code) outside the
    // column's limits is refused (true) and the nearest width set instead.
    bool HeaderItemChanging(const NMHEADERW& change);
    void HeaderItemChanged(const NMHEADERW& change);

    TListColumns columns_;
    TListItems items_;
    bool checkboxes_ = false;
    TViewStyle viewStyle_ = vsIcon;
    bool readOnly_ = false;
    bool columnClick_ = true;
    // Set while the control puts its own state into the window.
    bool fillingWindow_ = false;
};
