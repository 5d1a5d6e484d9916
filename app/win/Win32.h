// The Windows headers of the dialog program. Every call names its wide (W) or narrow (A)
// variant explicitly, so nothing here depends on the UNICODE macro.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
