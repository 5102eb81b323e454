#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ostrel {

// A member value of a stored record as the script handed it over: nothing
// storable (undefined, null, objects, arrays), a number, a boolean or a text.
using IDBValue = std::variant<std::monostate, double, bool, std::string>;

// One top-level member of a record; a record keeps its members in the order
// the script enumerated them, and each member is one column of its store.
struct IDBMember {
    std::string name;
    IDBValue value;
};
using IDBRecord = std::vector<IDBMember>;

// What a record operation reports: success with a text (or, for counts, a
// number), or failure. Failures carry no detail; scripts only learn that the
// operation failed.
struct IDBResult {
    bool success = false;
    bool isCount = false;
    std::string text;
    int64_t count = 0;

    static IDBResult failure() { return {}; }
    static IDBResult ofText(std::string text) { return { true, false, std::move(text), 0 }; }
    static IDBResult ofCount(int64_t count) { return { true, true, {}, count }; }
};

} // namespace ostrel
