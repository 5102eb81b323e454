#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

struct RequestInfo;
class ScriptString;

// The caller's receiver of one network request's outcome. The caller
// allocates it and hands it to Network::requestCached or Network::request,
// which own it from then on and delete it right after the final call.
//
// Exactly one of onFileLoaded, onDataLoaded, onError, onTimeout and onAbort
// ends a request; onHeader and onProgress may come before it. An HTTP error
// status (400 and above) is not a failure: its body arrives through
// onFileLoaded or onDataLoaded and the status through onHeader. A request that
// the network manager's stop() drops hears nothing at all.
//
// Every call runs on the script (main) thread.
class RequestCallback {
public:
    virtual ~RequestCallback() = default;

    // A file request (types 0 and 1) succeeded; `path` holds the body.
    virtual void onFileLoaded(const RequestInfo& request, const std::string& path) = 0;
    // A memory request (types 2 to 7) succeeded. The bytes are valid for the
    // call only; `arrayBuffer` is the request's flag, passed through.
    virtual void onDataLoaded(const RequestInfo& request, const uint8_t* data, size_t size, bool arrayBuffer) = 0;
    // Instead of onDataLoaded for a memory request's text answer (not an
    // ArrayBuffer): the same bytes and, made from them off the script
    // thread, the text as the script engine keeps it. By default the bytes
    // go to onDataLoaded.
    virtual void onTextLoaded(const RequestInfo& request, const uint8_t* data, size_t size, const ScriptString&)
    {
        onDataLoaded(request, data, size, false);
    }
    // The transfer failed: {"url":…,"path":…,"code":…[,"message":…]}
    // (makeDownloadResult).
    virtual void onError(const std::string& resultJson) = 0;
    // Nothing moved for the request's time-out; the same result JSON.
    virtual void onTimeout(const std::string& resultJson) = 0;
    // The response headers as a JSON object text, and the HTTP status (a 304
    // that kept the cached file is reported as 200).
    virtual void onHeader(const std::string& headersJson, int status) = 0;
    // Bytes written to the target file so far and the expected total.
    virtual void onProgress(int64_t loaded, int64_t total) = 0;
    // Network::abort ended the request.
    virtual void onAbort() = 0;
};

} // namespace ostrel
