#pragma once

/// The section that names folders, in the master and in the main configuration.
inline constexpr wchar_t kFoldersSection[] = L"FOLDERS";

// Its items in the master configuration.
inline constexpr wchar_t kLogFolderItem[] = L"LogFile";
inline constexpr wchar_t kConfigFolderItem[] = L"ConfigFile";
inline constexpr wchar_t kFavouritesFolderItem[] = L"FavouriteFolder";
inline constexpr wchar_t kIndexFolderItem[] = L"IndexFolder";
inline constexpr wchar_t kIndexLogFolderItem[] = L"IndexLogFolder";
inline constexpr wchar_t kCrashReportFolderItem[] = L"CrashReports";
inline constexpr wchar_t kCacheFolderItem[] = L"CacheFolder";
inline constexpr wchar_t kDefaultDataItem[] = L"DefaultData";
inline constexpr wchar_t kTempFolderItem[] = L"TempFolder";

// The macros that their values may hold. The first two mean the same.
inline constexpr wchar_t kProductFolderMacro[] = L"$(QuarrixProFolder)";
inline constexpr wchar_t kInstallFolderMacro[] = L"$(InstallFolder)";
inline constexpr wchar_t kApplicationDataMacro[] = L"$(ApplicationData)";
inline constexpr wchar_t kTempFolderMacro[] = L"$(TempFolder)";
inline constexpr wchar_t kThunderbirdProfilesMacro[] = L"$(ThunderbirdProfiles)";
