#pragma once

#include "engine/net/RequestCallback.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <string>

namespace ostrel {

// Hands the outcome of a script's HTTP request to the callback object the
// script passed in, as calls of its methods: "onHeader" (headers JSON,
// status) once the status is known, then exactly one of "onSuccess" (URL and
// the cached file's path, or URL and the body as text or, for a binary
// request, as an ArrayBuffer), "onError" (result JSON), "onTimeout" (result
// JSON) or "onAbort" (no argument). A method the object lacks is skipped; a
// method that throws is reported by the script engine.
//
// Made by the network functions of `ostrel_native` and owned by the network
// layer, which deletes it after the final call. The callback object stays
// protected for the whole time. Main thread only.
class ScriptRequestCallback final : public RequestCallback {
public:
    // `url` is the URL as the script gave it, passed back with "onSuccess".
    ScriptRequestCallback(std::string url, ScriptObject* callback);

    void onFileLoaded(const RequestInfo& request, const std::string& path) override;
    void onDataLoaded(const RequestInfo& request, const uint8_t* data, size_t size, bool arrayBuffer) override;
    void onTextLoaded(const RequestInfo& request, const uint8_t* data, size_t size, const ScriptString& text) override;
    void onError(const std::string& resultJson) override;
    void onTimeout(const std::string& resultJson) override;
    void onHeader(const std::string& headersJson, int status) override;
    // Progress is not reported to scripts.
    void onProgress(int64_t loaded, int64_t total) override;
    void onAbort() override;

private:
    std::string m_url;
    ScriptRef<ScriptObject> m_callback;
};

} // namespace ostrel
