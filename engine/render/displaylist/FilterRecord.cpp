#include "engine/render/displaylist/FilterRecord.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/NodeTables.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// A uniform count read from the data: whole values only, and never more than
// the data could hold, so a NaN or huge number converts safely.
int32_t countAt(double value, size_t limit)
{
    if (!(value > 0))
        return 0;
    return static_cast<int32_t>(std::min(std::floor(value), static_cast<double>(limit)));
}

} // namespace

FilterRecord::FilterRecord()
    : m_id(filterTable().add(this))
{
}

FilterRecord::~FilterRecord()
{
    filterTable().remove(m_id);
}

void FilterRecord::setPadding(const FilterPadding& padding)
{
    m_padding = padding;
    m_padded = padding.top != 0 || padding.bottom != 0 || padding.left != 0 || padding.right != 0;
}

void FilterRecord::setFilterData(std::string vertexSource, std::string fragmentSource, const std::string& uniformNames)
{
    m_vertexSource = std::move(vertexSource);
    m_fragmentSource = std::move(fragmentSource);
    if (uniformNames.empty())
        return;
    m_slots.clear();
    m_names.clear();
    size_t start = 0;
    for (size_t space = uniformNames.find(' '); space != std::string::npos; space = uniformNames.find(' ', start)) {
        m_names[uniformNames.substr(start, space - start)] = static_cast<int32_t>(m_slots.size());
        m_slots.push_back({});
        start = space + 1;
    }
    placeSlots();
}

void FilterRecord::setUniformData(std::span<const double> values)
{
    if (!m_hasUniformData) {
        m_uniformData.assign(values.size(), 0.0);
        m_hasUniformData = true;
    } else if (values.size() != m_uniformData.size()) {
        logMessage(kLogError, "%s", "filter uniform data length error !");
        return;
    }
    std::copy(values.begin(), values.end(), m_uniformData.begin());
    placeSlots();
}

// Each uniform's values follow their count in the data. A slot is placed only
// while its count lies inside the data, and its count is cut to the values
// left, so readers of a slot never reach past the data.
void FilterRecord::placeSlots()
{
    const size_t size = m_uniformData.size();
    size_t index = 0;
    for (UniformSlot& slot : m_slots) {
        if (index >= size) {
            slot = {};
            continue;
        }
        const int32_t count = countAt(m_uniformData[index], size - index - 1);
        slot.offset = static_cast<int32_t>(index + 1);
        slot.count = count;
        index += static_cast<size_t>(count) + 1;
    }
}

void FilterRecord::setUniform(int32_t slot, std::span<const double> values)
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size())
        return;
    const UniformSlot& target = m_slots[static_cast<size_t>(slot)];
    if (target.offset == 0 || static_cast<size_t>(target.count) != values.size())
        return;
    std::copy(values.begin(), values.end(), m_uniformData.begin() + target.offset);
}

int32_t FilterRecord::slotOf(const std::string& name) const
{
    const auto it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second;
}

} // namespace ostrel

