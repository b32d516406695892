#pragma once

// The manual-reset events that the hot-key monitor shares with the registrar.
inline constexpr wchar_t kMonitorQuitEvent[] = L"Global\\{D21370A9-92F5-4ad7-9961-867331923EEC}";
inline constexpr wchar_t kMonitorRunningEvent[] = L"Global\\{47871E74-DBA9-42ea-8C32-DF58DFE84A67}";
inline constexpr wchar_t kMonitorStoppedEvent[] = L"Global\\{B907FA63-687E-4424-B18A-2B2C4DD107CE}";
