/*
 * Holds a configuration in memory as named sections of named items and gives typed access to it.
 * Reads find an item through FindItem and interpret it on the spot, while writes go through
 * FindOrAdd, which creates what is absent, and then through the setters of CData, which keep the
 * modified flags. The sections are guarded by the document's lock, which methods take again when
 * they call one another, so it has to stay re-entrant. Pointers and views into the sections hold
 * only under that lock and until the item is changed or removed.
 */
#include "store/DataMgr.h"

#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "runtime/Files.h"
#include "runtime/Text.h"

#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <optional>

using INTERNAL_IFC::IConfigDataMgr;

namespace {

// A date is two items: its whole days, and under this suffix its exact time.
constexpr wchar_t kExactTimeSuffix[] = L"-ft";
// Returned by UtcToLocalDate for a time that it cannot convert.
constexpr DATE kEarliestDate = -657435.0;

// The conversion runs from DATE through SYSTEMTIME and local FILETIME to UTC, and a failure at any
// step gives nullopt. A date in the year 1500, for instance, fits a DATE but not a FILETIME, which
// starts in 1601.
std::optional<std::uint64_t> LocalDateToUtc(DATE date)
{
    SYSTEMTIME parts{};
    FILETIME local{};
    FILETIME utc{};
    if (std::isfinite(date) && VariantTimeToSystemTime(date, &parts) &&
        SystemTimeToFileTime(&parts, &local) && LocalFileTimeToFileTime(&local, &utc)) {
        return FileTimeToUInt64(utc);
    }
    return std::nullopt;
}

// The stored time is UTC, so after a change of time zone the same moment reads as the new local
// time. The result is in whole seconds.
DATE UtcToLocalDate(std::uint64_t time)
{
    const FILETIME utc = UInt64ToFileTime(time);
    FILETIME local{};
    SYSTEMTIME parts{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &parts)) {
        return kEarliestDate;
    }
    parts.wMilliseconds = 0;
    parts.wDayOfWeek = 0;
    DATE date = 0;
    return SystemTimeToVariantTime(&parts, &date) ? date : kEarliestDate;
}

// A negative number shows as its 64-bit two's complement, as the cast to unsigned keeps the bits.
std::wstring Describe(const CData& data)
{
    if (data.IsNumber()) {
        return L"0x" + UInt64ToHexW(static_cast<std::uint64_t>(data.value));
    }
    const auto bytes = data.Bytes();
    return data.isString ? std::wstring(data.GetText())
                         : L"hex - " + BytesToHexW(bytes.data(), static_cast<int>(bytes.size()));
}

bool HasModifiedItem(const auto& section)
{
    return std::ranges::any_of(section, [](const CData& item) { return item.modified; });
}

} // namespace

// Only the content is copied. The clone is bound to no file or registry value and stands in for
// none.
HRESULT CDataMgr::CloneInto(std::shared_ptr<IConfigDataMgr>* out)
{
    return CatchAndReport([&] {
        auto copy = std::make_shared<CDataMgr>();
        {
            const CQXCritSecLock lock(&m_lock);
            copy->m_sections = Sections(m_sections);
        }
        // Outside the lock, as `out` may hold the last reference to this very document.
        *out = std::move(copy);
    });
}

// Appends to `out` without clearing it, unlike GetItemNames and GetStringList.
HRESULT CDataMgr::GetSectionNames(std::vector<std::wstring>& out)
{
    const CQXCritSecLock lock(&m_lock);
    for (const auto& [name, items] : m_sections) {
        out.push_back(name);
    }
    return S_OK;
}

// One line for each item, such as "ui.lang: en"; a section without items leaves no trace.
std::wstring CDataMgr::DumpToString()
{
    const CQXCritSecLock lock(&m_lock);
    std::wstring text;
    for (const auto& [section, items] : m_sections) {
        for (const CData& data : items) {
            text.append(section)
                .append(L".")
                .append(data.Name())
                .append(L": ")
                .append(Describe(data))
                .append(L"\r\n");
        }
    }
    return text;
}

// The binding stays, so a later Save writes the emptied document to the same place.
void CDataMgr::Clear()
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.Clear();
}

void CDataMgr::RemoveSection(const std::wstring& section)
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.Erase(section);
}

void CDataMgr::RemoveItem(const std::wstring& section, const std::wstring& item)
{
    const CQXCritSecLock lock(&m_lock);
    if (Section* items = m_sections.Find(section)) {
        items->Erase(item);
    }
}

void CDataMgr::ClearModified()
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.ClearModified();
}

bool CDataMgr::IsItemModified(const std::wstring& section, const std::wstring& item)
{
    const CQXCritSecLock lock(&m_lock);
    const CData* data = FindItem(section, item);
    return data && data->modified;
}

bool CDataMgr::IsSectionModified(const std::wstring& section)
{
    const CQXCritSecLock lock(&m_lock);
    const Section* items = FindSection(section);
    return items && HasModifiedItem(*items);
}

// The flags live in the items themselves, so an item that has been removed no longer counts.
bool CDataMgr::IsModified()
{
    const CQXCritSecLock lock(&m_lock);
    return std::ranges::any_of(m_sections,
                               [](const auto& section) { return HasModifiedItem(section.items); });
}

bool CDataMgr::SectionExists(const std::wstring& section)
{
    const CQXCritSecLock lock(&m_lock);
    return m_sections.Contains(section);
}

bool CDataMgr::ItemExists(const std::wstring& section, const std::wstring& item)
{
    return GetItemType(section, item) != CONFIG_ITEM_NONE;
}

int CDataMgr::GetItemType(const std::wstring& section, const std::wstring& item)
{
    const CQXCritSecLock lock(&m_lock);
    const CData* data = FindItem(section, item);
    // The number test must come before the string test: an item set to an empty text has isString
    // set but holds no bytes, and counts as the number 0.
    return !data              ? CONFIG_ITEM_NONE
           : data->IsNumber() ? CONFIG_ITEM_NUMBER
           : data->isString   ? CONFIG_ITEM_STRING
                              : CONFIG_ITEM_BINARY;
}

bool CDataMgr::GetBool(const std::wstring& section, const std::wstring& item, bool defaultValue)
{
    return GetInt64(section, item, defaultValue ? 1 : 0) != 0;
}

int CDataMgr::GetInt(const std::wstring& section, const std::wstring& item, int defaultValue)
{
    return static_cast<int>(GetInt64(section, item, defaultValue));
}

// The default serves only for an absent item. One that holds bytes has the value 0, so the string
// "12" reads as 0, and GetBool gives false for the string "true".
std::int64_t CDataMgr::GetInt64(const std::wstring& section, const std::wstring& item,
                                std::int64_t defaultValue)
{
    const CQXCritSecLock lock(&m_lock);
    const CData* data = FindItem(section, item);
    return data ? data->value : defaultValue;
}

DATE CDataMgr::GetDate(const std::wstring& section, const std::wstring& item, DATE defaultValue)
{
    const CQXCritSecLock lock(&m_lock);
    // The exact time wins where there is one: for "start" that is the item "start-ft". The whole
    // days serve only where it is absent, and carry no time of day.
    if (const CData* exact = FindItem(section, item + kExactTimeSuffix)) {
        return UtcToLocalDate(static_cast<std::uint64_t>(exact->value));
    }
    const CData* days = FindItem(section, item);
    return days ? static_cast<DATE>(static_cast<std::uint64_t>(days->value)) : defaultValue;
}

// An absent item and a number, which includes an empty string, both give the default.
std::wstring CDataMgr::GetString(const std::wstring& section, const std::wstring& item,
                                 const std::wstring& defaultValue)
{
    const CQXCritSecLock lock(&m_lock);
    const CData* data = FindItem(section, item);
    std::wstring text;
    if (!data || data->IsNumber()) {
        text = defaultValue;
    } else if (data->isString) {
        text = data->GetText();
    } else {
        // Old files hold ANSI text as plain bytes; only a caller asking for a string tells us that it is one.
        text = defaultValue;
        const auto bytes = data->Bytes();
        if (SUCCEEDED(MultiByteToWide(CP_ACP, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<int>(bytes.size()), &text))) {
            // Stores the text in place of the bytes, so that the conversion happens once. A mere
            // read can therefore mark the item as modified.
            SetString(section, item, text);
        }
    }
    // Cuts only the returned copy; the item keeps what follows the NUL.
    CutAtNul(text);
    return text;
}

// Never null: an absent item or a number gives an empty list, and a string gives its UTF-16 bytes.
std::shared_ptr<CT_BYTELIST> CDataMgr::GetBinary(const std::wstring& section, const std::wstring& item)
{
    const CQXCritSecLock lock(&m_lock);
    const CData* data = FindItem(section, item);
    const auto bytes = data ? data->Bytes() : std::span<const unsigned char>();
    return std::make_shared<CT_BYTELIST>(bytes.begin(), bytes.end());
}

// Names come as stored, so a date set by SetDate can appear twice, as "start" and "start-ft".
void CDataMgr::GetItemNames(const std::wstring& section, std::vector<std::wstring>& out)
{
    const CQXCritSecLock lock(&m_lock);
    const Section* items = FindSection(section);
    // Cleared only after the lookup, as `section` may be an element of `out`. A missing section
    // still leaves the list empty.
    out.clear();
    if (items) {
        for (const CData& data : *items) {
            out.emplace_back(data.Name());
        }
    }
}

// Numbers and binary items are skipped, and so are empty strings: a list set as "a", "", "b" comes
// back as "a", "b".
void CDataMgr::GetStringList(const std::wstring& section, std::vector<std::wstring>& out)
{
    const CQXCritSecLock lock(&m_lock);
    const Section* items = FindSection(section);
    out.clear();
    if (items) {
        for (const CData& data : *items) {
            if (data.isString && !data.IsNumber()) {
                out.emplace_back(data.GetText());
            }
        }
    }
}

void CDataMgr::SetBool(const std::wstring& section, const std::wstring& item, bool value)
{
    SetInt64(section, item, value ? 1 : 0);
}

void CDataMgr::SetInt(const std::wstring& section, const std::wstring& item, int value)
{
    SetInt64(section, item, value);
}

void CDataMgr::SetInt64(const std::wstring& section, const std::wstring& item, std::int64_t value)
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.FindOrAdd(section).FindOrAdd(item).SetNumber(value);
}

// The date 45000.75 becomes 45000 under the item's name and 18:00 local time of that day, as UTC,
// under the suffixed name. The lock spans both writes, so no other thread reads the new days
// beside the old time.
void CDataMgr::SetDate(const std::wstring& section, const std::wstring& item, DATE value)
{
    const CQXCritSecLock lock(&m_lock);
    // Casting a double outside the range of int64 is undefined. NaN fails the comparison too, so
    // it is stored as 0.
    const bool fits = std::abs(value) < 0x1p63;
    SetInt64(section, item, fits ? static_cast<std::int64_t>(value) : 0);
    if (const auto utc = LocalDateToUtc(value)) {
        SetInt64(section, item + kExactTimeSuffix, static_cast<std::int64_t>(*utc));
    } else {
        RemoveItem(section, item + kExactTimeSuffix); // It would bring the old date back.
    }
}

// An empty value leaves the item without bytes, and GetString then answers with its caller's
// default.
void CDataMgr::SetString(const std::wstring& section, const std::wstring& item, const std::wstring& value)
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.FindOrAdd(section).FindOrAdd(item).SetText(value);
}

// A negative length counts as 0, and with no bytes the item becomes the number 0; `data` is not
// read then and may be null.
void CDataMgr::SetBinaryData(const std::wstring& section, const std::wstring& item, const void* data,
                             int length)
{
    const CQXCritSecLock lock(&m_lock);
    m_sections.FindOrAdd(section).FindOrAdd(item).SetBytes(
        {static_cast<const unsigned char*>(data), static_cast<std::size_t>(std::max(length, 0))}, false);
}

void CDataMgr::SetBinary(const std::wstring& section, const std::wstring& item, const CT_BYTELIST& bytes)
{
    SetBinaryData(section, item, bytes.data(), static_cast<int>(bytes.size()));
}

void CDataMgr::SetStringList(const std::wstring& section, const std::vector<std::wstring>& values)
{
    const CQXCritSecLock lock(&m_lock);
    // Without this, a shorter list would leave the tail of the old one behind. An empty list
    // leaves no section at all.
    RemoveSection(section);
    // Names count from 1: "a", "b" become "item1" and "item2".
    for (std::size_t i = 0; i < values.size(); ++i) {
        SetString(section, L"item" + std::to_wstring(i + 1), values[i]);
    }
}

bool CDataMgr::IsEqual(IConfigDataMgr* other)
{
    CQXCritSecLock lock(&m_lock);
    // The comparison runs on a copy with the lock released, because `other` takes its own lock.
    // Two threads comparing the same two documents in opposite directions could otherwise
    // deadlock.
    const Sections snapshot = m_sections;
    lock.Unlock();

    std::wstring item;
    for (const auto& [section, items] : snapshot) {
        for (const CData& data : items) {
            item = data.Name();
            if (data.IsNumber() ? other->GetInt64(section, item, 0) != data.value
                                : !std::ranges::equal(GetBytesOrNone(*other, section, item), data.Bytes())) {
                return false;
            }
        }
    }
    return true;
}

const CDataMgr::Section* CDataMgr::FindSection(const std::wstring& section) const
{
    return m_sections.Find(section);
}

// A missing section and a missing item both give null.
const CData* CDataMgr::FindItem(const std::wstring& section, const std::wstring& item) const
{
    const Section* items = FindSection(section);
    return items ? items->Find(item) : nullptr;
}

// The new document is bound to nothing, so Reload fails with CP_E_INVALID_DATA until a load, a
// save or SetPath has given it a place.
HRESULT CONFIGLIB::CreateBlankConfigDataMgr(std::shared_ptr<IConfigDataMgr>* out)
{
    *out = std::make_shared<CDataMgr>();
    return S_OK;
}
