#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vendors::im {

// Fetches a file the IM service serves (an image size, a voice message) over
// HTTP into the file at path, written whole after the last byte came.
// progress (optional) gets the bytes received so far and the expected total
// (0 while unknown); succ or fail runs once. `what` names the file in a
// failure's description. Every block runs on the main queue. Main thread.
using ImDownloadProgress = std::function<void(int64_t curSize, int64_t totalSize)>;
void downloadImMedia(const std::string& url, const std::string& path, const std::string& what,
    ImDownloadProgress progress, std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail);

} // namespace vendors::im
