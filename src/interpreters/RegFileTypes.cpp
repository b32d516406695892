#include "interpreters/RegFileTypes.h"

#include "runtime/SipHash.h"
#include "runtime/Text.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cwctype>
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
        for (wchar_t c = 0; c < kAsciiSize; ++c) {
            m_ascii[c] = Of(c);
        }
    }

    void Fold(std::wstring_view text, std::wstring* folded) const
    {
        folded->assign(text);
        for (wchar_t& c : *folded) {
            c = c < kAsciiSize ? m_ascii[c].fold : FoldOf(c);
        }
    }

    /// What MakeIFilterInterpreter makes the file types of an extension's interpreter.
    void FileTypes(std::wstring_view extension, std::wstring* types)
    {
        types->assign(extension);
        for (wchar_t& c : *types) {
            c = At(c).fileType;
        }
    }

    /// Folds an extension, and tells whether its interpreter matches the extensions that the extension itself
    /// matches, and no other: whether its file types hold nothing that a split cuts at, and fold as it does.
    bool FoldIsPlain(std::wstring_view extension, std::wstring* folded)
    {
        folded->assign(extension);
        bool plain = true;
        for (wchar_t& c : *folded) {
            const Maps& maps = At(c);
            plain = plain && maps.plain;
            c = maps.fold;
        }
        return plain;
    }

    /// What the characters of a text of extensions can do.
    struct Survey {
        /// Some character's case mappings are odd: a piece's file types need not be its folded text.
        bool oddCase = false;
        /// Some character folds to a separator, or becomes U+0005 in file types, which their split makes a
        /// comma.
        bool makesSeparator = false;
    };

    Survey Look(std::wstring_view types)
    {
        // A piece's commas come from U+0005.
        const Maps& comma = At(L',');
        Survey survey{.oddCase = comma.fileType != L',' || comma.fold != L','};
        survey.makesSeparator = survey.oddCase && comma.separating;
        for (const wchar_t c : types) {
            if (!IsSeparator(c)) {
                const Maps& maps = At(c);
                survey.oddCase = survey.oddCase || maps.odd;
                survey.makesSeparator = survey.makesSeparator || maps.separating;
            }
        }
        return survey;
    }

private:
    struct Maps {
        wchar_t fold = 0;
        wchar_t fileType = 0;
        bool plain = false;
        /// Not plain, or of a file type other than its folded form.
        bool odd = false;
        /// Folds to a separator, or becomes U+0005 in file types.
        bool separating = false;
        bool known = false;
    };

    static constexpr wchar_t kAsciiSize = 128;

    static wchar_t FoldOf(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }
    static bool IsSeparator(wchar_t c) { return c == L',' || c == L'\x05' || c == L'\x06'; }

    static Maps Of(wchar_t c)
    {
        const wchar_t type = ToLower(ToUpper(std::wstring(1, c))).front();
        const wchar_t fold = FoldOf(c);
        const bool plain = !IsSeparator(type) && c != L',' && FoldOf(type) == fold;
        return {.fold = fold,
                .fileType = type,
                .plain = plain,
                .odd = !plain || type != fold,
                .separating = type == L'\x05' || IsSeparator(fold),
                .known = true};
    }

    /// Characters beyond ASCII are mapped as they come: asking the runtime costs more than all else here.
    const Maps& At(wchar_t c)
    {
        if (c < kAsciiSize) {
            return m_ascii[c];
        }
        if (m_wide.empty()) {
            m_wide.resize(std::size_t{WCHAR_MAX} + 1 - kAsciiSize);
        }
        Maps& maps = m_wide[c - kAsciiSize];
        if (!maps.known) {
            maps = Of(c);
        }
        return maps;
    }

    std::array<Maps, kAsciiSize> m_ascii{};
    std::vector<Maps> m_wide;
};

// Folded texts, kept end to end in one buffer, and what the merge and the whole list make of each. Up to a
// million of them can come from one text.
class FoldedTexts {
public:
    struct Marks {
        /// The merge looks an entry up by it, as a file type.
        bool lookedUp = false;
        /// A stored entry has the unique name of an IFilter interpreter of these file types.
        bool named = false;
        /// An interpreter before has that name: the merge replaces that one only.
        bool nameTaken = false;
        /// An interpreter that the whole list adds for an earlier piece handles it.
        bool handled = false;
        /// An interpreter before, which the merge never replaces, holds it: the merge finds that one.
        bool claimed = false;
    };

    FoldedTexts() = default;
    FoldedTexts(const FoldedTexts&) = delete;
    FoldedTexts& operator=(const FoldedTexts&) = delete;

    Marks* Find(std::wstring_view folded)
    {
        const auto found = m_marks.find(folded);
        return found == m_marks.end() ? nullptr : &found->second;
    }

    Marks& Insert(std::wstring_view folded)
    {
        const Span span{static_cast<std::uint32_t>(m_texts.size()),
                        static_cast<std::uint32_t>(folded.size())};
        m_texts.append(folded);
        const auto [slot, added] = m_marks.try_emplace(span);
        if (!added) {
            m_texts.resize(span.offset);
        }
        return slot->second;
    }

    bool IsEmpty() const { return m_marks.empty(); }

private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };

    // Hashes and compares spans and texts by the texts; both the table's hasher and its equality.
    struct ByText {
        using is_transparent = void;
        using is_avalanching = KeyedHash::is_avalanching;

        std::wstring_view TextOf(Span span) const
        {
            return std::wstring_view(*texts).substr(span.offset, span.length);
        }
        static std::wstring_view TextOf(std::wstring_view text) { return text; }
        std::size_t operator()(const auto& key) const { return KeyedHash()(TextOf(key)); }
        bool operator()(const auto& a, const auto& b) const { return TextOf(a) == TextOf(b); }

        const std::wstring* texts;
    };

    std::wstring m_texts;
    boost::unordered_flat_map<Span, Marks, ByText, ByText> m_marks{0, ByText{&m_texts}, ByText{&m_texts}};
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
    // The merge finds an entry by its unique name, exactly, and by each of its file types as EqualsNoCase
    // compares them, that is by their folded texts. An IFilter interpreter's unique name is the prefix and
    // its file types, whole.
    CaseMaps maps;
    FoldedTexts texts;
    std::wstring folded;
    const std::wstring prefix = kIFilterNamePrefix;
    for (int i = 0; i < stored.GetCount(); ++i) {
        InterpreterPtr entry;
        stored.GetAt(i, &entry);
        if (const std::wstring name = entry->GetUniqueName(); name.starts_with(prefix)) {
            texts.Insert(std::wstring_view(name).substr(prefix.size())).named = true;
        }
        for (const std::wstring& type : SplitFileTypes(entry->GetFileTypes())) {
            maps.Fold(type, &folded);
            texts.Insert(folded).lookedUp = true;
        }
    }
    if (texts.IsEmpty()) {
        return;
    }

    // The whole list adds a piece's interpreter unless an interpreter before it handles the piece's folded
    // text. The walk below follows the texts that tell what the merge meets: those that it looks up, those
    // that a plug-in handles, and the folded text of each piece that is not plain where an interpreter before
    // it could handle that text. A plain piece, whose interpreter handles its own folded text alone, with
    // none of these texts is passed over: it adds nothing that the merge finds, and nothing that it adds
    // handles a text that is followed.
    //
    // A piece that is not plain holds a comma, written U+0005 in the text, unless case mappings are odd.
    // Split file types hold no comma, nor does a plain piece, so only a plug-in's file type can handle such a
    // piece: its text is looked up there, and nowhere kept.
    //
    // Where case mappings are odd, a plain piece's name need not be its folded text either: a piece that a
    // stored entry names is followed too.
    const CaseMaps::Survey survey = maps.Look(types);
    std::wstring fileTypes;
    if (survey.oddCase || survey.makesSeparator) {
        ForEachRegFileType(types, [&](std::wstring_view extension, bool /*active*/) {
            if (!maps.FoldIsPlain(extension, &folded)) {
                if (survey.makesSeparator || folded.find(L',') == std::wstring::npos) {
                    texts.Insert(folded);
                }
                return;
            }
            maps.FileTypes(extension, &fileTypes);
            if (const FoldedTexts::Marks* const byName = texts.Find(fileTypes); byName && byName->named) {
                texts.Insert(folded);
            }
        });
    }
    list.MakeIndex().ForEachFileType([&](const std::wstring& type) {
        maps.Fold(type, &folded);
        texts.Insert(folded).handled = true;
    });

    // Whether the merge finds the interpreter that the whole list adds, given the marks of its unique name
    // less the prefix and the folded texts of its file types; and what it then hides from the merge. A stored
    // entry of its name replaces it, file types and all, so it keeps none of them from the merge; otherwise
    // it keeps each from every interpreter after it, as the merge finds the first. Plug-ins are left out of
    // that, as stored entries may replace them too.
    const auto isReached = [&](FoldedTexts::Marks* byName, const auto& forEachFoldedType) {
        const bool replaced = byName != nullptr && byName->named && !byName->nameTaken;
        if (replaced) {
            byName->nameTaken = true;
        }
        bool reached = replaced;
        forEachFoldedType([&](std::wstring_view type) {
            if (FoldedTexts::Marks* const marks = texts.Find(type)) {
                reached = reached || (marks->lookedUp && !marks->claimed);
                marks->handled = true;
                marks->claimed = marks->claimed || !replaced;
            }
        });
        return reached;
    };
    std::wstring foldedType;
    ForEachRegFileType(types, [&](std::wstring_view extension, bool active) {
        const bool plain = maps.FoldIsPlain(extension, &folded);
        FoldedTexts::Marks* const marks = texts.Find(folded);
        if (marks == nullptr ? plain || survey.makesSeparator || folded.find(L',') == std::wstring::npos
                             : marks->handled) {
            return;
        }
        bool reached = false;
        if (!survey.oddCase && !survey.makesSeparator) {
            // Then the piece's file types, and so its name, are its folded text, and each of them is a piece
            // of that between commas.
            reached = isReached(marks, [&](const auto& visit) { ForEachPiece(folded, L",", visit); });
        } else {
            maps.FileTypes(extension, &fileTypes);
            reached = isReached(texts.Find(fileTypes), [&](const auto& visit) {
                ForEachPiece(fileTypes, L",", [&](std::wstring_view type) {
                    maps.Fold(type, &foldedType);
                    visit(foldedType);
                });
            });
        }
        if (reached) {
            list.Add(MakeIFilterInterpreter(std::wstring(extension), active));
        }
    });
}
