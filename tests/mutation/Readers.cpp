/*
 * Pairs valid samples of each input format with a function that feeds bytes to the matching loader
 * and tells whether they were accepted. For many formats an accepted input must also pass further
 * checks, such as surviving a save and a reload, and these report through EXPECT to the running
 * test. Some samples and readers use files in the sandbox, so it has to be installed before either
 * is called.
 */
#include "mutation/Readers.h"

#include "interpreters/Interpreter.h"
#include "interpreters/InterpreterList.h"
#include "language/LanguageMgr.h"
#include "runtime/Encoding.h"
#include "runtime/Errors.h"
#include "shell/DataObject.h"
#include "shell/LockedBlock.h"
#include "store/Base64.h"
#include "store/DataMgr.h"
#include "store/MultipleDataMgr.h"
#include "stream/MemStream.h"
#include "support/DataBlocks.h"
#include "support/Sandbox.h"

#include <fennick/ConfigLib.h>

#include <gtest/gtest.h>

#include <map>

using INTERNAL_IFC::IConfigDataMgr;
using Samples = std::vector<std::string>;

namespace {

// The literal is split because a raw string would keep \xc3\xa9 as eight characters instead of the
// two bytes of a UTF-8 letter.
constexpr char kConfigV2[] =
    R"(<cfg ver="2"><section name="a&amp;b"><N1 n="ff"/><plain t="3">C:\caf)"
    "\xc3\xa9"
    R"(</plain><text t="2">PGE+</text><wide t="1">aABpAA==</wide></section><section name="c"><bytes>AAEC</bytes></section></cfg>)";

constexpr char kConfigV1[] =
    R"(<?xml version="1.0"?><configuration><section name="s"><item name="int">CAAAAA==</item>)"
    R"(<item name="long">AAAAAAEAAAA=</item><item name="wide" tchar="1">aABpAA==</item><item name="ansi">YWJj</item>)"
    R"(</section></configuration>)";

// Entries borrow from one another by refid, and a whole menu by copyid, so that damage also
// reaches the resolving of references.
constexpr char kLanguage[] =
    R"(<translation helplang="en"><dialog id="1" caption="%APP_NAME%" maxgrow="2"><res id="1" text="a\nb"/>)"
    R"(<res id="2" refid="2:1"/></dialog><menu id="2"><res id="1" refid="2"/></menu><menu id="3" copyid="2"/>)"
    R"(<string id="2"><res id="1" text="x+"/><res id="2" regex="^(to|next )day[s]?\b$" case="1"/></string></translation>)";

constexpr char kFullInterpreter[] =
    R"(<?xml version="1.0"?><InterpreterConfig xmlns="urn:x"><displayname>Zip</displayname><uniquename>zip</uniquename>)"
    R"(<interpretertype>compositefile</interpretertype><filetypes>zip,jar</filetypes><setup>a &amp; b</setup>)"
    R"(<active>yes</active><version>3</version></InterpreterConfig>)";

constexpr char kCompactInterpreter[] =
    R"(<ic><dn v="PDF"/><un v="pdf"/><it v="ifilter"/><ft v="pdf,zip"/><a v="yes"/><vn v="7"/><su>text</su></ic>)";

constexpr char kSearchFilters[] =
    R"(<cfg ver="2"><section name="SF"><size n="2"/></section><section name="F0"><active n="1"/><expr n="2"/>)"
    R"(<type n="1"/><descr t="3">Name</descr><val t="2">PGE+</val></section></cfg>)";

// The ampersand in dosexp is escaped twice, so one XML parse still leaves an escaped ampersand in
// the value.
constexpr char kPresets[] =
    R"(<filenamepreset><preset><id>docs</id><dosexp>*.doc;a&amp;amp;b</dosexp><attribs>r</attribs>)"
    R"(<langid>1</langid><helpid>2</helpid></preset><preset><id>all</id></preset></filenamepreset>)";

constexpr char kOcrMap[] =
    R"(<tessdata><lang code="eng" description="English" file="eng.data"/><lang code="x"/></tessdata>)";

// The config goes in as nested markup and not as escaped text, so it must be well-formed without
// an XML declaration of its own.
std::string WrappedConfig(const std::string& path, const std::string& config)
{
    return R"(<configwrapper><sectionlist><section name="c"/></sectionlist><configxml path=")" + path +
           R"(">)" + config + "</configxml></configwrapper>";
}

// A count, then each entry's size ahead of its XML. Damage that lengthens or shortens an entry
// leaves the size as it was, and so shifts everything read after it.
std::string StoredInterpreters()
{
    std::string bytes = BytesOf(2);
    for (const std::string entry : {kFullInterpreter, kCompactInterpreter}) {
        bytes += BytesOf(static_cast<int>(entry.size())) + entry;
    }
    return bytes;
}

// Lets the shell build the block from a real file and a real folder, which must exist in the
// sandbox for that.
std::string RealIdListBlock()
{
    const std::vector names{WriteBytes(InSandbox(L"a.txt"), ""), MakeFolder(InSandbox(L"b"))};
    return GetBlock(SelectItems(names).Get(), IdListFormat());
}

// Each item's type, number and bytes, by section and name.
auto Content(IConfigDataMgr& document)
{
    // The map is sorted by section and name, so two documents compare equal whatever order they
    // list their items in.
    std::map<std::pair<std::wstring, std::wstring>, std::tuple<int, std::int64_t, CT_BYTELIST>> content;
    std::vector<std::wstring> sections;
    std::vector<std::wstring> items;
    document.GetSectionNames(sections);
    for (const std::wstring& section : sections) {
        document.GetItemNames(section, items);
        for (const std::wstring& item : items) {
            content[{section, item}] = {document.GetItemType(section, item),
                                        document.GetInt64(section, item, 0),
                                        *document.GetBinary(section, item)};
        }
    }
    return content;
}

// Saves an accepted document to the registry and loads it again, which must give the same content.
// Each input overwrites the same registry value.
bool ReadConfig(const std::string& input)
{
    CDataMgr loaded;
    if (FAILED(loaded.LoadXml(input))) {
        return false;
    }

    // Version 1 can hold names that version 2 cannot: "N5" comes back as "5", and a save refuses "a b".
    const auto content = Content(loaded);
    // For the name "N" alone, name[1] is the terminating null and fails the digit test, so the
    // index needs no check of the length.
    const bool hasNumberedN = std::ranges::any_of(content, [](const auto& item) {
        const std::wstring& name = item.first.second;
        return name.starts_with(L'N') && name[1] >= L'0' && name[1] <= L'9';
    });
    // Only a version 1 document, recognised by its item elements, has an excuse for a refused save
    // or a changed name. The input still counts as accepted, because it did load.
    if (const HRESULT hr = loaded.SaveToRegistry(L"Software\\Mutation", L"v"); FAILED(hr) || hasNumberedN) {
        EXPECT_NE(input.find("<item"), std::string::npos);
        return true;
    }

    CDataMgr again;
    EXPECT_EQ(again.LoadFromRegistry(L"Software\\Mutation", L"v"), S_OK);
    EXPECT_EQ(Content(again), content);
    return true;
}

bool ReadMultipleConfig(const std::string& input)
{
    CMultipleDataMgr loaded;
    if (FAILED(loaded.LoadXml(input))) {
        return false;
    }
    CMultipleDataMgr again;
    EXPECT_EQ(again.LoadXml(loaded.GetXml()), S_OK);
    // Asked in both directions, so that a comparison which overlooks what only the other side
    // holds would show.
    EXPECT_TRUE(loaded.IsEqual(&again) && again.IsEqual(&loaded));
    return true;
}

bool ReadBase64(const std::string& input)
{
    const auto bytes = Base64ToBytes(input);
    if (bytes) {
        // Compares the bytes and not the text, since line breaks in the input are not part of the
        // data and need not come back.
        EXPECT_EQ(*Base64ToBytes(ByteListToBase64(*bytes)), *bytes);
    }
    return bytes != nullptr;
}

bool ReadLanguage(const std::string& input)
{
    CLanguageMgr language;
    const HRESULT hr = language.LoadXml(input);
    // Runs even when the load failed, because a manager must answer with some text in that state
    // too. The range covers the sample's IDs 1 to 3, zero and two negative numbers.
    for (int id = -2; id <= 3; ++id) {
        language.GetResourceExtra(id, 1);
        EXPECT_NE(language.GetString(id, id, -2), nullptr);
        EXPECT_NE(language.TranslateText(id, L"{1}", RES::kNoOverrideTable), nullptr);
    }
    // An expression made from an entry's text is compiled only when asked for, so a bad one throws
    // here although the load succeeded. That counts as a refused input.
    try {
        language.GetRegex(1);
    } catch (const boost::regex_error&) {
        return false;
    }
    return SUCCEEDED(hr);
}

bool ReadInterpreter(const std::string& input)
{
    CConfigInterpreter interpreter;
    if (FAILED(interpreter.LoadXml(input))) {
        return false;
    }
    // The answer does not matter; the call just puts the damaged list of file types to use.
    interpreter.MatchesFileType(L"zip");
    // What was accepted must be writable in both the full and the compact form, and each form must
    // load again.
    for (const bool compact : {false, true}) {
        EXPECT_EQ(CConfigInterpreter().LoadXml(ToUtf8(interpreter.GetXml(compact))), S_OK);
    }
    return true;
}

bool ReadInterpreterStream(const std::string& input)
{
    const auto streamOf = [](const std::string& bytes) {
        return CMemStream(CT_BYTELIST(bytes.begin(), bytes.end()));
    };
    // The list starts from the undamaged entries, and the input is then applied over them as the
    // stored overrides.
    CMemStream defaults = streamOf(StoredInterpreters());
    CMemStream stored = streamOf(input);
    CConfigInterpreterList list;
    list.LoadFromStream(&defaults);
    // A second, empty list is updated only if the override succeeded, so both steps must accept
    // the input.
    return SUCCEEDED(list.OverrideFromStream(&stored)) &&
           SUCCEEDED(CConfigInterpreterList().UpdateFrom(list));
}

bool ReadSearchFilters(const std::string& input)
{
    const auto config = std::make_shared<CDataMgr>();
    // The filters are a document stored as a string inside another configuration. Loading must
    // succeed even if that string is damaged, so acceptance shows only in whether any filter came
    // out.
    config->SetString(L"PersistentFilters", L"List", ToWide(CP_UTF8, input));
    std::shared_ptr<INTERNAL_IFC::ISearchFilterList> list;
    EXPECT_EQ(CONFIGLIB::LoadSearchFilterList(config, &list), S_OK);
    return list->GetCount() > 0;
}

bool ReadPresets(const std::string& input)
{
    // The loader takes no input from its caller but finds this file in the sandboxed installation,
    // so each input replaces the last.
    WriteBytes(InSandbox(L"app\\config\\file_preset.xml"), input);
    std::shared_ptr<INTERNAL_IFC::IFilenamePresetMgr> presets;
    return SUCCEEDED(CONFIGLIB::CreateFilenamePresetMgr(std::make_shared<CDataMgr>(), &presets));
}

// A nonzero answer to HCBT_CREATEWND stops the window from being created; all other events get
// zero and go ahead.
LRESULT CALLBACK RefuseWindows(int code, WPARAM /*window*/, LPARAM /*details*/)
{
    return code == HCBT_CREATEWND;
}

bool ReadOcrMap(const std::string& input)
{
    // A bad map ends in a message box, which returns at once when its window is refused.
    const Unique<HHOOK, UnhookWindowsHookEx> hook(
        SetWindowsHookExW(WH_CBT, RefuseWindows, nullptr, GetCurrentThreadId()));
    WriteBytes(InSandbox(L"app\\ocr\\ocrdata_lang.xml"), input);
    std::shared_ptr<CONFIGLIB::IOCRLangMap> map;
    return SUCCEEDED(CONFIGLIB::LoadOCRLangMap(&map));
}

bool ReadDataObject(UINT format, const std::string& input)
{
    BlockDataObject data(format, input);
    std::vector<std::wstring> files;
    const HRESULT hr = GetFilesFromDataObject(&data, files);
    // The object lives on the stack, so a reference that is still held after the call would soon
    // point at a destroyed object.
    EXPECT_EQ(data.References(), 0U);
    return SUCCEEDED(hr);
}

// Wine's shell takes twice as long for each further level of an ID list that it cannot make sense of: ten
// seconds for sixteen. A block that is well-formed but has such a long list would test that, not the library.
bool WouldStallWine(const std::string& input)
{
    // At ten seconds for sixteen levels and half as much for each level less, twelve take about
    // 0.6 seconds.
    constexpr int kMaxLevels = 12;
    const BlockDataObject data(IdListFormat(), input);
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    // The medium only borrows this memory, so data has to outlive the block that reads it.
    medium.hGlobal = data.Memory();
    const LockedBlock block(medium);

    int mostLevels = 0;
    // A malformed block ends in a failing result here and then counts as not stalling, so it still
    // goes on to the library.
    const HRESULT hr = CatchAndReport([&] {
        // The block starts with the number of items, followed by one offset more than that, as the
        // parent folder's comes first. With two items the offsets stand at bytes 4, 8 and 12,
        // hence the <= in the loop.
        for (std::size_t list = 0; list <= block.Read<UINT>(0); ++list) {
            int levels = 0;
            for (auto item = block.ReadIdList(block.Read<UINT>((list + 1) * sizeof(UINT)));
                 item->mkid.cb != 0; item = ILGetNext(item)) {
                mostLevels = std::max(mostLevels, ++levels);
            }
        }
    });
    return SUCCEEDED(hr) && mostLevels > kMaxLevels;
}

// Samples come from functions because some can be made only once the sandbox exists. The names
// become part of the test names, so they must be unique and made of letters and digits.
constexpr Reader kReaders[] = {
    {"ConfigV2", [] { return Samples{kConfigV2}; }, ReadConfig},
    {"ConfigV1", [] { return Samples{kConfigV1}; }, ReadConfig},
    {"MultipleConfig",
     [] {
         return Samples{R"(<multiconfig defaultpath="b">)" + WrappedConfig("a", kConfigV2) +
                        WrappedConfig("b", kSearchFilters) + "</multiconfig>"};
     },
     ReadMultipleConfig},
    {"Base64",
     [] {
         return Samples{"YWJj\r\n", std::string(76, 'q') + "\r\n+/8=\r\n"};
     },
     ReadBase64},
    {"Language", [] { return Samples{kLanguage}; }, ReadLanguage},
    {"Interpreter",
     [] {
         return Samples{kFullInterpreter, kCompactInterpreter};
     },
     ReadInterpreter},
    {"InterpreterStream", [] { return Samples{StoredInterpreters()}; }, ReadInterpreterStream},
    {"SearchFilters", [] { return Samples{kSearchFilters}; }, ReadSearchFilters},
    {"Presets", [] { return Samples{kPresets}; }, ReadPresets},
    {"OcrMap", [] { return Samples{kOcrMap}; }, ReadOcrMap},
    {"DropFiles",
     [] {
         return Samples{MakeDropBlock({L"C:\\a", L"C:\\b c"}, true), MakeDropBlock({L"C:\\a", L"b"}, false)};
     },
     [](const std::string& input) { return ReadDataObject(CF_HDROP, input); }},
    {"IdListArray", [] { return Samples{RealIdListBlock()}; },
     [](const std::string& input) {
         // An input that would stall counts as refused, without the library ever seeing it.
         return !WouldStallWine(input) && ReadDataObject(IdListFormat(), input);
     }},
};

} // namespace

// The span refers to a static table, so it stays valid for the whole run.
std::span<const Reader> AllReaders()
{
    return kReaders;
}
