#pragma once
// Where a picker goes relative to its anchor point (screen pixels).

struct PickerPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PickerPoint&) const = default;
};

// Top-left corner of a window of the size for the anchor and the mode:
// 0 and 9 put the corner at the anchor, 1..8 centre or right-align it
// horizontally (by mode % 3) and vertically (by mode / 3); halves truncate
// toward zero. An unknown mode is taken as 0.
PickerPoint PlacePicker(int anchorX, int anchorY, int mode, int width, int height);
