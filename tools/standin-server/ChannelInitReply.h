#pragma once

#include <nlohmann/json.hpp>

namespace standin {

// The init reply the channel module answers with: the scenario's "init"
// (or a plain accepted reply), carrying the three blocks the client reads
// from it, under the table's names:
//
//   "cpChannel": the cp channel information (default: accepted, with channel
//                id "1001" and cp channel id "3001");
//   "privacy":   the privacy configuration (default: consent switched off);
//   "ageTips":   the age-rating tips (default: refused, so no icon shows).
//
// A block that the scenario gives replaces the default; one given as false is
// left out of the reply. A block that "init" itself carries wins over both.
[[nodiscard]] nlohmann::json channelInitReply(const nlohmann::json& scenario, const nlohmann::json& strings);

} // namespace standin
