#pragma once

// What the picture store tests reach that the program never does from outside.

#include "pellio/ui/images/assets.h"

namespace pellio {

struct AssetManagerTestAccess {
    static SiteIconLimits& site_icon_limits(AssetManager& assets) { return assets.site_icon_limits; }
    static std::optional<QImage> thumb_image(const AssetManager& assets,
                                             const std::optional<QString>& rel_path, int size)
    {
        return assets._thumb_image(rel_path, size);
    }
};

}  // namespace pellio
