/*
 * Shifts a window from its anchor by none, half or all of its size per axis.
 */
#include "core/grid/PickerPlacement.h"

PickerPoint PlacePicker(int anchorX, int anchorY, int mode, int width, int height) {
    if (mode < 0 || mode > 8) mode = 0;
    PickerPoint p{anchorX, anchorY};
    // Mode 5 with a 40 by 20 window moves x by -40 and y by -10.
    switch (mode % 3) {
        case 1: p.x -= width / 2; break;
        case 2: p.x -= width; break;
        default: break;
    }
    switch (mode / 3) {
        case 1: p.y -= height / 2; break;
        case 2: p.y -= height; break;
        default: break;
    }
    return p;
}
