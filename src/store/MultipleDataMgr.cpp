#include "store/MultipleDataMgr.h"

#include "runtime/Errors.h"

#include <algorithm>
#include <ranges>

using INTERNAL_IFC::IConfigDataMgr;
using std::views::values;

HRESULT CMultipleDataMgr::AddConfig(const std::vector<std::wstring>& sections, const Document& config)
{
    if (!config) {
        return E_INVALIDARG;
    }
    const CQXCritSecLock lock(&m_lock);
    for (const std::wstring& section : sections) {
        m_mapping.bySection.try_emplace(section, config);
    }
    m_mapping.byPath.try_emplace(config->GetPath(), config);
    return S_OK;
}

HRESULT CMultipleDataMgr::SetDefaultConfig(const Document& config)
{
    const CQXCritSecLock lock(&m_lock);
    m_mapping.defaultDocument = config;
    return config ? AddConfig({}, config) : S_OK;
}

HRESULT CMultipleDataMgr::Save()
{
    const CQXCritSecLock lock(&m_lock);
    HRESULT hr = S_OK;
    for (const Document& document : values(m_mapping.byPath)) {
        if (SUCCEEDED(hr) && document->IsModified()) {
            hr = document->Save();
        }
    }
    return hr;
}

HRESULT CMultipleDataMgr::SaveToFolder(const std::wstring& folder)
{
    const CQXCritSecLock lock(&m_lock);
    HRESULT hr = S_OK;
    for (const Document& document : values(m_mapping.byPath)) {
        if (SUCCEEDED(hr)) {
            hr = document->SaveToFolder(folder);
        }
    }
    return hr;
}

HRESULT CMultipleDataMgr::CloneInto(Document* out)
{
    return CatchAndReport([&] {
        auto copy = std::make_shared<CMultipleDataMgr>();
        {
            const CQXCritSecLock lock(&m_lock);
            Mapping& mapping = copy->m_mapping = m_mapping;
            for (const auto& [path, document] : m_mapping.byPath) {
                Document clone;
                ThrowIfFailed(document->CloneInto(&clone), L"Cloning sub config");
                mapping.Substitute(path, clone);
            }
            // A default that lost its path to another document was not cloned, and is not carried over.
            if (mapping.defaultDocument == m_mapping.defaultDocument) {
                mapping.defaultDocument.reset();
            }
        }
        *out = std::move(copy);
    });
}

HRESULT CMultipleDataMgr::GetSectionNames(std::vector<std::wstring>& out)
{
    const CQXCritSecLock lock(&m_lock);
    for (const Document& document : values(m_mapping.byPath)) {
        document->GetSectionNames(out);
    }
    return S_OK;
}

std::wstring CMultipleDataMgr::DumpToString()
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring text;
    for (const Document& document : values(m_mapping.byPath)) {
        text += document->DumpToString() + L"\r\n\r\n";
    }
    return text;
}

// A default document that no section maps to keeps its items.
void CMultipleDataMgr::Clear()
{
    const CQXCritSecLock lock(&m_lock);
    std::ranges::for_each(values(m_mapping.bySection), &IConfigDataMgr::Clear);
}

void CMultipleDataMgr::ClearModified()
{
    const CQXCritSecLock lock(&m_lock);
    std::ranges::for_each(values(m_mapping.byPath), &IConfigDataMgr::ClearModified);
}

bool CMultipleDataMgr::IsModified()
{
    const CQXCritSecLock lock(&m_lock);
    return std::ranges::any_of(values(m_mapping.byPath), &IConfigDataMgr::IsModified);
}

bool CMultipleDataMgr::HasChangedOnDisk()
{
    const CQXCritSecLock lock(&m_lock);
    return std::ranges::any_of(values(m_mapping.byPath), &IConfigDataMgr::HasChangedOnDisk);
}

HRESULT CMultipleDataMgr::Reload()
{
    return CatchAndReport([&] {
        const CQXCritSecLock lock(&m_lock);
        for (const Document& document : values(m_mapping.byPath)) {
            ThrowIfFailed(document->Reload(), L"Reloading section");
        }
    });
}

bool CMultipleDataMgr::IsEqual(IConfigDataMgr* other)
{
    auto* const otherMultiple = dynamic_cast<CMultipleDataMgr*>(other);
    CQXCritSecLock lock(&m_lock);
    const Documents snapshot = m_mapping.byPath;
    lock.Unlock();

    return otherMultiple && std::ranges::all_of(snapshot, [&](const auto& entry) {
               const Document counterpart = otherMultiple->FindPathConfig(entry.first);
               return counterpart && entry.second->IsEqual(counterpart.get());
           });
}

FILETIME CMultipleDataMgr::GetTimestamp()
{
    const CQXCritSecLock lock(&m_lock);
    if (m_mapping.defaultDocument) {
        return m_mapping.defaultDocument->GetTimestamp();
    }
    return m_mapping.bySection.empty() ? FILETIME{} : m_mapping.bySection.begin()->second->GetTimestamp();
}

CMultipleDataMgr::Document CMultipleDataMgr::FindSectionConfig(const std::wstring& section)
{
    const CQXCritSecLock lock(&m_lock);
    const auto found = m_mapping.bySection.find(section);
    return found != m_mapping.bySection.end() ? found->second : m_mapping.defaultDocument;
}

CMultipleDataMgr::Document CMultipleDataMgr::FindPathConfig(const std::wstring& path)
{
    const CQXCritSecLock lock(&m_lock);
    const auto found = m_mapping.byPath.find(path);
    return found != m_mapping.byPath.end() ? found->second : nullptr;
}

void CMultipleDataMgr::Mapping::Substitute(const std::wstring& path, const Document& replacement)
{
    const Document replaced = std::exchange(byPath.at(path), replacement);
    std::ranges::replace(values(bySection), replaced, replacement);
    if (defaultDocument == replaced) {
        defaultDocument = replacement;
    }
}

HRESULT CONFIGLIB::CreateMultiConfigDataMgr(std::shared_ptr<INTERNAL_IFC::IConfigMultipleDataMgr>* out)
{
    *out = std::make_shared<CMultipleDataMgr>();
    return S_OK;
}
