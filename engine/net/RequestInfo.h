#pragma once

#include "engine/base/ByteBuffer.h"
#include "os/foundation/RootFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Request types: how a request is sent and where its result goes. The numbers
// are part of the script interface.
enum RequestType : uint32_t {
    kRequestCachedGet = 0, // GET through the resource cache, result in a file
    kRequestDownload = 1,  // GET into the file savePath
    kRequestGet = 2,       // GET, result in memory
    kRequestHead = 3,
    kRequestPost = 4,      // sends the body
    kRequestUpload = 5,    // POSTs the file savePath as a multipart form (UploadForm)
    kRequestPut = 6,       // sends the body
    kRequestOther = 7,     // any other method: sent as RequestInfo::method, with the body
};

// The method name as a request sends it: DELETE, GET, HEAD, OPTIONS, POST and
// PUT in upper case whatever case they were given in, any other token as it
// was given (its case may matter to the server); none for a text that is not
// a token (empty, spaces, line breaks, non-ASCII), which must never be sent.
[[nodiscard]] std::optional<std::string> normalizeRequestMethod(std::string_view method);

// One HTTP request. The caller fills it in; from the moment it is started the
// network manager's task owns it. Main thread.
struct RequestInfo {
    // Replaced by the resolved URL when the request starts, and by the
    // redirect target when a redirect is followed.
    std::string url;
    uint32_t type = kRequestCachedGet;
    // Type 7: the method sent, as normalizeRequestMethod gives it. A request
    // of that type whose method is not a token fails without being sent.
    // The other types name their own method.
    std::string method;
    // "name: value" lines, in the order they are sent.
    std::vector<std::string> headers;
    // Sent with POST, PUT and type 7.
    ByteBuffer body;
    // Handed unchanged to RequestCallback::onDataLoaded.
    uint8_t arrayBuffer = 0;
    // Idle time-out in milliseconds; 0 takes the manager's default.
    uint64_t timeout = 0;
    // Type 1: the file that receives the download; type 5: the file to
    // upload; otherwise empty.
    std::string savePath;
    // Types 1 and 5, when open: the folder that savePath lies in, held open,
    // and saveName the path inside it. The file (and a download's temporary
    // file beside it) is then reached only beneath that folder, so no link
    // leads the transfer out of it, whatever appears on disk before or while
    // it runs. savePath stays the path reported.
    foundation::RootFolder saveFolder;
    std::string saveName;
    // Type 5: the form field name of the upload.
    std::string formName;

    // For a non-empty JSON object text, appends one "name: value" line per
    // member, in member order. String values are taken as they are, numbers
    // and booleans as their JSON text; other values and other texts add
    // nothing.
    void setHeadersFromJson(std::string_view json);

    [[nodiscard]] bool isFileType() const { return type == kRequestCachedGet || type == kRequestDownload; }
};

} // namespace ostrel
