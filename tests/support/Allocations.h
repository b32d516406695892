#pragma once

#include <cstddef>

/// The bytes in use on the C runtime's heap, which the built DLL shares with this program.
std::size_t CountHeapBytes();

/// Watches this program's operator new, on all threads, from its construction on. One at a time.
class AllocationWatch {
public:
    AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    ~AllocationWatch();

    std::size_t Count() const;
    /// The most bytes that were in use at once, beyond those in use at the start.
    std::size_t PeakBytes() const;
};

/// Makes one call of this program's operator new throw, after letting `successes` calls pass. One at a time.
class FailingAllocation {
public:
    explicit FailingAllocation(std::size_t successes);
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    ~FailingAllocation() { Disarm(); }

    /// Lets all further calls pass; true when one has failed.
    bool Disarm();
};
