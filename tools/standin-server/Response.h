#pragma once

#include "tools/standin-server/FileSlice.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string_view>
#include <variant>

namespace standin {

namespace http = boost::beast::http;

// Requests are read whole; every service sees the same type.
using Request = http::request<http::string_body>;

// A service answers either from memory or by streaming (part of) a file.
using StringResponse = http::response<http::string_body>;
using FileResponse = http::response<http::basic_file_body<FileSlice>>;
using Response = std::variant<StringResponse, FileResponse>;

// A service that wants its answer held back sets this field to a number of
// milliseconds; the session takes the field out and writes the answer after
// that long, serving other connections meanwhile.
inline constexpr boost::beast::string_view kDelayField = "X-Standin-Delay-Ms";

// A short plain-text answer such as "404 Not Found", with the request's
// version and keep-alive wish. A HEAD request gets the headers only.
[[nodiscard]] StringResponse makeStatusResponse(const Request& request, http::status status);

// The status code of either kind of response.
[[nodiscard]] unsigned statusOf(const Response& response);

// A header's value ("" when absent), as a standard string view.
[[nodiscard]] std::string_view headerOf(const Request& request, http::field field);

// The request target without its query or fragment.
[[nodiscard]] std::string_view targetPath(const Request& request);

} // namespace standin
