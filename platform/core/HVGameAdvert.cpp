/*
 * Maps the login advert from JSON, clearing the target first so a reused one keeps nothing old.
 */
#include "platform/core/HVGameAdvert.h"

#include "platform/core/HVModelMapper.h"

void from_json(const nlohmann::json& json, HVGameAdvert& advert)
{
    advert = {};
    hvMapText(json, "id", advert.id);
    hvMapText(json, "image", advert.image);
    hvMapText(json, "url", advert.url);
    hvMapText(json, "close", advert.close);
}
