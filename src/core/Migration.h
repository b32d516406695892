#pragma once

#include <fennick/ConfigData.h>

#include <memory>

/// Carries the options of earlier versions over into today's. A second run changes nothing.
void MigrateOldOptions(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config);
