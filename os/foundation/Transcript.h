#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace foundation {

// The record of what a person and the servers would see during a run, for
// tests and for the programs' --transcript option: one JSON object a line,
// each with "t" (the process clock's seconds) and "kind", then the fields the
// recorder gives. Nothing is written while no file is open.
//
// Secrets never reach the file: a member whose name is a secret name is
// written as "***" at any depth, and so is the value of a URL query parameter
// of such a name inside any text. Names compare without regard to case.
//
// Callable from any thread; lines are written whole, in call order.
class Transcript {
public:
    // The process's transcript.
    static Transcript& shared();

    Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Starts a new file at path (an existing one is replaced). False (and a
    // log line) when it cannot be opened; the transcript is then closed.
    [[nodiscard]] bool open(const std::string& path);
    void close();
    bool isOpen() const;

    // Writes one line of that kind with fields (an object; other values are
    // written under "value"), masked.
    void record(const std::string& kind, const nlohmann::json& fields = nlohmann::json::object());

    // Adds a name whose values are masked; names compare without case.
    // "password", "token", "secret" and the account fields of the SDK screens
    // ("smsCode", "autoToken", "auto_token", "regToken", "changeToken",
    // "userSig", "sign", "realName", "idCard", "id_card", "sdkUserId") are there from
    // the start.
    void addSecretName(const std::string& name);
    // The value with its secrets masked, as record writes it.
    nlohmann::json masked(const nlohmann::json& value) const;
    // The text with the values of secret query parameters masked.
    std::string maskedText(const std::string& text) const;

private:
    // Under the lock.
    bool isSecretName(const std::string& name) const;
    nlohmann::json maskValue(const nlohmann::json& value) const;
    std::string maskQuery(const std::string& text) const;

    mutable std::mutex m_mutex;
    std::ofstream m_file;
    std::set<std::string> m_secretNames;
};

} // namespace foundation
