/*
 * Fills a configuration document with the built-in values of the main options and checks whether a
 * document carries the marker written along with them. Fixed values come from a table, whose value
 * types choose the setter, while folder items are built at run time from the user's documents
 * folder and the installation folder. The table is written first, the folders next, and the
 * modified flag is cleared at the end. A step that throws stops the work there, so a failed build
 * can leave a partly filled document that still counts as modified.
 */
#include "core/MainDefaults.h"

#include "core/FolderNames.h"
#include "runtime/Errors.h"

#include <fennick/Identity.h>

#include <shlobj.h>

#include <array>
#include <limits>
#include <span>
#include <variant>

using INTERNAL_IFC::IConfigDataMgr;

namespace {

// Every stored main configuration carries these two values: changing one resets everybody's settings.
constexpr wchar_t kMarkerSection[] = L"DataGuard";
constexpr wchar_t kMarkerNumberItem[] = L"num";
constexpr wchar_t kMarkerTextItem[] = L"char";
// Must differ from 0, the fallback HasIntegrityMarker reads with, or a document without the item
// would match. It is also below 0x80000000, so it fits the signed int that SetInt takes.
constexpr int kMarkerNumber = 0x5EA4C4ED;
constexpr wchar_t kMarkerText[] = L"fennick";

// The smallest int, -2147483648 where int has 32 bits, stands for "not set" in the four frame rows
// below. Neither 0 nor -1 would do, because a window on a monitor left of or above the primary one
// has ordinary negative coordinates.
constexpr int kNoPosition = std::numeric_limits<int>::min();

// One row of the table. The pointers refer to string literals and constants that live as long as
// the module, so a row owns nothing and the table can be built at compile time.
struct Default {
    const wchar_t* section;
    const wchar_t* item;
    // The type of the literal decides how the value is stored: true goes through SetBool, 1
    // through SetInt. Changing one into the other in a row therefore changes the setter as well as
    // the spelling.
    std::variant<bool, int, const wchar_t*> value;
};

// The section and item together identify a row: Speed and ThreadCount stand under both Threading
// and IndexThreading. Some rows interact with MigrateOldOptions. UIOption starts at 0, so the
// migration still runs once on fresh defaults, but it yields the values given here, such as
// UITheme 0 and UITabbed true. ThreadAuto has no row, so its migration is skipped and the speeds
// stay 0 and 1.
constexpr Default kDefaults[] = {
    {L"Editor", L"UseExternalAsDefault", 3},
    {L"UserInterface", L"UITaskbarPreviews", false},
    {L"Options", L"AutoConvertToDos", 1},
    {L"Options", L"TreatContentsAsRegExp", 0},
    {L"Options", L"EOLMac", 1},
    {L"Options", L"EOLUnix", 1},
    {L"Options", L"ExcludeFilename", 0},
    {L"Options", L"ExpertUser", 1},
    {L"Options", L"ExprWiz_DontShowIntro", 0},
    {L"Options", L"HideContentsView", 0},
    {L"Options", L"MatchContentsCase", 0},
    {L"Options", L"MatchFilenameCase", 0},
    {L"Options", L"MatchTestRegExpCase", 0},
    {L"Options", L"MaxDropDownHistory", 20},
    {L"Options", L"MaxNavigationHistory", 20},
    {L"Options", L"OnePhaseSearch", 0},
    {L"Options", L"RememberLastSearch", 1},
    {L"Options", L"RememberWindowSize", 1},
    {L"Options", L"RememberOptions", 1},
    {L"Options", L"RememberSort", 1},
    {L"Options", L"SevenBitChars", 0},
    {L"Options", L"SurroundLinesAfter", 2},
    {L"Options", L"SurroundLinesBefore", 2},
    {L"Options", L"LeaveSpecialChars", 0},
    {L"Options", L"MaxNearDistance", 100},
    {L"Options", L"LikeSimilarity", 1},
    {L"Options", L"DOSImplyBoundary", 1},
    {L"Options", L"RegExMaxLines", 10000},
    {L"Options", L"RegExMaxKb", 10240},
    {L"Options", L"OpenFileWarnSize", 20971520},
    {L"Options", L"RightAlignLocation", 1},
    {L"Options", L"CVTruncate", 1},
    {L"Options", L"MaxMRUFileList", 10},
    {L"MemMgr", L"UseMemMgr", true},
    {L"MemMgr", L"UseDefault", true},
    {L"MemMgr", L"MaxSearchMem", 20},
    {L"MemMgr", L"ReduceLines", 20},
    {L"MemMgr", L"ReduceChars", 256},
    {L"MemMgr", L"ApplyToCurrent", false},
    {kMarkerSection, kMarkerNumberItem, kMarkerNumber},
    {kMarkerSection, kMarkerTextItem, kMarkerText},
    {L"Options", L"NormalizeQuotes", true},
    {L"Options", L"NormalizeQuotesList",
     L"\u201C\u201D\u201E\u201F\u2033\u2036\u275D\u275E\u301D\u301E\u301F"},
    {L"Options", L"IFilterPriority", 1},
    {L"Options", L"IncFilenameContents", 1},
    {L"Options", L"IncFolderContents", 0},
    {L"Options", L"SearchJunctionPoints", 1},
    {L"Options", L"ExcludeSystemHiddenJunctionPoints", 1},
    {L"Options", L"ResolveShortCutFolders", false},
    {L"Options", L"ResolveShortCutFiles", false},
    {L"Options", L"MaxDeferredSearchSize", 500000},
    {L"Options", L"MaxDepth", 250},
    {L"Options", L"MaxErrorNotificationSize", 99999},
    {L"Options", L"MaxLineListSize", 10000},
    {L"Options", L"MaxLineLength", 20480},
    {L"Options", L"MaxLineDisplayChars", 5000},
    {L"Options", L"LimitDisplayChars", 0},
    {L"Options", L"TabSize", 4},
    {L"Options", L"AllowFileNameFileList", 1},
    {L"Options", L"AllowContainingFileList", 1},
    {L"TextTab Settings", L"OriginalLineColor", 0x64C8F0},
    {L"TextTab Settings", L"SecondaryLineColor", 0xC8B4B4},
    {L"TextTab Settings", L"SelectedText", 0xC8FFB4},
    {L"Window Settings", L"HighlightBack", true},
    {L"Window Settings", L"HighlightColor", 0xFF0000},
    {L"Window Settings", L"WordWrap", 0},
    {L"Window Settings", L"DockContentsViewBelow", 0},
    {L"Window Settings", L"Frame_X", kNoPosition},
    {L"Window Settings", L"Frame_Y", kNoPosition},
    {L"Window Settings", L"FrameWidth", kNoPosition},
    {L"Window Settings", L"FrameHeight", kNoPosition},
    {L"Shell", L"AssociateSRF", true},
    {L"Shell", L"AddToDirCM", true},
    {L"Shell", L"AddToFileCM", false},
    {L"Shell", L"AddToFindMenu", true},
    {L"Shell", L"ReplaceF3", false},
    {L"Shell", L"EnableHotKey", false},
    {L"CustomTransform", L"MSXMLProgId", L"MSXML2.DOMDocument"},
    {L"Threading", L"Speed", 0},
    {L"Threading", L"ThreadCount", 1},
    {L"IndexThreading", L"Speed", 1},
    {L"IndexThreading", L"ThreadCount", 1},
    {L"Threading", L"Foreground", 1},
    {L"Threading", L"Background", 1},
    {L"Threading", L"Minimized", 1},
    {L"Filters", L"FileTypes", L""},
    {L"Filters", L"RegFileTypes", L""},
    {L"Filters", L"IncludeTextFilters", false},
    {L"Options", L"ShowHitCount", true},
    {L"Options", L"SearchRawDocData", false},
    {L"Options", L"EmailStripHTML", true},
    {L"Options", L"SearchBinaryFiles", true},
    {L"Options", L"AutoCheckForUpdates", false},
    {L"Options", L"SearchTasksRefresh", 200},
    {L"FileType", L"UTF8", L"htm,html,php,asp,aspx"},
    {L"FileType", L"AutoDetectUTF8", true},
    {L"FileType", L"UTF8CheckChars", 8192},
    {L"FileType", L"UTF8MaxGoodChars", 8},
    {L"UserInterface", L"UIOption", 0},
    {L"UserInterface", L"UITabbed", true},
    {L"UserInterface", L"ShowCVTabs", true},
    {L"UserInterface", L"UITheme", 0},
    {L"UserInterface", L"CVTabPos", 0},
    {L"UserInterface", L"DefaultTab", 1},
    {L"Options", L"MaxTextCacheSize", 52428800},
    {L"Options", L"CacheExpireDays", 60},
    {L"Options", L"CacheExpirePolicy", 1},
    {L"Options", L"SearchAsYouType", true},
    {L"Options", L"SearchAsYouTypeTextTab", true},
    {L"Options", L"LoadExtendedLookInList", true},
    {kFoldersSection, L"ThunderbirdFolder", L"$(ThunderbirdProfiles);"},
    {L"Options", L"CacheOCRText", true},
    {L"Options", L"FastContextMenu", 50},
    {L"Options", L"FastContextMenuDisabled", false},
};

struct FolderDefault {
    const wchar_t* item;
    // Appended as it stands, so a non-empty tail brings its own leading backslash. An empty one
    // makes the item the base folder itself.
    const wchar_t* tail;
};

// With C:\Docs as the base, BulkCopyZip becomes the file path C:\Docs\Export.zip and the other
// items become plain C:\Docs, without a closing backslash.
constexpr FolderDefault kUnderDocuments[] = {
    {L"SavedCriteria", L""}, {L"SaveResults", L""},    {L"SaveWorkspace", L""},
    {L"SaveReport", L""},    {L"BulkCopyFolder", L""}, {L"BulkCopyZip", L"\\Export.zip"},
};

constexpr FolderDefault kUnderInstallation[] = {
    {L"ActiveScripting", L"\\Sample Scripts\\"},
    {L"XSLT", L"\\Sample Transforms\\"},
    {L"Sounds", L"\\Sounds\\"},
};

void SetDefault(IConfigDataMgr& config, const Default& row)
{
    if (const auto* flag = std::get_if<bool>(&row.value)) {
        config.SetBool(row.section, row.item, *flag);
    } else if (const auto* number = std::get_if<int>(&row.value)) {
        config.SetInt(row.section, row.item, *number);
    } else {
        // After the two tests above only the string alternative is left, so std::get cannot throw
        // here. A fourth type in the variant would need a branch of its own before this one.
        config.SetString(row.section, row.item, std::get<const wchar_t*>(row.value));
    }
}

void SetFolders(IConfigDataMgr& config, const std::wstring& base, std::span<const FolderDefault> rows)
{
    for (const auto& [item, tail] : rows) {
        // Plain concatenation, with no separator added or doubled backslash removed.
        config.SetString(kFoldersSection, item, base + tail);
    }
}

} // namespace

// The document must not be null, as it is dereferenced at once. Exceptions thrown by the steps end
// in CatchAndReport, and the caller sees the result as an HRESULT.
HRESULT BuildMainDefaultConfiguration(const std::shared_ptr<IConfigDataMgr>& config)
{
    return CatchAndReport([&] {
        for (const Default& row : kDefaults) {
            SetDefault(*config, row);
        }

        // The shell call needs room for at least MAX_PATH characters. The buffer is larger than
        // that and starts zeroed.
        std::array<wchar_t, MAX_PATH + 2> documents{};
        // TRUE asks the shell to create the folder if it does not exist. Failure is tolerated: the
        // documents items are then simply not written, whereas a missing installation path below
        // fails the whole build.
        if (SHGetSpecialFolderPathW(nullptr, documents.data(), CSIDL_PERSONAL, TRUE)) {
            SetFolders(*config, documents.data(), kUnderDocuments);
        }

        std::wstring installation;
        ThrowIfFailed(CONFIGLIB::GetAppPath(&installation), L"Getting install location");
        SetFolders(*config, installation, kUnderInstallation);
        // Has to follow the last setter, so that writing the defaults does not itself make the
        // document look edited.
        config->ClearModified();
    });
}

bool HasIntegrityMarker(IConfigDataMgr& config)
{
    // Both fallbacks differ from the marker values, so a missing item gives false. The text is
    // read only when the number has already matched.
    return config.GetInt(kMarkerSection, kMarkerNumberItem, 0) == kMarkerNumber &&
           config.GetString(kMarkerSection, kMarkerTextItem, L"") == kMarkerText;
}
