#pragma once

#include <string>

namespace ostrel {

struct RequestInfo;

// The multipart/form-data body of an upload request (type 5).
struct UploadForm {
    // "multipart/form-data; boundary=…"
    std::string contentType;
    std::string body;
};

// Builds the upload's form: one text field per member of the request body
// when it is a JSON object text (string values as they are, other values as
// their JSON text), then the file savePath under the field name formName,
// with its file name and the type application/octet-stream. A file that
// cannot be read is sent empty and logged at ERROR. Any thread.
[[nodiscard]] UploadForm buildUploadForm(const RequestInfo& request);

} // namespace ostrel
