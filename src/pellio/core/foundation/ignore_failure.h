#pragma once

#include <utility>

namespace pellio {

// Runs a step whose failure changes nothing for the user (a cosmetic refresh, a best-effort save,
// a clean-up on the way out). Every caller says in a comment why the failure may be dropped.
// Returns whether the step finished without throwing.
template <typename Step>
bool ignore_failure(Step&& step) noexcept
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace pellio
