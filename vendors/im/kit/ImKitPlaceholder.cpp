/*
 * Loads the kit's placeholder picture from the main bundle and keeps it in function-local statics
 * together with the resource path it was read from.
 */
#include "vendors/im/kit/ImKitPlaceholder.h"

#include "os/foundation/Bundle.h"
#include "os/ui/Image.h"

#include <string>

namespace vendors::im {

std::shared_ptr<const ui::Image> imKitImagePlaceholder()
{
    static std::shared_ptr<const ui::Image> placeholder;
    static std::string readFrom;
    // Tests point the main bundle elsewhere; the picture follows it.
    const std::string resources = foundation::Bundle::mainBundle().resourcePath();
    if (placeholder && readFrom == resources)
        return placeholder;
    placeholder = ui::Image::imageNamed("HVSDKResource.bundle/im_kit/image_placeholder", &foundation::Bundle::mainBundle());
    // Recorded even after a failed read; the null test above still forces another try.
    readFrom = resources;
    return placeholder;
}

} // namespace vendors::im
