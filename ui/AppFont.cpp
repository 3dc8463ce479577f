#include "ui/AppFont.h"

wxFont g_fontApp;
