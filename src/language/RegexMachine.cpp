#include "language/RegexMachine.h"

#include "runtime/SipHash.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <vector>

// Boost parses a pattern and analyses the result in one call. Compiling with traits of our own, which differ
// from the user's in nothing but their type, lets us take the machine from between the two steps: for these
// traits alone, the step that ends the parse hands over the states instead of analysing them.

namespace {

struct GroupNames {
    std::size_t count = 0;
    // Of all ordered pairs of them, those of two different names, which the sort may have to move past each
    // other.
    double differingPairs = 0;
    std::size_t charactersRead = 0;
};

// Reading the pattern, and the copy of the states that the parser makes: each character that the parser
// reads, and the one after a backslash, which it reads apart.
constexpr double kPerCharacterNs = 60;
constexpr double kPerEscapedCharacterNs = 30;
// Boost keeps the names of groups sorted, moving each new one down past those that sort after it; never past
// one of the same name.
constexpr double kPerPairOfNamesNs = 0.42;
// A repeat of a group, or an alternative, is inserted before what it applies to, which moves all of that
// along in memory.
constexpr double kPerByteMovedNs = 0.1;
// Each name of a collating element or an equivalence class, `[[.hyphen.]]` or `[[=e=]]`, is looked up in the
// user's collation as the parser meets it, however often the same one comes; a character beyond ASCII takes
// longer.
constexpr double kPerCollationNameNs = 500;
constexpr double kPerWideCollationNameNs = 900;
// A class escape such as `\d`, or a class in a set, is looked up by name; a name that is not found is looked
// up again in lower case, as is every other letter after a backslash. The parser tests some characters for
// their class as well (a letter after a backslash, white space in free spacing).
constexpr double kPerClassNameNs = 60;
constexpr double kPerClassNameNotFoundNs = 60;
constexpr double kPerClassTestNs = 15;

class MachineReader : public boost::wregex::traits_type {
public:
    // Boost makes its traits at the start of each compilation.
    MachineReader() : m_stackTop(static_cast<const char*>(__builtin_frame_address(0))) {}

    // At most this many groups of the pattern have a name, and at most this many ordered pairs of them have
    // two different names, which the sort may have to move past each other; none is sorted beyond them.
    void NamesAtMost(const GroupNames& names) const
    {
        m_namesAtMost = static_cast<double>(names.count);
        m_differingPairs = names.differingPairs;
    }

    // The parser asks this of every character, at each depth of its recursion.
    boost::regex_constants::syntax_type syntax_type(wchar_t c) const
    {
        const auto type = boost::wregex::traits_type::syntax_type(c);
        Observe(1, type == boost::regex_constants::syntax_open_mark ? 1 : 0);
        return type;
    }

    // And this of the character after a backslash.
    boost::regex_constants::escape_syntax_type escape_syntax_type(wchar_t c) const
    {
        m_lookupNs += kPerEscapedCharacterNs;
        Observe(0, 0);
        return boost::wregex::traits_type::escape_syntax_type(c);
    }

    char_class_type lookup_classname(const wchar_t* first, const wchar_t* last) const
    {
        const char_class_type found = boost::wregex::traits_type::lookup_classname(first, last);
        m_lookupNs += found != 0 ? kPerClassNameNs : kPerClassNameNotFoundNs;
        Observe(0, 0);
        return found;
    }

    bool isctype(wchar_t c, char_class_type classes) const
    {
        m_lookupNs += kPerClassTestNs;
        return boost::wregex::traits_type::isctype(c, classes);
    }

    string_type lookup_collatename(const wchar_t* first, const wchar_t* last) const
    {
        m_lookupNs += last - first == 1 && *first >= 0x80 ? kPerWideCollationNameNs : kPerCollationNameNs;
        return boost::wregex::traits_type::lookup_collatename(first, last);
    }

    // The parser is about to move this much of the machine that it has built so far.
    void Moving(std::size_t bytes) const
    {
        m_moved += static_cast<double>(bytes);
        Observe(0, 0);
    }

    mutable RegexMachine machine;

private:
    // Out of line, so that the parser's own frames stay as large as when it compiles for the user.
    [[gnu::noinline]] void Observe(int characters, int groupsOpened) const
    {
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        m_characters += characters;
        m_groups += groupsOpened;
        const auto depth = static_cast<std::size_t>(std::max<std::ptrdiff_t>(m_stackTop - here, 0));
        machine.parseStackBytes = std::max(machine.parseStackBytes, depth);
        const double names = std::min(m_groups, m_namesAtMost);
        machine.parseNanoseconds = m_characters * kPerCharacterNs +
                                   std::min(names * names, m_differingPairs) * kPerPairOfNamesNs +
                                   m_moved * kPerByteMovedNs + m_lookupNs;
        if (depth > kMaxRegexStackBytes || machine.parseNanoseconds > kMaxRegexNanoseconds) {
            throw boost::regex_error("The expression is too complex.",
                                     boost::regex_constants::error_complexity);
        }
    }

    const char* m_stackTop;
    mutable double m_namesAtMost = 0;
    mutable double m_differingPairs = 0;
    mutable double m_characters = 0;
    mutable double m_groups = 0;
    mutable double m_moved = 0;
    mutable double m_lookupNs = 0;
};

// The names that groups may be given, `(?<name>`, `(?'name'` or `(?znamez` (Boost takes the letter for the
// quote), read in the text whatever quotes or sets it, so never fewer than Boost finds; `(?P<name>` too,
// which Boost refuses. Boost's name runs to its closing mark, whatever it holds; one read here ends at the
// next `(?` as well, so that each character is read once however the marks fall. A name cut short so, or with
// no closing mark, counts as unlike every other, which only adds pairs that differ.
[[gnu::noinline]] GroupNames ReadGroupNames(std::wstring_view pattern)
{
    GroupNames names;
    boost::unordered_flat_map<std::wstring_view, double, KeyedHash> seen;
    double samePairs = 0;
    std::size_t next = pattern.find(L"(?");
    while (next != std::wstring_view::npos) {
        const std::size_t at = next;
        next = pattern.find(L"(?", at + 2);
        std::wstring_view rest = pattern.substr(at + 2, std::min(next, pattern.size()) - at - 2);
        wchar_t end = L'>';
        if (rest.starts_with(L'\'') || rest.starts_with(L'z')) {
            end = rest.front();
            rest.remove_prefix(1);
        } else if (rest.starts_with(L"P<")) {
            rest.remove_prefix(2);
        } else if (rest.starts_with(L'<') && !rest.starts_with(L"<=") && !rest.starts_with(L"<!")) {
            rest.remove_prefix(1);
        } else {
            continue;
        }
        ++names.count;
        const std::size_t close = rest.find(end);
        names.charactersRead += std::min(close, rest.size());
        // Each name is alike with itself, and with each earlier one of its name, either way round.
        if (close == std::wstring_view::npos) {
            ++samePairs;
            continue;
        }
        double& earlier = seen[rest.substr(0, close)];
        samePairs += 2 * earlier + 1;
        ++earlier;
    }
    const auto count = static_cast<double>(names.count);
    names.differingPairs = count * count - samePairs;
    return names;
}

} // namespace

namespace boost::BOOST_REGEX_DETAIL_NS {

// For these traits alone, inserting a state tells them first how much it moves. Otherwise as Boost does it:
// the last state learns its successor, the storage opens a gap at `position`, and the new state fills it.
template <>
re_syntax_base* basic_regex_creator<wchar_t, MachineReader>::insert_state(std::ptrdiff_t position,
                                                                          syntax_element_type type,
                                                                          std::size_t size)
{
    m_pdata->m_data.align();
    m_traits.Moving(m_pdata->m_data.size() - static_cast<std::size_t>(position));
    if (m_last_state != nullptr) {
        m_last_state->next.i = static_cast<std::ptrdiff_t>(m_pdata->m_data.size()) - getoffset(m_last_state);
    }
    const std::ptrdiff_t lastAfterwards = getoffset(m_last_state) + static_cast<std::ptrdiff_t>(size);
    auto* inserted =
        static_cast<re_syntax_base*>(m_pdata->m_data.insert(static_cast<std::size_t>(position), size));
    inserted->next.i = static_cast<std::ptrdiff_t>(size);
    inserted->type = type;
    m_last_state = getaddress(lastAfterwards);
    return inserted;
}

template <>
void basic_regex_creator<wchar_t, MachineReader>::finalize(const wchar_t* /*first*/, const wchar_t* /*last*/)
{
    if (m_pdata->m_status != 0) {
        return;
    }
    append_state(syntax_element_match);
    m_pdata->m_first_state = static_cast<re_syntax_base*>(m_pdata->m_data.data());
    fixup_pointers(m_pdata->m_first_state);

    // The states lie one after another in the order of their next links, each at a multiple of the padding.
    const auto* base = static_cast<const char*>(m_pdata->m_data.data());
    std::vector<const re_syntax_base*> addresses;
    std::vector<int> indexAt(m_pdata->m_data.size() / padding_size + 1, -1);
    for (const re_syntax_base* state = m_pdata->m_first_state; state != nullptr; state = state->next.p) {
        indexAt[static_cast<std::size_t>(reinterpret_cast<const char*>(state) - base) / padding_size] =
            static_cast<int>(addresses.size());
        addresses.push_back(state);
    }
    const auto indexOf = [&](const re_syntax_base* state) {
        if (state == nullptr) {
            return -1;
        }
        const auto offset = reinterpret_cast<const char*>(state) - base;
        return offset >= 0 && static_cast<std::size_t>(offset) < m_pdata->m_data.size()
                   ? indexAt[static_cast<std::size_t>(offset) / padding_size]
                   : -1;
    };

    // Where a recursion enters: the first start of its group.
    std::vector<int> groupStarts(m_pdata->m_mark_count, -1);
    for (std::size_t i = addresses.size(); i-- > 0;) {
        if (addresses[i]->type == syntax_element_startmark) {
            const int group = static_cast<const re_brace*>(addresses[i])->index;
            if (group >= 0 && static_cast<std::size_t>(group) < groupStarts.size()) {
                groupStarts[static_cast<std::size_t>(group)] = static_cast<int>(i);
            }
        }
    }

    RegexMachine& machine = m_traits.machine;
    machine.groups = m_pdata->m_mark_count;
    machine.hasRecursions = m_has_recursions;
    machine.caseless = (m_pdata->m_flags & regex_constants::icase) != 0;
    machine.states.resize(addresses.size());
    using Kind = RegexState::Kind;
    using Set = re_set_long<MachineReader::char_class_type>;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        auto* state = const_cast<re_syntax_base*>(addresses[i]);
        RegexState& out = machine.states[i];
        out.next = indexOf(state->next.p);
        switch (state->type) {
        case syntax_element_startmark:
            out.kind = Kind::StartMark;
            out.group = static_cast<re_brace*>(state)->index;
            break;
        case syntax_element_endmark:
            out.kind = Kind::EndMark;
            out.group = static_cast<re_brace*>(state)->index;
            break;
        case syntax_element_literal:
            out.kind = Kind::Literal;
            out.length = static_cast<re_literal*>(state)->length;
            break;
        case syntax_element_end_line:
            out.kind = Kind::EndLine;
            break;
        case syntax_element_wild:
            out.kind = Kind::Wild;
            break;
        case syntax_element_match:
            out.kind = Kind::Match;
            break;
        case syntax_element_word_start:
            out.kind = Kind::WordStart;
            break;
        case syntax_element_word_end:
            out.kind = Kind::WordEnd;
            break;
        case syntax_element_buffer_end:
            out.kind = Kind::BufferEnd;
            break;
        case syntax_element_soft_buffer_end:
            out.kind = Kind::SoftBufferEnd;
            break;
        case syntax_element_backref:
            out.kind = Kind::Backref;
            break;
        case syntax_element_combining:
            out.kind = Kind::Combining;
            break;
        case syntax_element_long_set: {
            const auto* set = static_cast<Set*>(state);
            out.kind = Kind::Set;
            out.singleton = set->singleton;
            out.hasClasses = set->cclasses != 0 || set->cnclasses != 0;
            out.singles = set->csingles;
            out.ranges = set->cranges;
            out.equivalents = set->cequivalents;
            break;
        }
        case syntax_element_jump:
            out.kind = Kind::Jump;
            out.target = indexOf(static_cast<re_jump*>(state)->alt.p);
            break;
        case syntax_element_alt:
            out.kind = Kind::Alternative;
            out.target = indexOf(static_cast<re_jump*>(state)->alt.p);
            break;
        case syntax_element_rep: {
            const auto* repeat = static_cast<re_repeat*>(state);
            out.kind = Kind::Repeat;
            out.target = indexOf(repeat->alt.p);
            out.min = repeat->min;
            out.max = repeat->max;
            out.repeatId = repeat->state_id;
            out.repeatsOneState = get_repeat_type(state) != syntax_element_rep;
            break;
        }
        case syntax_element_backstep:
            out.kind = Kind::Backstep;
            break;
        case syntax_element_toggle_case:
            out.kind = Kind::ToggleCase;
            out.caseless = static_cast<re_case*>(state)->icase;
            break;
        case syntax_element_recurse: {
            out.kind = Kind::Recursion;
            std::ptrdiff_t group = static_cast<re_jump*>(state)->alt.i;
            if (group >= hash_value_mask) {
                group = m_pdata->get_id(static_cast<int>(group));
            }
            if (group >= 0 && static_cast<std::size_t>(group) < groupStarts.size()) {
                out.target = groupStarts[static_cast<std::size_t>(group)];
            }
            break;
        }
        case syntax_element_accept:
            out.kind = Kind::Accept;
            break;
        case syntax_element_commit:
            out.kind = Kind::Commit;
            break;
        default:
            out.kind = Kind::Other;
        }
    }
}

} // namespace boost::BOOST_REGEX_DETAIL_NS

// The parse throws through this frame, which has a frame pointer for the traits to measure the stack from.
// Under Wine, an exception that passes a function that sets its frame pointer before it saves XMM registers
// hands them back to the caller as the function left them: so no floating-point value here may be kept in a
// register across the parse.
RegexMachine ReadRegexMachine(std::wstring_view pattern, boost::wregex::flag_type flags)
{
    const GroupNames names = ReadGroupNames(pattern);
    if (names.count == 0) {
        const boost::basic_regex<wchar_t, MachineReader> reader(pattern.data(),
                                                                pattern.data() + pattern.size(), flags);
        return std::move(reader.get_traits().machine);
    }
    // The traits that a pattern is given to first stay with it, and so can learn what its text holds.
    boost::basic_regex<wchar_t, MachineReader> reader;
    reader.imbue(MachineReader().getloc());
    reader.get_traits().NamesAtMost(names);
    reader.assign(pattern.data(), pattern.data() + pattern.size(), flags);
    RegexMachine machine = std::move(reader.get_traits().machine);
    machine.namesRead = names.count;
    machine.nameCharactersRead = names.charactersRead;
    return machine;
}
