#pragma once

#include "interpreters/InterpreterList.h"

#include <fennick/ConfigData.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Names = std::vector<std::wstring>;

struct Description {
    /// Both the display name and the unique name.
    std::wstring name{};
    std::wstring fileTypes{};
    std::wstring type{};
    bool active = false;
};

InterpreterPtr Make(const Description& description);
std::shared_ptr<CConfigInterpreterList> MakeList(const std::vector<Description>& descriptions);

/// Every text is different, and no field has its default.
InterpreterPtr MakeWithAllFieldsSet();

/// In the list's present order, which stays.
Names DisplayNames(INTERNAL_IFC::IConfigInterpreterList& list);

/// Throws when there is no entry for the extension.
InterpreterPtr EntryFor(INTERNAL_IFC::IConfigInterpreterList& list, const std::wstring& extension);

// The pieces of a list's stored form.
std::string StoredNumber(std::int32_t number);
std::string StoredEntry(const std::string& xml);
std::string StoredForm(INTERNAL_IFC::IConfigInterpreterList& list);

std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> MakeConfig();

/// Registers the extension in the classes root with the filter "{filter-<extension>}", through the handler or
/// else through "{handler-<extension>}".
void RegisterFilter(const std::wstring& extension, std::wstring handler = {});

/// The key of the classes root that names a handler's filter.
std::wstring FilterKey(const std::wstring& handler);

/// The system's handler for HTML, one of those that count only when not strict.
inline constexpr wchar_t kTextLikeHandler[] = L"{eec97550-47a9-11cf-b952-00aa0051fe20}";
