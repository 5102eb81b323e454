/*
 * Converts one stored size of an image message between the service's JSON and V2TIMImage, and
 * hands its download to downloadImMedia. Reading is lenient: a field that is missing or of another
 * type keeps its default, and JSON that is no object gives a default image.
 */
#include "vendors/im/V2TIMImage.h"

#include "vendors/im/ImMediaDownload.h"

#include <nlohmann/json.hpp>


namespace vendors::im {

namespace {

int32_t imageIntOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int32_t>() : 0;
}

} // namespace

void V2TIMImage::downloadImage(const std::string& path, ProgressBlock progress, std::function<void()> succ,
    std::function<void(int code, const std::string& desc)> fail) const
{
    downloadImMedia(url, path, "image", std::move(progress), std::move(succ), std::move(fail));
}

V2TIMImage V2TIMImage::fromJson(const nlohmann::json& image)
{
    V2TIMImage result;
    if (!image.is_object())
        return result;
    if (image.contains("uuid") && image["uuid"].is_string())
        result.uuid = image["uuid"];
    if (image.contains("url") && image["url"].is_string())
        result.url = image["url"];
    const int32_t type = imageIntOf(image, "type");
    // Only 2 and 4 are taken over. Another value, such as 0 or 3, leaves V2TIM_IMAGE_TYPE_ORIGIN,
    // so the cast yields no value outside the enum.
    if (type == V2TIM_IMAGE_TYPE_THUMB || type == V2TIM_IMAGE_TYPE_LARGE)
        result.type = static_cast<V2TIMImageType>(type);
    result.size = imageIntOf(image, "size");
    result.width = imageIntOf(image, "width");
    result.height = imageIntOf(image, "height");
    return result;
}

nlohmann::json V2TIMImage::toJson() const
{
    return { { "uuid", uuid }, { "type", static_cast<int>(type) }, { "size", size }, { "width", width },
        { "height", height }, { "url", url } };
}

} // namespace vendors::im
