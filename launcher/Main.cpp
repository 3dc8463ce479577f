#include "launcher/NvLauncherApp.h"

wxIMPLEMENT_APP(CNvLauncherApp);
