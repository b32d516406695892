#pragma once

// Everything that fennick.dll offers to the programs of the suite, but for <fennick/LanguageRegex.h>, which
// needs Boost.
//
// Unless a declaration says otherwise: pointer arguments must not be null; a failure is written to the
// calling thread's current log and returned as an HRESULT; and only running out of memory can throw.

#include <fennick/ByteList.h>
#include <fennick/ConfigData.h>
#include <fennick/Configuration.h>
#include <fennick/Exception.h>
#include <fennick/Features.h>
#include <fennick/FilenamePresets.h>
#include <fennick/FilterMgr.h>
#include <fennick/Folders.h>
#include <fennick/Identity.h>
#include <fennick/Interpreters.h>
#include <fennick/Language.h>
#include <fennick/Log.h>
#include <fennick/Managers.h>
#include <fennick/NumberFormat.h>
#include <fennick/OCRLangMap.h>
#include <fennick/Registrar.h>
#include <fennick/ResultCodes.h>
#include <fennick/SearchFilters.h>
#include <fennick/Startup.h>
#include <fennick/Stream.h>
