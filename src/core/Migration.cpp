/*
 * Rewrites options stored in an older form into the items used now, in three independent steps on
 * one document. Threading and user interface each leave a "done" value in the old item, while
 * document processing takes the presence of its new items as the sign that they need no work. That
 * is why the new items must be written, even when their value is false.
 */
#include "core/Migration.h"

#include <fennick/Interpreters.h>

using INTERNAL_IFC::IConfigDataMgr;
using INTERNAL_IFC::IConfigInterpreterList;

namespace {

constexpr wchar_t kOptions[] = L"Options";

// "ThreadAuto" became a speed for searching and one for indexing; -1 marks it as done.
void MigrateThreading(IConfigDataMgr& config)
{
    // A missing item reads as -1 and so counts as done.
    const int automatic = config.GetInt(L"Threading", L"ThreadAuto", -1);
    if (automatic < 0) {
        return;
    }
    // A stored 1 gives speed 0 for searching and 1 for indexing; a stored 0 gives 3 for both.
    config.SetInt(L"Threading", L"Speed", automatic == 1 ? 0 : 3);
    config.SetInt(L"IndexThreading", L"Speed", automatic == 1 ? 1 : 3);
    config.SetInt(L"IndexThreading", L"ThreadCount", config.GetInt(L"Threading", L"ThreadCount", 1));
    config.SetInt(L"Threading", L"ThreadAuto", -1);
}

// "UIOption" became a theme and several switches; 2 marks it as done.
void MigrateUserInterface(IConfigDataMgr& config)
{
    constexpr wchar_t kSection[] = L"UserInterface";
    const int option = config.GetInt(kSection, L"UIOption", 0);
    if (option == 2) {
        return;
    }
    // Option 1 becomes theme 4 without tabs; any other value, a missing item included, becomes
    // theme 0 with tabs.
    config.SetInt(kSection, L"UITheme", option == 1 ? 4 : 0);
    config.SetBool(kSection, L"UITabbed", option != 1);
    config.SetBool(kSection, L"UITaskbarPreviews", false);
    config.SetBool(kSection, L"ShowCVTabs", true);
    config.SetBool(kSection, L"DefaultTab", true);
    config.SetInt(kSection, L"UIOption", 2);
}

// Which files are opened used to follow from the stored interpreter list alone.
void MigrateDocumentProcessing(const std::shared_ptr<IConfigDataMgr>& config)
{
    constexpr wchar_t kDocuments[] = L"ProcessDocExtensions";
    constexpr wchar_t kArchives[] = L"ProcessCompressedFiles";
    constexpr wchar_t kMailStores[] = L"ProcessPSTFiles";

    const auto lacks = [&](const wchar_t* item) { return !config->ItemExists(kOptions, item); };
    std::shared_ptr<IConfigInterpreterList> list;
    // The list is loaded only if one of the three items is missing and a list is stored. Otherwise
    // the pointer stays null, which the steps below read as "no list".
    if ((lacks(kDocuments) || lacks(kArchives) || lacks(kMailStores)) && !lacks(L"Interpreters")) {
        CONFIGLIB::LoadStoredConfigInterpreterList(config, &list);
    }

    if (lacks(kDocuments)) {
        if (!config->ItemExists(L"Filters", L"AutoManage")) {
            // Must precede the read below: a stored list gives 0, which means the list is
            // consulted.
            config->SetInt(L"Filters", L"AutoManage", list ? 0 : 2);
        }
        const bool byHand = list && config->GetInt(L"Filters", L"AutoManage", 0) == 0;
        const bool anyChosen = byHand && list->HasActiveTextExtractor();
        // Without a list both switches become true. With a list and AutoManage at 0, an active
        // text extractor gives false here and true below; no active one gives true here and false
        // below.
        config->SetBool(kOptions, L"UseAllDocExtensionTypes", !anyChosen);
        config->SetBool(kOptions, kDocuments, !byHand || anyChosen);
    }
    if (lacks(kArchives)) {
        config->SetBool(kOptions, L"UseAllCompressedFileTypes", false);
        config->SetBool(kOptions, kArchives, list && list->HasActiveCompositeFile());
    }
    if (lacks(kMailStores)) {
        config->SetBool(kOptions, kMailStores,
                        list && list->IsFileTypeEnabled(IsCompositeFileInterpreter, L"pst"));
    }
}

} // namespace

void MigrateOldOptions(const std::shared_ptr<IConfigDataMgr>& config)
{
    MigrateThreading(*config);
    MigrateUserInterface(*config);
    MigrateDocumentProcessing(config);
}
