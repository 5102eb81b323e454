#pragma once

#include "vendors/im/kit/CommonCellData.h"

#include "os/ui/CollectionViewCell.h"
#include "os/ui/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
}

namespace vendors::im {

// One member of a group profile's members strip: the member's IM user id,
// the name shown, the avatar (an image, else loaded from the address) and a
// tag the strip's owner may use (the add and remove items of the kit carry
// one).
struct GroupMemberCellData {
    std::string identifier;
    std::string name;
    std::shared_ptr<const ui::Image> avatarImage;
    std::string avatarUrl;
    int tag = 0;
};

// The members a strip shows, as a row of a table.
struct GroupMembersCellData : CommonCellData {
    std::vector<std::shared_ptr<GroupMemberCellData>> members;
};

// An item of the members strip: the round avatar over the name. Its size
// for a strip of width W fits five items with the strip's spacing: (W − 60)
// / 5 wide and 21 higher than wide. Main thread.
class GroupMemberCell : public ui::CollectionViewCell {
public:
    static constexpr double kNameHeight = 21;
    static constexpr const char* kReuseIdentifier = "GroupMemberCell";

    GroupMemberCell();

    static ui::Size getSize(double stripWidth);

    void setData(const std::shared_ptr<GroupMemberCellData>& data);
    const std::shared_ptr<GroupMemberCellData>& data() const { return m_data; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_name; }

    void layoutSubviews() override;

private:
    std::shared_ptr<GroupMemberCellData> m_data;
    std::shared_ptr<ui::ImageView> m_avatar;
    std::shared_ptr<ui::Label> m_name;
};

} // namespace vendors::im
