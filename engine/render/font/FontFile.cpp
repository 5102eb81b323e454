/*
 * Ties a font file's registration to an object's lifetime: m_registered carries the constructor's
 * outcome to the destructor, so a refused file is never unregistered.
 */
#include "engine/render/font/FontFile.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/FontRegistry.h"

#include <utility>

namespace ostrel {

FontFile::FontFile(std::string path, std::string familyName, std::string postScriptName)
    : m_path(std::move(path))
    , m_familyName(std::move(familyName))
    , m_postScriptName(std::move(postScriptName))
{
    std::string error;
    // Uses m_path because path was already moved from.
    m_registered = ui::FontRegistry::shared().registerFontFile(m_path, error);
    if (!m_registered)
        foundation::systemLog("Failed to load font: " + error);
}

FontFile::~FontFile()
{
    if (m_registered)
        ui::FontRegistry::shared().unregisterFontFile(m_path);
}

} // namespace ostrel
