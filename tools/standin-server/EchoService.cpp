/*
 * Builds a reply out of the request itself, copying its type, method and body, and refuses GET and
 * HEAD before doing so.
 */
#include "tools/standin-server/EchoService.h"

#include <string>

namespace standin {

Response EchoService::handle(const Request& request, std::string_view)
{
    const http::verb method = request.method();
    if (method == http::verb::get || method == http::verb::head)
        return makeStatusResponse(request, http::status::method_not_allowed);
    StringResponse response{http::status::ok, request.version()};
    const std::string_view type = headerOf(request, http::field::content_type);
    response.set(http::field::content_type, type.empty() ? std::string("application/octet-stream") : std::string(type));
    response.set("X-Echo-Method", request.method_string());
    response.keep_alive(request.keep_alive());
    response.body() = request.body();
    // Sets the length header from the body, so it has to come after the body is assigned.
    response.prepare_payload();
    return response;
}

} // namespace standin
