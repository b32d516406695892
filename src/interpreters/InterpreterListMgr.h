#pragma once

#include <fennick/ConfigData.h>
#include <fennick/Interpreters.h>

#include <memory>

/// The current list as CONFIGLIB::LoadCurrentConfigInterpreterList makes it, less the IFilter interpreters of
/// "RegFileTypes" that laying the stored list over it never finds. The merge leaves those as they were made,
/// IFilter interpreters after every plug-in's, and they change nothing that it does to the others, so for
/// every extension IsFileTypeEnabled with IsCompositeFileInterpreter or IsEmailRepositoryInterpreter answers
/// as on the whole list, which may hold an interpreter for each of a million extensions. `out` is set only on
/// success.
HRESULT LoadContainerTypeList(const std::shared_ptr<INTERNAL_IFC::IConfigDataMgr>& config,
                              std::shared_ptr<INTERNAL_IFC::IConfigInterpreterList>* out);
