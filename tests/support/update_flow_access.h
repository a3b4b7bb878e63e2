#pragma once

// Points the application's update flow at a test server and reads its workers.

#include "pellio/ui/dialogs/update_flow.h"

namespace pellio {

struct UpdateFlowTestAccess {
    static void set_check_url(const QString& url) { UpdateFlow::instance()._check_url = url; }
    static void set_limits(const UpdateLimits& limits) { UpdateFlow::instance()._limits = limits; }
    static void reset()
    {
        set_check_url(UPDATE_CHECK_URL);
        set_limits(UpdateLimits{});
    }
    // Workers started and not yet handed back (cancelled ones count until shutdown).
    static int workers() { return static_cast<int>(UpdateFlow::instance()._workers.size()); }
};

}  // namespace pellio
