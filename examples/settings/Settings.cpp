// Counts its own runs in the user's main configuration.

#include <fennick/ConfigLib.h>

#include <iostream>

int main()
{
    std::shared_ptr<INTERNAL_IFC::IConfigDataMgr> config;
    if (FAILED(CONFIGLIB::LoadMainConfiguration(&config))) {
        return 1;
    }

    const int runs = config->GetInt(L"Example", L"Runs", 0) + 1;
    config->SetInt(L"Example", L"Runs", runs);
    if (FAILED(config->Save())) {
        return 1;
    }
    std::wcout << L"Run " << runs << L", kept in " << config->GetPath() << L'\n';
}
