/*
 * Holds one string map shared by the whole process; a name set again takes the new path.
 */
#include "engine/render/displaylist/CustomFontMap.h"

#include <map>

namespace ostrel {

namespace {

std::map<std::string, std::string>& fonts()
{
    // Built on the first call, so it is ready whichever function is called first.
    static std::map<std::string, std::string> map;
    return map;
}

} // namespace

void CustomFontMap::set(const std::string& name, const std::string& path)
{
    fonts()[name] = path;
}

std::string CustomFontMap::resolve(const std::string& name)
{
    const auto found = fonts().find(name);
    return found == fonts().end() ? name : found->second;
}

bool CustomFontMap::contains(const std::string& name)
{
    return fonts().count(name) != 0;
}

void CustomFontMap::clear()
{
    fonts().clear();
}

} // namespace ostrel
