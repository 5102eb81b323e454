#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vendors::im {

// The sizes the service keeps of a sent image.
enum V2TIMImageType {
    V2TIM_IMAGE_TYPE_ORIGIN = 1,
    V2TIM_IMAGE_TYPE_THUMB = 2,
    V2TIM_IMAGE_TYPE_LARGE = 4,
};

// One stored size of an image message: where the service serves it and how
// large it is.
struct V2TIMImage {
    std::string uuid;
    V2TIMImageType type = V2TIM_IMAGE_TYPE_ORIGIN;
    int32_t size = 0; // bytes
    int32_t width = 0;
    int32_t height = 0;
    std::string url;

    // Fetches the image over HTTP into the file at path (written whole, after
    // the last byte came). progress gets the bytes received so far and the
    // expected total (0 while unknown); succ or fail runs once. Every block
    // runs on the main queue. Main thread.
    using ProgressBlock = std::function<void(int64_t curSize, int64_t totalSize)>;
    void downloadImage(const std::string& path, ProgressBlock progress, std::function<void()> succ,
        std::function<void(int code, const std::string& desc)> fail) const;

    static V2TIMImage fromJson(const nlohmann::json& image);
    nlohmann::json toJson() const;
};

} // namespace vendors::im
