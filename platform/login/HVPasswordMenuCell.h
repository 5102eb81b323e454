#pragma once

#include "os/ui/Button.h"
#include "os/ui/CollectionViewCell.h"
#include "os/ui/Label.h"

#include <functional>
#include <memory>

// A row of the saved-account menu: the account name and a delete button,
// which asks before it removes the saved password and runs the delete
// block. Main thread.
class HVPasswordMenuCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVPasswordMenuCellReuseIdentify";

    HVPasswordMenuCell();

    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return m_deleteButton; }
    const std::function<void()>& deleteBlock() const { return m_deleteBlock; }
    void setDeleteBlock(std::function<void()> block) { m_deleteBlock = std::move(block); }

    void deleteButtonEvent();

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_textLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Button> m_deleteButton = std::make_shared<ui::Button>();
    std::function<void()> m_deleteBlock;
};
