#include "interpreters/Interpreter.h"

#include "runtime/Text.h"

#include <algorithm>

void CConfigInterpreter::SetUniqueName(const std::wstring& name)
{
    m_uniqueName = ToLower(name);
}

void CConfigInterpreter::SetFileTypes(const std::wstring& fileTypes)
{
    m_fileTypes = ToLower(fileTypes);
    m_matchCache.clear();
}

bool CConfigInterpreter::MatchesFileType(const std::wstring& extension)
{
    if (m_matchCache.empty()) {
        m_matchCache = SplitFileTypes(m_fileTypes);
    }
    return std::ranges::any_of(m_matchCache, [&](const auto& type) { return EqualsNoCase(type, extension); });
}

InterpreterPtr CConfigInterpreter::Clone()
{
    return std::make_shared<CConfigInterpreter>(*this);
}

InterpreterPtr MakeIFilterInterpreter(const std::wstring& extension, bool active)
{
    const std::wstring name = ToUpper(extension);
    auto interpreter = std::make_shared<CConfigInterpreter>();
    interpreter->SetActive(active);
    interpreter->SetDisplayName(name);
    interpreter->SetFileTypes(name);
    interpreter->SetInterpreterType(L"ifilter");
    interpreter->SetUniqueName(kIFilterNamePrefix + name);
    interpreter->SetUseISFilter(true);
    return interpreter;
}

bool IsFoundByFileType(INTERNAL_IFC::IConfigInterpreter& interpreter)
{
    return !HasTypeToken(interpreter, L"defaultinterpreter");
}

std::vector<std::wstring> SplitFileTypes(const std::wstring& fileTypes)
{
    std::vector<std::wstring> extensions;
    SplitString(fileTypes, L",", extensions);
    return extensions;
}
