#pragma once

#include <optional>
#include <string>

// The binding of a player group to a game, kept as compact JSON under the
// group's custom-info key "groupdata": {"bindGameId", "bindGameName"}.
// "bindGameId" "0" means bound once and unbound since; empty bytes mean
// never bound. Any thread.
struct HVCustomGroupDataModel {
    std::string bindGameName;
    std::string bindGameId;

    // The model of "groupdata" bytes; none when they hold no JSON object
    // (empty bytes included).
    static std::optional<HVCustomGroupDataModel> fromGroupData(const std::string& bytes);
};
