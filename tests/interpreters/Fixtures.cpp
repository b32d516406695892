#include "interpreters/Fixtures.h"

#include "runtime/Encoding.h"
#include "stream/MemStream.h"
#include "support/Sandbox.h"
#include "support/TestRegistry.h"

using INTERNAL_IFC::IConfigInterpreterList;

InterpreterPtr Make(const Description& description)
{
    auto interpreter = std::make_shared<CConfigInterpreter>();
    interpreter->SetDisplayName(description.name);
    interpreter->SetUniqueName(description.name);
    interpreter->SetFileTypes(description.fileTypes);
    interpreter->SetInterpreterType(description.type);
    interpreter->SetActive(description.active);
    return interpreter;
}

std::shared_ptr<CConfigInterpreterList> MakeList(const std::vector<Description>& descriptions)
{
    auto list = std::make_shared<CConfigInterpreterList>();
    for (const Description& description : descriptions) {
        list->Add(Make(description));
    }
    return list;
}

InterpreterPtr MakeWithAllFieldsSet()
{
    InterpreterPtr interpreter = Make({L"Zip", L"ZIP,Jar", L"CompositeFile", true});
    interpreter->SetProgId(L"Zip.Reader");
    interpreter->SetFilePaths(L"Paths");
    interpreter->SetNonRegLibrary(L"Zip.dll");
    interpreter->SetSetup(L"<Deep/>");
    interpreter->SetPreview(L"Image");
    interpreter->SetSafeMode(true);
    interpreter->SetUseISFilter(true);
    interpreter->SetAllowIFilter(false);
    interpreter->SetSearchBinary(false);
    interpreter->SetExpensive(true);
    interpreter->SetVersion(3);
    interpreter->SetValidOptions(65534);
    return interpreter;
}

Names DisplayNames(IConfigInterpreterList& list)
{
    // Only the stored form shows the order without sorting it.
    const std::string stored = StoredForm(list);
    const std::string start = "<dn v=\"";
    Names names;
    for (std::size_t at = stored.find(start); at != stored.npos; at = stored.find(start, at)) {
        at += start.size();
        names.push_back(ToWide(CP_UTF8, stored.substr(at, stored.find('"', at) - at)));
    }
    return names;
}

InterpreterPtr EntryFor(IConfigInterpreterList& list, const std::wstring& extension)
{
    InterpreterPtr entry;
    Require(list.FindByFileType(extension, &entry), "finding the entry for an extension");
    return entry;
}

std::string StoredNumber(std::int32_t number)
{
    return {reinterpret_cast<const char*>(&number), sizeof(number)};
}

std::string StoredEntry(const std::string& xml)
{
    return StoredNumber(static_cast<std::int32_t>(xml.size())) + xml;
}

std::string StoredForm(IConfigInterpreterList& list)
{
    CMemStream stream;
    Require(list.SaveToStream(&stream) == S_OK, "saving a list");
    return {stream.GetBuffer().begin(), stream.GetBuffer().end()};
}

std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> MakeConfig()
{
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    Require(CONFIGLIB::CreateBlankConfigDataMgr(&config) == S_OK, "making a configuration");
    return config;
}

void RegisterFilter(const std::wstring& extension, std::wstring handler)
{
    if (handler.empty()) {
        handler = L"{handler-" + extension + L"}";
    }
    SetRegistryText(HKEY_CLASSES_ROOT, L"." + extension + L"\\PersistentHandler", nullptr, handler);
    SetRegistryText(HKEY_CLASSES_ROOT, FilterKey(handler), nullptr, L"{filter-" + extension + L"}");
}

std::wstring FilterKey(const std::wstring& handler)
{
    return L"CLSID\\" + handler + L"\\PersistentAddinsRegistered\\{89BCB740-6119-101A-BCB7-00DD010655AF}";
}
