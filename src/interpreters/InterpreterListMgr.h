#pragma once

#include <fennick/ConfigData.h>
#include <fennick/Interpreters.h>

#include <memory>

/// The current list as CONFIGLIB::LoadCurrentConfigInterpreterList makes it, less the IFilter interpreters of
/// "RegFileTypes" that the stored list does not name. Those would come after every plug-in's interpreter and
/// be of the IFilter kind alone, so for every extension IsFileTypeEnabled with IsCompositeFileInterpreter or
/// IsEmailRepositoryInterpreter answers as on the whole list, which may hold an interpreter for each of a
/// million extensions. `out` is set only on success.
HRESULT LoadContainerTypeList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                              std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);
