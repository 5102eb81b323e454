#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

// Reading a list reply of the platform's API: whether it carries a list, and
// its records.

// The records of a reply's "list" (elements that are not objects are
// skipped).
template<typename Record>
std::vector<std::shared_ptr<Record>> hv_recordsOfList(const nlohmann::json& list)
{
    std::vector<std::shared_ptr<Record>> records;
    if (!list.is_array())
        return records;
    for (const auto& item : list) {
        if (item.is_object())
            records.push_back(std::make_shared<Record>(item.get<Record>()));
    }
    return records;
}

// Whether a list reply carries a list to show.
inline bool hv_replyHasList(bool success, const nlohmann::json& data)
{
    return success && data.is_object() && data.contains("list");
}
