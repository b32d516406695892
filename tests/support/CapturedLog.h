#pragma once

#include <fennick/Log.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Makes itself the default log for a scope, and keeps each entry as a log file would write it. Where the
/// library has not been started, it registers a thread manager and a log manager first.
class CapturedLog {
public:
    CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    ~CapturedLog();

    std::vector<std::wstring> Lines() const;
    /// How many entries hold the text.
    int Count(std::wstring_view text) const;
    void Clear();

private:
    class Recorder;

    std::shared_ptr<Recorder> m_recorder;
    std::shared_ptr<IQXLog> m_previous;
};
