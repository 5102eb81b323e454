#pragma once

// The names of the SDK's notifications on the default centre, with who posts
// them and what they carry.

// The game was entered after a login: the floating ball shows. No payload.
inline constexpr const char* HVNotification_suspensionWindow_create = "HVNotification_suspensionWindow_create";
// Account management cleared or switched the default alt account. No payload.
inline constexpr const char* HVNotification_defaultAccount_switch = "HVNotification_defaultAccount_switch";
// The floating ball was tapped; userInfo {"tipsModel": the pending welfare
// tip} when there is one.
inline constexpr const char* HVNotification_userInterface_show = "HVNotification_userInterface_show";
// The chat tab was shown or left; userInfo {"show": bool}.
inline constexpr const char* HVNotification_chatView_show = "HVNotification_chatView_show";
// The chat tab's unread count (observed for its badge; nothing posts it).
inline constexpr const char* HVNotification_chatView_unReadCount = "HVNotification_chatView_unReadCount";
// A phone number was bound or changed. No payload.
inline constexpr const char* HVNotification_BindMobile = "HVNotification_BindMobile";
// A discount coupon was chosen: the record as the object (a
// std::shared_ptr<HVDiscountCouponBase>, an empty one for "no coupon") and
// {"coupon": its "id" and "money"} as the userInfo.
inline constexpr const char* HVNotification_DiscountCoupon_Selected = "HVNotification_DiscountCoupon_Selected";
// The point settings changed. No payload.
inline constexpr const char* HVNotification_TouchPoint_Setting_Reload = "HVNotification_TouchPoint_Setting_Reload";
// A touch plan was saved; the plan as the object.
inline constexpr const char* HVNotification_TouchPoint_AddNew = "HVNotification_TouchPoint_AddNew";
inline constexpr const char* HVNotification_RecordPoint_AddNew = "HVNotification_RecordPoint_AddNew";
inline constexpr const char* HVNotification_RecordPoint_Update = "HVNotification_RecordPoint_Update";
// A voice room was left or closed. No payload.
inline constexpr const char* HVNotification_VoiceRoomList_Refresh = "HVNotification_VoiceRoomList_Refresh";
