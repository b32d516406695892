#include "interpreters/RegFileTypes.h"

#include "runtime/Text.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <set>
#include <string_view>
#include <vector>

namespace {

template <typename Visit>
void ForEachRegFileType(const std::wstring& types, const Visit& visit)
{
    ForEachPiece(types, L",", [&](std::wstring_view piece) {
        const bool active = !piece.starts_with(kInactiveMark);
        if (!active) {
            piece.remove_prefix(1);
        }
        if (!piece.empty()) {
            visit(piece, active);
        }
    });
}

// What the library's case mappings do to one character; each of them maps character by character. The file
// types of an interpreter that MakeIFilterInterpreter makes are its extension upper-cased and then
// lower-cased, and EqualsNoCase compares the C runtime's lower case of each character. Two texts are thus
// equal to it when their folded forms are equal.
class CaseMaps {
public:
    CaseMaps()
    {
        for (wchar_t c = 0; c < kTableSize; ++c) {
            m_fold[c] = FoldOf(c);
            m_fileType[c] = FileTypeOf(c);
            m_plain[c] = IsPlainOf(c);
        }
    }

    std::wstring Fold(std::wstring_view text) const
    {
        std::wstring folded(text);
        for (wchar_t& c : folded) {
            c = Fold(c);
        }
        return folded;
    }

    std::wstring FileTypes(std::wstring_view extension) const
    {
        std::wstring types(extension);
        for (wchar_t& c : types) {
            c = c < kTableSize ? m_fileType[c] : FileTypeOf(c);
        }
        return types;
    }

    /// The folded extension, when its interpreter matches the extensions that the extension itself matches,
    /// under the unique name that they give: it holds nothing that a split cuts at, and its file types fold
    /// as it does. False for any other.
    bool FoldIfPlain(std::wstring_view extension, std::wstring* folded) const
    {
        folded->clear();
        for (const wchar_t c : extension) {
            if (!(c < kTableSize ? m_plain[c] : IsPlainOf(c))) {
                return false;
            }
            folded->push_back(Fold(c));
        }
        return true;
    }

private:
    static constexpr wchar_t kTableSize = 128;

    wchar_t Fold(wchar_t c) const { return c < kTableSize ? m_fold[c] : FoldOf(c); }

    static wchar_t FoldOf(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }
    static wchar_t FileTypeOf(wchar_t c) { return ToLower(ToUpper(std::wstring(1, c))).front(); }
    static bool IsPlainOf(wchar_t c)
    {
        const wchar_t type = FileTypeOf(c);
        return std::wstring_view(L",\x05\x06").find_first_of(type) == std::wstring_view::npos && c != L',' &&
               FoldOf(type) == FoldOf(c);
    }

    std::array<wchar_t, kTableSize> m_fold{};
    std::array<wchar_t, kTableSize> m_fileType{};
    std::array<bool, kTableSize> m_plain{};
};

// The folded texts by which the merge looks an entry up, and those of them that a piece has come with yet.
class LookedUp {
public:
    /// Each file type of the stored list, and the extension in each IFilter unique name there, which is the
    /// file types of the interpreter of that name.
    LookedUp(CConfigInterpreterList& stored, const CaseMaps& maps)
    {
        const std::wstring prefix = ToLower(kIFilterNamePrefix);
        for (int i = 0; i < stored.GetCount(); ++i) {
            InterpreterPtr entry;
            stored.GetAt(i, &entry);
            if (const std::wstring name = entry->GetUniqueName(); name.starts_with(prefix)) {
                m_texts.insert(maps.Fold(std::wstring_view(name).substr(prefix.size())));
            }
            for (const std::wstring& type : SplitFileTypes(entry->GetFileTypes())) {
                m_texts.insert(maps.Fold(type));
            }
        }
    }

    bool IsEmpty() const { return m_texts.empty(); }

    /// True for the first piece of a text that is looked up.
    bool Come(const std::wstring& folded) { return m_texts.contains(folded) && m_come.insert(folded).second; }

    /// Whether a piece that is not plain makes an interpreter that the merge can find: by its unique name, or
    /// by one of its file types.
    bool FindsPiece(std::wstring_view extension, const CaseMaps& maps) const
    {
        const std::wstring types = maps.FileTypes(extension);
        const std::vector<std::wstring> pieces = SplitFileTypes(types);
        return m_texts.contains(maps.Fold(types)) || std::ranges::any_of(pieces, [&](const auto& type) {
                   return m_texts.contains(maps.Fold(type));
               });
    }

private:
    std::set<std::wstring> m_texts;
    std::set<std::wstring> m_come;
};

} // namespace

void AddRegFileTypes(CConfigInterpreterList& list, const std::wstring& types)
{
    InterpreterIndex index = list.MakeIndex();
    std::wstring extension;
    ForEachRegFileType(types, [&](std::wstring_view piece, bool active) {
        extension.assign(piece);
        if (!index.FindByFileType(extension)) {
            list.AddIFilterInterpreter(extension, active, index);
        }
    });
}

void AddRegFileTypesReachedBy(CConfigInterpreterList& list, const std::wstring& types,
                              CConfigInterpreterList& stored)
{
    const CaseMaps maps;
    LookedUp lookedUp(stored, maps);
    if (lookedUp.IsEmpty()) {
        return;
    }

    // A plain piece is passed over exactly when the list, or a piece of the same folded text before it,
    // handles it; so the first plain piece of a text that is looked up decides alone. A piece that is not
    // plain may make an interpreter that handles other texts than its own, and where one of those is looked
    // up the pieces that it passes over are not told by their own text. The pieces that decide, in their
    // order, add what they add in the whole text.
    InterpreterIndex index = list.MakeIndex();
    std::wstring reached;
    std::wstring folded;
    bool undecided = false;
    ForEachRegFileType(types, [&](std::wstring_view extension, bool active) {
        if (undecided) {
            return;
        }
        if (!maps.FoldIfPlain(extension, &folded)) {
            undecided = lookedUp.FindsPiece(extension, maps);
            return;
        }
        if (!lookedUp.Come(folded)) {
            return;
        }
        if (std::wstring piece(extension); !index.FindByFileType(piece)) {
            if (!reached.empty()) {
                reached.push_back(L',');
            }
            if (!active) {
                reached.push_back(kInactiveMark);
            }
            reached.append(piece);
        }
    });
    AddRegFileTypes(list, undecided ? types : reached);
}
