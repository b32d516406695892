/*
 * Runs work beside the test, on threads or in child processes, and bounds the waits for events,
 * conditions and processes. A ChildRole enters its function in a map under a name; Start runs this
 * same program with that name on the command line, and PlayIfAsked in the child looks it up in the
 * child's own map, which the same constructors have filled. Running out of time throws in Latch,
 * but comes back as a value from WaitUntil and Process::Wait.
 */
#include "support/Process.h"

#include "support/Sandbox.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

namespace {

constexpr std::wstring_view kRoleSwitch = L"--role";

// Wine reports ERROR_INTERNAL_ERROR when a new process ends before it has run any code of its own and without
// an exit code: under heavy load it now and then loses one so. Only that error is worth another try; any
// other, and the same one too often, is a real failure.
constexpr int kStartAttempts = 3;

std::map<std::wstring, ChildRole::Body>& Roles()
{
    // Made at the first call, so that roles defined at namespace scope in other source files can
    // register in whatever order their constructors run.
    static std::map<std::wstring, ChildRole::Body> roles;
    return roles;
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition)
{
    const ULONGLONG deadline = GetTickCount64() + kPatienceMs;
    while (!condition()) {
        // Looked at only after the condition has failed, so the condition is tested at least once.
        // One that blocks is not interrupted.
        if (GetTickCount64() > deadline) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

void OnThreads(int count, const std::function<void(int)>& work)
{
    // The threads are joined when this vector is destroyed, which is the wait at the end. An
    // exception that leaves the work ends the whole process.
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        threads.emplace_back(work, i);
    }
}

// The event is of the manual-reset kind: once set it stays so, and a thread that comes to Wait
// late passes at once. With a count of zero or less it starts out set.
Latch::Latch(int count) : m_count(count), m_done(CreateEventW(nullptr, TRUE, count <= 0, nullptr))
{
    Require(static_cast<bool>(m_done), "making an event");
}

void Latch::CountDown()
{
    // The decrement is atomic, so exactly one thread sees zero and sets the event.
    if (--m_count == 0) {
        Require(SetEvent(m_done.Get()), "setting an event");
    }
}

void Latch::Wait() const
{
    Require(WaitForSingleObject(m_done.Get(), kPatienceMs) == WAIT_OBJECT_0, "waiting for the other threads");
}

std::wstring ThisProgram()
{
    std::wstring path(1024, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

Process::Process(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    std::wstring commandLine = L'"' + program + L'"';
    for (const std::wstring& argument : arguments) {
        // An empty argument becomes a pair of quotes and still counts, which PlayIfAsked needs to
        // find its four.
        commandLine.append(L" \"").append(argument).append(L"\"");
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the modifiable buffer. The first and
    // second failures can be retried; the third throws.
    for (int attempt = 1; !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &started);
         ++attempt) {
        const DWORD error = GetLastError();
        Require(error == ERROR_INTERNAL_ERROR && attempt < kStartAttempts, "starting a program");
        std::fprintf(stderr,
                     "starting %ls failed, error %lu (the new process ended while Wine set it up); "
                     "trying again\n",
                     commandLine.c_str(), error);
        std::fflush(stderr);
    }
    const UniqueHandle thread(started.hThread);
    m_handle.Reset(started.hProcess);
}

DWORD Process::Wait(DWORD timeoutMs) const
{
    WaitForSingleObject(m_handle.Get(), timeoutMs);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(m_handle.Get(), &exitCode);
    return exitCode;
}

void Process::Kill() const
{
    // A process that has already ended cannot be terminated, and the wait is skipped. Otherwise
    // termination only begins with the call, so Wait sees it through.
    if (m_handle && TerminateProcess(m_handle.Get(), ERROR_PROCESS_ABORTED)) {
        Wait();
    }
}

ChildRole::ChildRole(const wchar_t* name, Body body) : m_name(name)
{
    Roles().emplace(name, body);
}

Process ChildRole::Start(const std::wstring& argument) const
{
    return {ThisProgram(), {std::wstring(kRoleSwitch), m_name, argument}};
}

bool ChildRole::RunMany(int count) const
{
    std::vector<Process> children;
    children.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        children.push_back(Start(std::to_wstring(i)));
    }
    // All children were started before the first wait, so they run side by side. The first failure
    // ends the check, and the destructors then kill those still running.
    return std::ranges::all_of(children, [](const Process& child) { return child.Wait() == 0; });
}

bool ChildRole::PlayIfAsked(int argc, wchar_t** argv)
{
    if (argc != 4 || argv[1] != kRoleSwitch) {
        return false;
    }
    // A name that no role has registered makes at() throw.
    Roles().at(argv[2])(argv[3]);
    return true;
}
