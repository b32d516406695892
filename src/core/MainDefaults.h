#pragma once

#include <fennick/ConfigData.h>

#include <memory>

/// Writes the built-in defaults of the main configuration into the document, which then counts as unmodified.
HRESULT BuildMainDefaultConfiguration(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config);

/// Whether the document holds the integrity marker that the defaults carry.
bool HasIntegrityMarker(INTERNAL_IFC::IConfigDataMgr& config);
