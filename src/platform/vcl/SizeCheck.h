// The size rule shared by the controls and the widgets.
#pragma once

namespace vcl {

// canResize(w, h) first; with autoSize also canAutoSize(w, h): its size is
// taken when it agrees, else when canResize accepts it. False refuses and
// leaves the arguments alone; true may have changed them.
template <class CanResize, class CanAutoSize>
bool CheckNewSize(bool autoSize, int& newWidth, int& newHeight, CanResize canResize, CanAutoSize canAutoSize) {
    int width = newWidth;
    int height = newHeight;
    if (!canResize(width, height)) {
        return false;
    }
    int autoWidth = width;
    int autoHeight = height;
    const bool accepted = !autoSize ||
                          (canAutoSize(autoWidth, autoHeight) && autoWidth == width && autoHeight == height) ||
                          canResize(autoWidth, autoHeight);
    if (accepted) {
        newWidth = autoWidth;
        newHeight = autoHeight;
    }
    return accepted;
}

}  // namespace vcl
