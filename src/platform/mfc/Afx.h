// Everything of the MFC layer a program includes.
#pragma once

#include "platform/mfc/MfcString.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
