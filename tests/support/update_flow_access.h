#pragma once

// Points a session's update service at a test server and reads whether it still works.

#include "pellio/core/update/update_service.h"

namespace pellio {

struct UpdateServiceTestAccess {
    static void set_check_url(UpdateService& service, const QString& url) { service._check_url = url; }
    static void set_limits(UpdateService& service, const UpdateLimits& limits) { service._limits = limits; }
    // The public keys whose signatures the service accepts (raw bytes); empty: unsigned updates.
    static void set_keys(UpdateService& service, const QList<QByteArray>& keys) { service._keys = keys; }
    // Jobs started and not yet returned.
    static int running(const UpdateService& service) { return service._jobs.running(); }
};

}  // namespace pellio
