/*
 * Draws one picker row through the shared ticket renderers, then shows the tag only if the record
 * is marked selected.
 */
#include "platform/pay/HVDiscountCouponCell.h"

#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

HVDiscountCouponCell::HVDiscountCouponCell()
    : HVCouponTicketCell(Kind::Picker)
{
}

void HVDiscountCouponCell::setModel(std::shared_ptr<HVDiscountCoupon> model)
{
    m_model = std::move(model);
    // A null record leaves the cell's previous drawing untouched.
    if (!m_model)
        return;
    renderTicket(hv_discountCouponScheme(m_model->game_type), m_model->money);
    renderDiscountTexts(*m_model);
    numbersLabel()->setText("数量：1张");
    m_tagImageView->setHidden(!m_model->isSelected());
}
