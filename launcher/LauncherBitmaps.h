#pragma once
// The launcher's pictures and button images. We have no artwork, so each is
// a plain picture drawn at run time: 355 x 355 pictures, 32 x 32 button
// images, a 32 x 16 default button image, the window icon.

#include <wx/bitmap.h>
#include <wx/icon.h>

// The bitmap of an id (LauncherItems.h); not IsOk() for an id we do not have.
wxBitmap LoadLauncherBitmap(int id);

// The window icon (id 128).
wxIcon LoadLauncherIcon();
