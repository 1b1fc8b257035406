#pragma once

#include <utility>

// Runs a piece of work when the scope it was made in ends, however it ends:
// at the closing brace, at a return, or when an exception leaves the scope.
//
//     const ScopeGuard restore([&] { Msg::setService(previous); });
//
// The work runs while an exception unwinds the scope, so it must not throw.
// A guard is neither copied nor moved: it belongs to its scope.
template <class Work>
class [[nodiscard]] ScopeGuard
{
public:
    explicit ScopeGuard(Work work) : m_work(std::move(work)) {}
    ~ScopeGuard() { m_work(); }

    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

private:
    Work m_work;
};
