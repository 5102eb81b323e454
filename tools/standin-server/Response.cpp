/*
 * Builds the short status answers and reads fields out of requests; the views it returns point
 * into the request and last only as long as it stays unchanged.
 */
#include "tools/standin-server/Response.h"

#include <string>

namespace standin {

StringResponse makeStatusResponse(const Request& request, http::status status)
{
    StringResponse response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.keep_alive(request.keep_alive());
    // Status 404 gives "404 Not Found" and a newline, 14 bytes, which is also the length announced
    // to a HEAD request.
    std::string text = std::to_string(static_cast<unsigned>(status)) + " " + std::string(http::obsolete_reason(status)) + "\n";
    if (request.method() == http::verb::head) {
        // The length the body would have, without the body itself.
        response.content_length(text.size());
    } else {
        response.body() = std::move(text);
        // Sets Content-Length from the body, so it has to follow the assignment.
        response.prepare_payload();
    }
    return response;
}

unsigned statusOf(const Response& response)
{
    return std::visit([](const auto& message) { return message.result_int(); }, response);
}

std::string_view headerOf(const Request& request, http::field field)
{
    const auto value = request[field];
    return {value.data(), value.size()};
}

std::string_view targetPath(const Request& request)
{
    std::string_view target{request.target().data(), request.target().size()};
    const auto end = target.find_first_of("?#");
    // "/game/a.png?v=1" gives "/game/a.png".
    return end == std::string_view::npos ? target : target.substr(0, end);
}

} // namespace standin
