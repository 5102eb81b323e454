/*
 * Answers the platform API from a JSON scenario and a set of models, and records what clients
 * sent. loadPlatformService builds the service from two files and mountPlatformService connects it
 * to the router. From there handle sorts requests by path, handleApi decodes and records an API
 * call, nextReply picks a scripted or modelled reply, and answer writes it out. handleControl
 * inspects and steers the same state. That state is shared between requests under m_mutex;
 * nextReply and saveIssuedState expect their caller to hold it already.
 */
#include "tools/standin-server/PlatformService.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/AdvertPictures.h"
#include "tools/standin-server/ChannelService.h"
#include "tools/standin-server/PlatformPaths.h"
#include "tools/standin-server/PlatformWebPages.h"
#include "tools/standin-server/ResourceRoot.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/StateFile.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

namespace standin {

namespace {

// The headers every platform request carries, "encode" aside.
constexpr const char* kRequiredHeaders[] = { "OS", "model", "Sdk-Version", "Game-Version", "Device_OS" };

// Also the body that answer falls back to when a reply has no "json" member. Returned by nextReply
// as it stands, it has no "status", "raw" or "json", so it goes out with status 200 and itself as
// the body.
const nlohmann::json kDefaultReply = { { "code", 200 }, { "msg", "成功" }, { "data", nlohmann::json::object() } };

// A form component, percent-decoded; "+" is a space as in any form. None for
// a malformed escape.
std::optional<std::string> formComponent(std::string text)
{
    // Plus signs are replaced before the percent-decoding, so an escaped plus survives: "a+b%2Bc"
    // becomes "a b+c". In the other order it would turn into a space as well.
    for (char& c : text) {
        if (c == '+')
            c = ' ';
    }
    return percentDecodePath(text);
}

// The pairs of a "key=value&" body in order; none when a pair does not decode.
std::optional<nlohmann::ordered_json> decodeOrderedForm(const std::string& body)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    std::istringstream pairs(body);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        // Skips the empty piece left by a doubled or leading "&".
        if (pair.empty())
            continue;
        // Only the first "=" splits, so "a=b=c" gives the value "b=c". Without any "=", substr
        // takes the whole pair as the key and the value is empty: "a=1&b" gives a "1" and b "".
        const size_t equals = pair.find('=');
        const auto key = formComponent(pair.substr(0, equals));
        const auto value = formComponent(equals == std::string::npos ? std::string() : pair.substr(equals + 1));
        if (!key || !value)
            return std::nullopt;
        // A repeated key keeps its first position but takes the last value.
        fields[*key] = *value;
    }
    return fields;
}

// Tells whether a scripted reply applies to these parameters. Each member of its "match" object
// must be present with the same text; parameters it does not name are ignored, and a reply without
// a "match" object applies to every request.
bool matches(const nlohmann::json& reply, const nlohmann::ordered_json& parameters)
{
    const auto match = reply.find("match");
    if (match == reply.end() || !match->is_object())
        return true;
    for (const auto& [key, expected] : match->items()) {
        const auto actual = parameters.find(key);
        if (actual == parameters.end() || jsonText(*actual) != jsonText(expected))
            return false;
    }
    return true;
}

std::optional<nlohmann::json> readObjectFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, so it ends as
    // "none" just like a file that cannot be opened.
    nlohmann::json value = nlohmann::json::parse(in, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// Every "{host}" in the reply's texts made the address the client reached.
nlohmann::json replyWithHost(nlohmann::json value, const std::string& host)
{
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        for (size_t at = text.find("{host}"); at != std::string::npos; at = text.find("{host}", at + host.size()))
            text.replace(at, 6, host);
        return text;
    }
    // Arrays and objects are walked member by member down to their strings; object keys, numbers
    // and booleans stay as they are.
    if (value.is_structured()) {
        for (auto& member : value)
            member = replyWithHost(std::move(member), host);
    }
    return value;
}

} // namespace

// Without an account book the service makes its own. The login model is built from m_scenario and
// m_accounts, so both must be declared before it in the class: members are initialised in
// declaration order, not in the order written here.
PlatformService::PlatformService(nlohmann::json scenario, PlatformCipher cipher, std::shared_ptr<AccountBook> accounts)
    : m_cipher(std::move(cipher))
    , m_accounts(accounts ? std::move(accounts) : std::make_shared<AccountBook>())
    , m_scenario(std::move(scenario))
    , m_loginModel(PlatformLoginModel::fromScenario(m_scenario, m_accounts))
{
}

// The page, payment and picture routes come first because they are not in the path table and would
// otherwise end as 404. For the rest the table is asked before the method, so an unknown path
// gives 404 and a known path without POST gives 405.
Response PlatformService::handle(const Request& request, std::string_view subPath)
{
    if (subPath.starts_with("v1/Agreement/") && request.method() == http::verb::get)
        return answerAgreement(request, subPath);
    // Not limited to GET here, as answerWebPage checks the method itself. It looks pages up by
    // their full path, so the prefix the router cut off is put back.
    if (subPath.starts_with("pages/"))
        return answerWebPage(request, std::string(kPlatformPrefix) + std::string(subPath));
    if (subPath == "h5pay/wechat" && request.method() == http::verb::get)
        return answerWeChatH5(request);
    if (subPath.starts_with("advert/") && request.method() == http::verb::get)
        return answerAdvertPicture(request, subPath.substr(std::string_view("advert/").size()));
    if (!findPlatformPath(subPath))
        return makeStatusResponse(request, http::status::not_found);
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::method_not_allowed);
    return handleApi(request, subPath);
}

// Checks, decodes, records and answers one API call. A request refused with 400 on the way leaves
// no trace in m_requests and does not move the scripted replies on.
Response PlatformService::handleApi(const Request& request, std::string_view path)
{
    // Relies on handle having found the path already.
    const PlatformPath& known = *findPlatformPath(path);
    const bool encrypted = known.form == PlatformForm::Encrypted;
    const auto encode = request.find("encode");
    const bool sentEncoded = encode != request.end();
    // The header has to agree with the table in both directions: an encrypted path without
    // "encode" is refused, and so is a form path that carries it. When present, its value must be
    // exactly "1".
    if (sentEncoded != encrypted || (sentEncoded && encode->value() != "1"))
        return makeStatusResponse(request, http::status::bad_request);
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    if (sentEncoded)
        headers["encode"] = "1";
    for (const char* name : kRequiredHeaders) {
        const auto header = request.find(name);
        if (header == request.end())
            return makeStatusResponse(request, http::status::bad_request);
        headers[name] = std::string(header->value());
    }

    std::optional<nlohmann::ordered_json> parameters;
    if (encrypted) {
        // A body that does not open, does not parse or is not a JSON object leaves parameters
        // empty, so all three end in the one 400 below.
        if (const auto plain = m_cipher.open(request.body())) {
            auto value = nlohmann::ordered_json::parse(*plain, nullptr, false);
            if (!value.is_discarded() && value.is_object())
                parameters = std::move(value);
        }
    } else {
        parameters = decodeOrderedForm(request.body());
    }
    if (!parameters)
        return makeStatusResponse(request, http::status::bad_request);

    const std::string pathText(path);
    nlohmann::json reply;
    {
        // Recording, choosing the reply and saving form one step under the lock, so that parallel
        // requests cannot take the same scripted place or save a state out of turn.
        std::lock_guard lock(m_mutex);
        m_requests.push_back({ { "path", pathText }, { "encrypted", encrypted }, { "headers", headers },
            { "parameters", *parameters }, { "body", request.body() } });
        const auto host = request.find(http::field::host);
        reply = nextReply(pathText, *parameters, host != request.end() ? std::string(host->value()) : std::string());
        saveIssuedState();
    }
    // The reply is a copy of its own, so it is sealed and written after the lock is released.
    return answer(request, reply, encrypted);
}

// Chooses the reply in the form answer reads: an object with "json" or "raw" and optionally
// "status" and "delayMs". The caller holds m_mutex, since the models and places change here.
nlohmann::json PlatformService::nextReply(const std::string& path, const nlohmann::ordered_json& parameters,
    const std::string& host)
{
    const nlohmann::json* replies = nullptr;
    // An empty or missing list counts as no script. A non-empty one takes the path over
    // completely: if none of its replies match, the default reply is returned and the models are
    // not asked.
    if (const auto all = m_scenario.find("replies"); all != m_scenario.end() && all->is_object()) {
        if (const auto list = all->find(path); list != all->end() && list->is_array() && !list->empty())
            replies = &*list;
    }
    // The models are asked in a fixed order and the first that returns a value answers. Claims
    // need the login model for the player's record, so they are left out without one.
    if (!replies) {
        if (m_loginModel) {
            if (auto modelled = m_loginModel->reply(path, parameters))
                return { { "json", std::move(*modelled) } };
        }
        if (m_loginModel) {
            if (auto claimed = m_claimsModel.answer(path, parameters, *m_loginModel))
                return { { "json", std::move(*claimed) } };
        }
        if (auto recorded = m_records.answer(path, parameters, balanceSpender(), couponKeeper()))
            return { { "json", std::move(*recorded) } };
        if (auto touch = m_touchModel.answer(path, parameters))
            return { { "json", std::move(*touch) } };
        if (auto chatTools = m_chatToolsModel.answer(path, parameters, host))
            return { { "json", std::move(*chatTools) } };
        if (auto voice = m_voiceModel.answer(path, parameters))
            return { { "json", std::move(*voice) } };
        return kDefaultReply;
    }
    // A new path starts at 0. Take A, then B kept with a "match", then C: the first request gets A
    // and moves to 1, and those matching B stay at 1. One that does not match B gets C and moves
    // to min(3, 2) = 2, after which B is passed over for good.
    size_t& place = m_places[path];
    for (size_t i = place; i < replies->size(); ++i) {
        if (!matches((*replies)[i], parameters))
            continue;
        // The last reply stays in place and answers every later request; a
        // kept reply answers without moving the place.
        if (!(*replies)[i].value("keep", false))
            place = std::min(i + 1, replies->size() - 1);
        return (*replies)[i];
    }
    return kDefaultReply;
}

PlatformGameRecords::BalanceSpender PlatformService::balanceSpender()
{
    // Balances live with the accounts: without them coin and voucher orders
    // take the scenario's pay status.
    if (!m_loginModel)
        return {};
    // The function reads m_loginModel when it is called, so it has to run while the lock is held
    // and while this service exists.
    return [this](const std::string& userId, const std::string& balance, double amount) {
        return m_loginModel->spendBalance(userId, balance, amount);
    };
}

PlatformGameRecords::CouponKeeper PlatformService::couponKeeper()
{
    // The players' coupons live with their claims.
    if (!m_loginModel || !m_claimsModel.isActive())
        return {};
    // Looks up what the coupon is worth for an order of this amount; a player who is not signed in
    // has no usable coupon.
    return { [this](const std::string& userId, const std::string& couponId, double amount) -> std::optional<double> {
                const nlohmann::json* user = m_loginModel->signedInUser(userId);
                return user ? m_claimsModel.usableCouponMoney(*user, couponId, amount) : std::nullopt;
            },
        // A payment may be confirmed after the player has left: the coupon
        // is used whether or not the player is still logged in.
        [this](const std::string& userId, const std::string& couponId) {
            if (nlohmann::json* user = m_loginModel->accountOf(userId))
                PlatformClaimsModel::useCoupon(*user, couponId);
        } };
}

// Turns a chosen reply into the HTTP response. It reads only the request, the reply and the
// cipher, so it runs without m_mutex.
Response PlatformService::answer(const Request& request, const nlohmann::json& reply, bool encrypted) const
{
    const unsigned status = reply.value("status", 200u);
    StringResponse response { static_cast<http::status>(status), request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    // A raw reply goes out exactly as written: no host is filled in and nothing is sealed, even on
    // an encrypted path. That lets a scenario send a body that is not valid JSON.
    if (const auto raw = reply.find("raw"); raw != reply.end() && raw->is_string()) {
        response.body() = raw->get<std::string>();
    } else {
        nlohmann::json json = reply.contains("json") ? reply["json"] : kDefaultReply;
        // The host has to be filled in before sealing, as the placeholder cannot be found in the
        // sealed text.
        if (const auto host = request.find(http::field::host); host != request.end())
            json = replyWithHost(std::move(json), std::string(host->value()));
        // A sealed reply is one JSON string: the Base64 in double quotes.
        response.body() = encrypted ? nlohmann::json(m_cipher.seal(json.dump())).dump() : json.dump();
    }
    // Only a whole number above zero is passed on as a delay; anything else is ignored.
    if (const auto delay = reply.find("delayMs"); delay != reply.end() && delay->is_number_integer() && delay->get<int64_t>() > 0)
        response.set(kDelayField, std::to_string(delay->get<int64_t>()));
    // Sets the length header from the body, so it comes after the body is final.
    response.prepare_payload();
    return response;
}

Response PlatformService::answerAdvertPicture(const Request& request, std::string_view name) const
{
    std::optional<std::string> picture = advertPicture(name);
    // This picture is a QR code of the address the client used, which is known only from its Host
    // header. Without that header the result of advertPicture stands.
    if (name == "official.png") {
        const auto host = request.find(http::field::host);
        if (host != request.end())
            picture = qrCodePicture("http://" + std::string(host->value()) + "/");
    }
    if (!picture || picture->empty())
        return makeStatusResponse(request, http::status::not_found);
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "image/png");
    response.body() = *picture;
    response.prepare_payload();
    return response;
}

Response PlatformService::answerAgreement(const Request& request, std::string_view subPath)
{
    const std::string_view target(request.target().data(), request.target().size());
    const size_t query = target.find('?');
    // Recorded before the lookup, so a request that ends in 404 is listed too. The query is cut
    // from the raw target without its "?": a target ending in "?a=1" passes on "a=1".
    recordPageRequest(request, std::string(subPath));
    const auto page = agreementPage(query == std::string_view::npos ? std::string_view() : target.substr(query + 1));
    if (!page)
        return makeStatusResponse(request, http::status::not_found);
    return pageResponse(request, "text/html; charset=utf-8", *page);
}

// Serves pages reached through handle as well as those mounted under their own prefixes, which is
// why it takes the full path. Pictures are tried before pages, and a refused method is not
// recorded.
Response PlatformService::answerWebPage(const Request& request, const std::string& path)
{
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return makeStatusResponse(request, http::status::method_not_allowed);
    const std::string_view target(request.target().data(), request.target().size());
    const size_t query = target.find('?');
    recordPageRequest(request, path);
    if (const auto picture = platformWebPicture(path))
        return pageResponse(request, "image/svg+xml", *picture);
    const auto page = platformWebPage(path, query == std::string_view::npos ? std::string_view() : target.substr(query + 1));
    if (!page)
        return makeStatusResponse(request, http::status::not_found);
    return pageResponse(request, "text/html; charset=utf-8", *page);
}

// Takes m_mutex itself, so callers must not hold it. An agent that does not percent-decode is kept
// as received.
void PlatformService::recordPageRequest(const Request& request, const std::string& path)
{
    const auto agentField = request.find(http::field::user_agent);
    const std::string agent = agentField == request.end() ? std::string() : std::string(agentField->value());
    std::lock_guard lock(m_mutex);
    m_requests.push_back({ { "path", path }, { "target", std::string(request.target()) },
        { "userAgent", percentDecodePath(agent).value_or(agent) } });
}

Response PlatformService::pageResponse(const Request& request, const char* contentType, std::string body) const
{
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, contentType);
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

Response PlatformService::answerWeChatH5(const Request& request)
{
    const std::string target(request.target().data(), request.target().size());
    const size_t query = target.find('?');
    const auto refererField = request.find(http::field::referer);
    const std::string referer = refererField == request.end() ? std::string() : std::string(refererField->value());
    // Web engines send the app's agent with its non-ASCII text escaped; it is
    // kept as the app wrote it (or as received when it is no escaped text).
    const auto agentField = request.find(http::field::user_agent);
    const std::string agent = agentField == request.end() ? std::string() : std::string(agentField->value());
    const std::string agentText = percentDecodePath(agent).value_or(agent);
    PlatformGameRecords::H5Answer page;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(
            { { "path", "h5pay/wechat" }, { "target", target }, { "referer", referer }, { "userAgent", agentText } });
        // Asked under the same lock as the recording, because both the order records and
        // m_webDomain can be replaced by other calls.
        page = m_records.weChatH5(query == std::string::npos ? std::string() : target.substr(query + 1), referer,
            m_webDomain);
    }
    StringResponse response { static_cast<http::status>(page.status), request.version() };
    response.keep_alive(request.keep_alive());
    // The location is empty when the page is not a redirect, and no header is sent then.
    if (!page.location.empty())
        response.set(http::field::location, page.location);
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.body() = page.page;
    response.prepare_payload();
    return response;
}

// Each branch leaves the locking to the method it calls, apart from "reset", which locks here. A
// known name with the wrong method falls through to 404.
Response PlatformService::handleControl(const Request& request, std::string_view subPath)
{
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    if (subPath == "requests" && request.method() == http::verb::get) {
        response.body() = receivedRequests().dump();
    } else if (subPath == "scenario" && request.method() == http::verb::post) {
        nlohmann::json scenario = nlohmann::json::parse(request.body(), nullptr, false);
        if (scenario.is_discarded() || !scenario.is_object())
            return makeStatusResponse(request, http::status::bad_request);
        loadScenario(std::move(scenario));
        response.body() = "{}";
    } else if (subPath == "orders" && request.method() == http::verb::get) {
        response.body() = orders().dump();
    } else if (subPath == "order-paid" && request.method() == http::verb::post) {
        const nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
        // A body that is not a JSON object gives an empty order number, which then goes through
        // the same lookup as any other.
        const std::string tradeNo = body.is_object() ? body.value("tradeNo", std::string()) : std::string();
        const PlatformGameRecords::Payment payment = payOrder(tradeNo);
        if (payment == PlatformGameRecords::Payment::UnknownOrder)
            return makeStatusResponse(request, http::status::not_found);
        if (payment == PlatformGameRecords::Payment::ClosedOrder)
            return makeStatusResponse(request, http::status::conflict);
        response.body() = "{}";
    } else if (subPath == "reset" && request.method() == http::verb::post) {
        std::lock_guard lock(m_mutex);
        // Only the list of requests is emptied; scenario, reply places, orders and logins stay.
        // Assigning an array rather than null keeps "requests" answering with "[]".
        m_requests = nlohmann::ordered_json::array();
        response.body() = "{}";
    } else {
        return makeStatusResponse(request, http::status::not_found);
    }
    response.prepare_payload();
    return response;
}

// Returns a copy, so the caller can write it out while new requests come in.
nlohmann::ordered_json PlatformService::receivedRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Replaces the scenario and rebuilds every model from it, so orders, rooms and other model state
// start over. The recorded requests stay. The new scenario has to be in place before the models
// are built, because they read m_scenario.
void PlatformService::loadScenario(nlohmann::json scenario)
{
    std::lock_guard lock(m_mutex);
    m_scenario = std::move(scenario);
    m_loginModel = PlatformLoginModel::fromScenario(m_scenario, m_accounts);
    m_records = PlatformGameRecords(m_scenario);
    m_claimsModel = PlatformClaimsModel(m_scenario);
    m_touchModel = PlatformTouchModel(m_scenario);
    m_chatToolsModel = PlatformChatToolsModel(m_scenario);
    m_voiceModel = PlatformVoiceModel(m_scenario);
    // The chat model has just been replaced and knows neither the push function nor the service,
    // so the kept ones are handed over again.
    m_chatToolsModel.setGroupCustomDataPush(m_groupPush);
    m_chatToolsModel.setImService(m_imService);
    // Places are positions in the old reply lists and could lie beyond the end of a new one.
    m_places.clear();
    // Carries the logins of the last saved state over to the new model, so players stay known
    // across a scenario change. A scenario without a login model leaves m_issuedState alone, and a
    // later one with a model picks it up.
    if (m_loginModel && !m_statePath.empty()) {
        m_loginModel->restoreIssuedState(m_issuedState);
        saveIssuedState();
    }
}

void PlatformService::setGroupCustomDataPush(PlatformChatToolsModel::GroupCustomDataPush push)
{
    std::lock_guard lock(m_mutex);
    // Kept as a member as well, so that loadScenario can pass it to the next chat model.
    m_groupPush = std::move(push);
    m_chatToolsModel.setGroupCustomDataPush(m_groupPush);
}

void PlatformService::setImService(std::shared_ptr<ImService> service)
{
    std::lock_guard lock(m_mutex);
    m_imService = std::move(service);
    m_chatToolsModel.setImService(m_imService);
}

nlohmann::json PlatformService::orders() const
{
    std::lock_guard lock(m_mutex);
    return m_records.orders();
}

nlohmann::json PlatformService::voiceRooms() const
{
    std::lock_guard lock(m_mutex);
    return m_voiceModel.rooms();
}

// Folds every outcome other than Done into false; handleControl calls payOrder directly to tell an
// unknown order (404) from a closed one (409).
bool PlatformService::markOrderPaid(const std::string& tradeNo)
{
    return payOrder(tradeNo) == PlatformGameRecords::Payment::Done;
}

PlatformGameRecords::Payment PlatformService::payOrder(const std::string& tradeNo)
{
    std::lock_guard lock(m_mutex);
    const PlatformGameRecords::Payment payment = m_records.setPayStatus(tradeNo, 1, couponKeeper());
    // A paid order may use a coupon of a player's record.
    saveIssuedState();
    return payment;
}

// Starts keeping the logins in the file at path and returns an empty text on success, or the
// reason for refusing. The file is read and its shape checked before the model or the file is
// touched.
std::string PlatformService::keepIssuedStateIn(const std::string& path)
{
    StateFileRead read = readStateFile(path);
    if (!read.state)
        return read.error;
    // A state of another shape would be replaced by an empty one, its
    // players' logins lost without a word.
    if (m_loginModel) {
        if (const std::string problem = PlatformLoginModel::issuedStateProblem(*read.state); !problem.empty())
            return "the state '" + path + "' " + problem + "; remove it to start afresh";
    }
    std::lock_guard lock(m_mutex);
    if (m_loginModel)
        m_loginModel->restoreIssuedState(*read.state);
    // Written at once: a file the server cannot keep its state in stops it
    // at start, before a player's login could be lost.
    nlohmann::json state = m_loginModel ? m_loginModel->issuedState() : std::move(*read.state);
    if (std::string error = writeStateFile(path, state); !error.empty())
        return error;
    // Set only after the first write has worked: an empty m_statePath is what keeps
    // saveIssuedState from writing. Without a login model the state read is kept unchanged for a
    // later scenario.
    m_statePath = path;
    m_issuedState = std::move(state);
    return {};
}

// Writes the login state if it differs from what was last written, so requests that change nothing
// cost no file access. The caller holds m_mutex.
void PlatformService::saveIssuedState()
{
    if (m_statePath.empty() || !m_loginModel)
        return;
    nlohmann::json state = m_loginModel->issuedState();
    if (state == m_issuedState)
        return;
    if (const std::string error = writeStateFile(m_statePath, state); !error.empty()) {
        // The server goes on; the next change tries again.
        std::cerr << "standin-server: " << error << std::endl;
        return;
    }
    // Updated only after a successful write. After a failed one the old value stays, so the next
    // call still sees a difference and writes again.
    m_issuedState = std::move(state);
}

void PlatformService::setWebDomain(std::string domain)
{
    std::lock_guard lock(m_mutex);
    m_webDomain = std::move(domain);
}

nlohmann::json PlatformService::uploadedRoles() const
{
    std::lock_guard lock(m_mutex);
    return m_records.roles();
}

// Returns either a service with an empty error or a null service with the reason. Both files have
// to hold a JSON object.
PlatformServiceResult loadPlatformService(const std::string& scenarioPath, const std::string& settingsPath,
    std::shared_ptr<AccountBook> accounts)
{
    auto scenario = readObjectFile(scenarioPath);
    if (!scenario)
        return { nullptr, "cannot read the platform scenario '" + scenarioPath + "'" };
    auto settings = readObjectFile(settingsPath);
    if (!settings)
        return { nullptr, "cannot read the settings '" + settingsPath + "'" };
    // The dots belong to the key names: the settings are one flat object, not a "platform" object
    // with members.
    PlatformCipher cipher(settings->value("platform.apiKey", std::string()),
        settings->value("platform.apiIv", std::string()));
    if (!cipher.valid())
        return { nullptr, "the settings '" + settingsPath + "' hold no usable platform.apiKey and platform.apiIv" };
    auto service = std::make_shared<PlatformService>(std::move(*scenario), std::move(cipher), std::move(accounts));
    service->setWebDomain(settings->value("platform.webDomain", std::string()));
    return { std::move(service), {} };
}

// Mounts the API, the control paths and each web prefix. It stops at the first refusal and returns
// false; prefixes mounted before that stay mounted.
bool mountPlatformService(Router& router, const std::shared_ptr<PlatformService>& service)
{
    // Each function holds its own shared pointer, so the service lives at least as long as the
    // functions the router was given.
    auto api = std::make_unique<ServiceFunction>(
        [service](const Request& request, std::string_view subPath) { return service->handle(request, subPath); });
    auto control = std::make_unique<ServiceFunction>(
        [service](const Request& request, std::string_view subPath) { return service->handleControl(request, subPath); });
    if (!router.mount(std::string(kPlatformPrefix), std::move(api))
        || !router.mount(std::string(kPlatformControlPrefix), std::move(control)))
        return false;
    // The router passes on only the part behind the prefix, so each function keeps its prefix and
    // joins the two into the full path that answerWebPage looks up.
    for (std::string_view prefix : kPlatformWebPrefixes) {
        auto pages = std::make_unique<ServiceFunction>([service, prefix](const Request& request, std::string_view subPath) {
            return service->answerWebPage(request, std::string(prefix) + std::string(subPath));
        });
        if (!router.mount(std::string(prefix), std::move(pages)))
            return false;
    }
    return true;
}

} // namespace standin
