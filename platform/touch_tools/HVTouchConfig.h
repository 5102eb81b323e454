#pragma once

#include "platform/touch_tools/HVKeyObservers.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The touch tools' tutorial video: its address and its cover's.
class HVTouchVideo {
public:
    std::string url;
    std::string cover;

    // Whether `url` is an http or https address with a host and no blanks:
    // the only kind the tutorial players fetch.
    bool hasPlayableUrl() const;
};

// One record of the touch tools' settings on the platform server. Main
// thread.
class HVTouchConfig {
public:
    // How touch dots are shown: 0 none, 1 only the one being played, 2 all.
    int64_t touch = 0;
    // The tutorial video; null when the server sent none.
    std::shared_ptr<HVTouchVideo> video;

    // The dot size: 0 small, 1 standard, 2 big. Observed under "touchSize":
    // the observers of this record hear each new value synchronously.
    int64_t touchSize() const { return m_touchSize; }
    void setTouchSize(int64_t size);
    uint64_t addTouchSizeObserver(HVKeyObservers<int64_t>::Observer observer)
    {
        return m_touchSizeObservers.add(std::move(observer));
    }
    void removeTouchSizeObserver(uint64_t token) { m_touchSizeObservers.remove(token); }

    // The record of a reply's "data" (an empty record for anything but an
    // object); "touch" and "touchSize" are clamped into 0…2.
    static std::shared_ptr<HVTouchConfig> configFromData(const nlohmann::json& data);
    // The "content" of a save: the compact JSON of exactly "touch" and
    // "touchSize".
    std::string saveContent() const;

private:
    int64_t m_touchSize = 0;
    HVKeyObservers<int64_t> m_touchSizeObservers;
};

// The process-wide holder of the record last fetched. It has none until the
// first successful fetch; sign-out keeps it. Main thread, but for its
// creation.
class HVTouchGlobalConfig {
public:
    static HVTouchGlobalConfig& shared();

    HVTouchGlobalConfig(const HVTouchGlobalConfig&) = delete;
    HVTouchGlobalConfig& operator=(const HVTouchGlobalConfig&) = delete;

    const std::shared_ptr<HVTouchConfig>& config() const { return m_config; }
    // Puts a record in place (null clears) and tells the config observers.
    void setConfig(std::shared_ptr<HVTouchConfig> config);
    // Told each new record put in place, so that a reader can follow the
    // current record rather than the one it first saw.
    using ConfigObservers = HVKeyObservers<std::shared_ptr<HVTouchConfig>>;
    uint64_t addConfigObserver(ConfigObservers::Observer observer) { return m_configObservers.add(std::move(observer)); }
    void removeConfigObserver(uint64_t token) { m_configObservers.remove(token); }

    // The record's values, 0 and 0 while there is none.
    int64_t touch() const { return m_config ? m_config->touch : 0; }
    int64_t touchSize() const { return m_config ? m_config->touchSize() : 0; }

    // Fetches "v1/MouseClicker/config" for the signed-in user and the game:
    // a code 200 reply puts a new record in the holder and completes with
    // true; anything else keeps the record and completes with false (the API
    // client shows its own toast). The completion runs on the main queue.
    static void requestTouchSettingConfigWithCompletion(std::function<void(bool success)> completion);
    // Saves the current record's "touch" and "touchSize" with
    // "v1/MouseClicker/configSave", without a completion; nothing is sent
    // while there is no record.
    static void requestTouchSettingSave();

private:
    HVTouchGlobalConfig() = default;

    std::shared_ptr<HVTouchConfig> m_config;
    ConfigObservers m_configObservers;
};
