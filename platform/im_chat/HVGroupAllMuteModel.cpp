/*
 * Reads a group's all-mute payload into a model and interprets its flag. fromPayload parses the
 * bytes, from_json fills the base part and then the inner fields, and isAllMuted evaluates the
 * stored text on demand.
 */
#include "platform/im_chat/HVGroupAllMuteModel.h"

#include "platform/core/HVModelMapper.h"

#include <cstddef>

void from_json(const nlohmann::json& json, HVGroupAllMuteModel& model)
{
    model = {};
    // The cast selects the base overload; without it this function would call itself without end.
    from_json(json, static_cast<HVResetApiMsg&>(model));
    if (!model.data.is_object())
        return;
    hvMapText(model.data, "sender", model.sender);
    hvMapText(model.data, "sendername", model.sendername);
    hvMapText(model.data, "role", model.role);
    hvMapText(model.data, "allmute", model.allmute);
}

HVGroupAllMuteModel HVGroupAllMuteModel::fromPayload(std::string_view payload)
{
    HVGroupAllMuteModel model;
    // Bytes that are not UTF-8 fail the parse, as text that is no JSON does.
    const nlohmann::json json = nlohmann::json::parse(payload, nullptr, false);
    if (json.is_object())
        from_json(json, model);
    return model;
}

bool HVGroupAllMuteModel::isAllMuted() const
{
    size_t i = 0;
    // Reading past the end gives '\0', which ends the loops below without separate length checks.
    // " +01" reaches '1' and is true; "-0" reaches the end and is false.
    const auto at = [&](size_t index) { return index < allmute.size() ? allmute[index] : '\0'; };
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n' || at(i) == '\r' || at(i) == '\f' || at(i) == '\v')
        ++i;
    if (at(i) == '+' || at(i) == '-')
        ++i;
    while (at(i) == '0')
        ++i;
    const char next = at(i);
    return (next >= '1' && next <= '9') || next == 'T' || next == 't' || next == 'Y' || next == 'y';
}
