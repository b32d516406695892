#pragma once

#include <fennick/Exception.h>
#include <fennick/Log.h>

#include <memory>
#include <string>

/// Where an error report goes.
class IDisplayErr {
public:
    virtual ~IDisplayErr() = default;

    virtual void Display(const CCP_Exception& error, const std::wstring& text, const std::wstring& title) = 0;
    /// True when a person reads the report.
    virtual bool IsInteractive() = 0;
};

/// Writes to `log`, which may be null and must outlive the display.
std::shared_ptr<IDisplayErr> MakeDisplayToLog(IQXLog* log);

/// Writes to the current log, then blocks the thread in a message box.
std::shared_ptr<IDisplayErr> MakeDisplayMsgBox();

std::shared_ptr<IDisplayErr> MakeDisplayNothing();
