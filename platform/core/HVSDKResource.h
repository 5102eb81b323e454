#pragma once

#include "os/foundation/Bundle.h"
#include "os/ui/Image.h"

#include <memory>
#include <string>

// The SDK's images, from the bundle "HVSDKResource.bundle" inside the main
// bundle. Image files are read on each call (no shared cache). Main thread.

// The resource bundle, looked up on first use and kept; nullptr when the
// main bundle has none (the next call looks again).
const foundation::Bundle* hv_SDKResourceBundle();
// The image "name@3x.type" on a screen of scale 3 (rounded down), else
// "name@2x.type"; no other file is tried. nullptr when it is missing.
std::shared_ptr<const ui::Image> hv_imagePathForResource(const std::string& name, const std::string& type = "png");
// The image "name.type" as named, without a scale suffix.
std::shared_ptr<const ui::Image> hv_imagePathForCommonResource(const std::string& name, const std::string& type);
// Forgets the bundle found. Test only.
void hv_resetSDKResourceBundleForTesting();
