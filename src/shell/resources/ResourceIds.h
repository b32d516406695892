#pragma once

// Macros, because the resource compiler reads this file too.
// NOLINTBEGIN(modernize-macro-to-enum)
#define IDS_PROJECT_NAME 100
#define IDI_MENU 205
// NOLINTEND(modernize-macro-to-enum)
