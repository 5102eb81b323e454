/*
 * Reads a group's stored JSON bytes into a binding model, one mapped field at a time.
 */
#include "platform/im_groups/HVCustomGroupDataModel.h"

#include "platform/core/HVModelMapper.h"

#include <nlohmann/json.hpp>

std::optional<HVCustomGroupDataModel> HVCustomGroupDataModel::fromGroupData(const std::string& bytes)
{
    // With exceptions off, malformed or empty bytes give a discarded value, which fails the object
    // test.
    const nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    HVCustomGroupDataModel model;
    hvMapText(object, "bindGameName", model.bindGameName);
    hvMapText(object, "bindGameId", model.bindGameId);
    return model;
}
