/*
 * Assembles a multipart upload body in memory: the request's JSON members become text parts, then
 * the file's bytes follow as the last part before the closing delimiter. One random boundary is
 * made first and shared by the content type and the parts, since a receiver splits the body by it.
 */
#include "engine/net/UploadForm.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/net/RequestInfo.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <random>
#include <string_view>

namespace ostrel {

namespace {

std::string makeBoundary()
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string boundary = "----OstrelFormBoundary";
    // The low four bits of each draw pick one digit, so 0x2f gives 'f'; sixteen digits make a
    // clash with the content unlikely.
    for (int i = 0; i < 16; ++i)
        boundary += kHex[device() & 15];
    return boundary;
}

// Quotes are not allowed inside a header's quoted text; CR and LF would end
// the header.
std::string quotedHeaderText(std::string_view text)
{
    std::string quoted;
    for (char c : text)
        quoted += (c == '"' || c == '\r' || c == '\n') ? '_' : c;
    return quoted;
}

// Strings are copied by length without JSON quotes; other values are serialised, so the number 5
// becomes the text 5.
std::string valueText(const rapidjson::Value& value)
{
    if (value.IsString())
        return std::string(value.GetString(), value.GetStringLength());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void appendFields(std::string& body, const std::string& boundary, const RequestInfo& request)
{
    // The form data arrives with its terminating NUL.
    const char* text = reinterpret_cast<const char*>(request.body.data());
    if (!text)
        return;
    rapidjson::Document fields;
    // The length ends at the NUL or at the body's size, whichever comes first, so parsing stays
    // inside the buffer.
    fields.Parse(text, strnlen(text, request.body.size()));
    if (fields.HasParseError() || !fields.IsObject())
        return;
    for (const auto& member : fields.GetObject()) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quotedHeaderText(member.name.GetString()) + "\"\r\n\r\n";
        body += valueText(member.value) + "\r\n";
    }
}

} // namespace

UploadForm buildUploadForm(const RequestInfo& request)
{
    UploadForm form;
    const std::string boundary = makeBoundary();
    form.contentType = "multipart/form-data; boundary=" + boundary;
    appendFields(form.body, boundary, request);

    const std::string& path = request.savePath;
    const size_t slash = path.rfind('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    form.body += "--" + boundary + "\r\n";
    form.body += "Content-Disposition: form-data; name=\"" + quotedHeaderText(request.formName) + "\"; filename=\""
        + quotedHeaderText(fileName) + "\"\r\n";
    form.body += "Content-Type: application/octet-stream\r\n\r\n";
    const ByteBuffer bytes = request.saveFolder.isOpen()
        ? FileUtils::readFile(request.saveFolder, request.saveName, FileReadMode::Binary)
        : readWholeFile(path);
    // No bytes alone is not a failure: an empty regular file is sent as an empty part without a
    // log line.
    if (bytes.isEmpty() && !isRegularFile(path))
        logMessage(kLogError, "upload: cannot read %s", path.c_str());
    if (!bytes.isEmpty())
        form.body.append(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(bytes.size()));
    // The leading line break belongs to the delimiter, not to the file's content; the trailing
    // "--" marks the end of the form.
    form.body += "\r\n--" + boundary + "--\r\n";
    return form;
}

} // namespace ostrel
