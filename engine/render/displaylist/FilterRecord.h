#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

class NativeFilter;

// Padding a filter adds around a node's bounds.
struct FilterPadding {
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;
};

// Where one named uniform's values sit in the filter's uniform data.
struct UniformSlot {
    int32_t offset = 0;
    int32_t count = 0;
};

// A filter that nodes list by id: a type, optional custom shader sources,
// uniform names and their values. Registered in filterTable() from
// construction until destruction. Main thread only.
class FilterRecord {
public:
    FilterRecord();
    ~FilterRecord();
    FilterRecord(const FilterRecord&) = delete;
    FilterRecord& operator=(const FilterRecord&) = delete;

    int32_t id() const { return m_id; }
    NativeFilter* scriptObject() const { return m_scriptObject; }
    void setScriptObject(NativeFilter* object) { m_scriptObject = object; }
    // Set when the script object was finalized and the id queued: the flush
    // deletes only a record so marked, never one that took over a reused id.
    bool isReleased() const { return m_released; }
    void markReleased() { m_released = true; }

    const FilterPadding& padding() const { return m_padding; }
    bool isPadded() const { return m_padded; }
    // Command 136.
    void setPadding(const FilterPadding& padding);

    int32_t type() const { return m_type; }
    const std::string& vertexSource() const { return m_vertexSource; }
    const std::string& fragmentSource() const { return m_fragmentSource; }
    // The script's setFilterData and command 174 (which also sets the type).
    // An empty names text keeps the slots; otherwise every name followed by
    // a space gets a slot, in order, and a trailing name without its space
    // is dropped.
    void setFilterData(std::string vertexSource, std::string fragmentSource, const std::string& uniformNames);
    void setType(int32_t type) { m_type = type; }

    // Command 175: the values of every uniform, each as a count followed by
    // that many values. The first call fixes the length; a later call with
    // another length logs an error and keeps the data.
    void setUniformData(std::span<const double> values);
    // Command 173: overwrites one slot's values when `values` has exactly
    // the slot's count; nothing otherwise.
    void setUniform(int32_t slot, std::span<const double> values);

    const std::vector<double>& uniformData() const { return m_uniformData; }
    const std::vector<UniformSlot>& slots() const { return m_slots; }
    // The slot index of a uniform name, or −1.
    int32_t slotOf(const std::string& name) const;

private:
    void placeSlots();

    int32_t m_id = 0;
    NativeFilter* m_scriptObject = nullptr;
    bool m_released = false;
    FilterPadding m_padding;
    bool m_padded = false;
    int32_t m_type = 0;
    std::string m_vertexSource;
    std::string m_fragmentSource;
    bool m_hasUniformData = false;
    std::vector<double> m_uniformData;
    std::vector<UniformSlot> m_slots;
    std::map<std::string, int32_t> m_names;
};

} // namespace ostrel
