#pragma once

// Logs. Any thread may call any operation of these interfaces.

#include <fennick/Exception.h>
#include <fennick/Export.h>

#include <windows.h>

#include <memory>
#include <string>

/// Takes log entries. A log file answers S_FALSE for an empty text and CP_E_NO_LOG_PATH while it has no
/// folder; an entry that it could not write is lost with S_OK.
class IQXLog {
public:
    virtual ~IQXLog() = default;

    /// Appends `length` bytes of UTF-8 as one entry.
    virtual HRESULT LogBuffer(const char* data, int length) = 0;
    virtual HRESULT Log(const std::wstring& text) = 0;
    /// `error` may be null. A log file writes the error's short description in place of the text.
    virtual HRESULT LogError(const CCP_Exception* error, const std::wstring& text) = 0;
    /// Drops what was logged; a log file that has been written to deletes its file.
    virtual void Clear() = 0;
};

namespace INTERNAL_IFC {

class ILogFile : public IQXLog {
public:
    /// Appends a UTF-8 text as one line: each CR LF in it becomes ". ".
    virtual HRESULT LogNarrow(const std::string& text) = 0;
};

/// Keeps the first entries that it receives, so that a program can show them. Kept texts are XML-escaped.
class ILogTracker {
public:
    virtual ~ILogTracker() = default;

    virtual std::wstring GetAllErrorText() = 0;
    /// The short descriptions of the oldest `maxCount` errors, a line each; without any, the oldest text.
    virtual std::wstring GetErrorText(int maxCount, bool includeUserMessages) = 0;
    /// The messages meant for the user, newest first; without any, the first error. `usedFallback` may be
    /// null.
    virtual std::wstring GetUserText(bool* usedFallback) = 0;
    /// As GetUserText, but falls back on all errors.
    virtual std::wstring GetDisplayText(bool* usedFallback) = 0;
    /// All messages as a `log` element; `clear` drops them afterwards.
    virtual std::wstring GetXml(bool clear) = 0;
    virtual std::wstring GetXmlKeep() = 0;
    virtual int GetMessageCount() = 0;
    virtual void ClearMessages() = 0;
};

/// A named piece of work with the messages logged during it.
class ILogActivity {
public:
    virtual ~ILogActivity() = default;

    virtual bool HasMessages() = 0;
    virtual std::wstring GetName() = 0;
    /// Never empty.
    virtual std::shared_ptr<ILogTracker> GetTracker() = 0;
};

/// Gathers activities. Call CreateActivity before the work and AddActivity after it, on the same thread.
class IMasterLog {
public:
    virtual ~IMasterLog() = default;

    /// The new activity becomes the calling thread's current log.
    virtual std::shared_ptr<ILogActivity> CreateActivity(const std::wstring& name) = 0;
    /// Lists the activity if it has messages, and ends its time as the current log either way.
    virtual void AddActivity(const std::shared_ptr<ILogActivity>& activity) = 0;
    /// The listed activities that have messages as a `masterlog` element; `clear` drops the messages.
    virtual std::wstring GetXml(bool clear) = 0;
};

} // namespace INTERNAL_IFC

namespace CONFIGLIB {

/// A new object for the host program's log, "<program>-app.log". It finds the log folder at its first entry.
FENNICK_API std::shared_ptr<IQXLog> GetAppLogFile();

/// A log of that file name in the log folder; an empty pointer when the folder cannot be had, and for a name
/// with a folder, a drive or a stream in it, or of dots alone, which is refused in the current log.
FENNICK_API std::shared_ptr<IQXLog> GetLogFile(const std::wstring& name);

/// Makes a new tracker the calling thread's current log until the thread calls EndLogTracking. With `forward`
/// the entries also reach the default log. After CleanUp the tracker is handed out but receives nothing.
FENNICK_API std::shared_ptr<INTERNAL_IFC::ILogTracker> BeginLogTracking(int maxMessages, bool forward);
FENNICK_API void EndLogTracking();

/// Its activities keep `maxMessages` each and pass all entries on to the default log.
FENNICK_API std::shared_ptr<INTERNAL_IFC::IMasterLog> CreateMasterLog(const std::wstring& name,
                                                                      int maxActivities, int maxMessages);

/// Of the log folder's files that start with `prefix` and were not accessed for a day, deletes all but the
/// five written last. Success is the number of such files found. E_INVALIDARG for a prefix with a folder or a
/// drive.
FENNICK_API HRESULT DeleteOldLogs(const std::wstring& prefix);

} // namespace CONFIGLIB
