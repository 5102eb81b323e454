#pragma once

// Every request of the platform API as {subject, path, body}: the client
// declares and defines one request method per row from this table
// (request<subject>WithParameters), so a path and its form live in one place.
// A row's body is HVBodyEncoding::Encrypted or HVBodyEncoding::Form.
#define HV_PLATFORM_ENDPOINTS(X) \
    X(AutoLogin, "v1/Login/autoLogin", Encrypted) \
    X(AccountLogin, "v1/Login/accountLogin", Encrypted) \
    X(MobileLogin, "v1/Login/mobileLogin", Encrypted) \
    X(MobileLoginNew, "v1/Login/mobileOneLogin", Encrypted) \
    X(MobileRegisterNew, "v1/Login/mobileOneRegister", Encrypted) \
    X(AccountRegister, "v1/Login/accountRegister", Encrypted) \
    X(CheckAccountName, "v1/Login/checkUser", Encrypted) \
    X(MobileRegister, "v1/Login/mobileRegister", Encrypted) \
    X(ForgetPswSmsCheck, "v1/Login/changeSmsCheck", Encrypted) \
    X(ForgetPassword, "v1/Login/changePasswordSms", Encrypted) \
    X(ResetPassword, "v1/Login/changePassword", Encrypted) \
    X(ChangePhoneSmsCheck, "v1/Login/changeMobileSmsCheck", Encrypted) \
    X(ChangePhone, "v1/Login/changeMobile", Encrypted) \
    X(CheckManager, "v1/Login/isAdmin", Encrypted) \
    X(CheckChannel, "v1/Login/getCpsName", Form) \
    X(GameUpate, "v1/Login/forceUpdate", Form) \
    X(SmsCode, "v1/Toolbox/send", Encrypted) \
    X(FeatureSetting, "v1/Toolbox/setting", Encrypted) \
    X(GameBoxDownload, "v1/Toolbox/downBox", Form) \
    X(RealName, "v1/RealName/check", Encrypted) \
    X(RealNameInfo, "v1/RealName/getRealName", Encrypted) \
    X(GameLogin, "v1/RealName/login", Encrypted) \
    X(GameLoginOut, "v1/RealName/out", Encrypted) \
    X(GameSetTimeOut, "v1/RealName/setTime", Encrypted) \
    X(AddGameAccount, "v1/AltAccount/add", Encrypted) \
    X(GameAccountList, "v1/AltAccount/list", Encrypted) \
    X(DefaultGameAccount, "v1/AltAccount/setDefault", Encrypted) \
    X(GameSetRoleInfo, "v1/Role/set", Encrypted) \
    X(PersonalAsset, "v1/Pay/getMoney", Encrypted) \
    X(PayOrder, "v1/Pay/index", Encrypted) \
    X(OrderPayStatusCheck, "v1/Pay/getTradeNo", Encrypted) \
    X(DefaultDiscountCoupon, "v1/Remission/getDefault", Encrypted) \
    X(DiscountCouponList, "v1/Remission/index", Encrypted) \
    X(DiscountCouponReceive, "v1/Remission/take", Encrypted) \
    X(CouponList, "v1/Coupon/index", Form) \
    X(CoupoReceived, "v1/Coupon/take", Encrypted) \
    X(GiftList, "v1/Gift/index", Form) \
    X(GiftReceived, "v1/Gift/take", Encrypted) \
    X(GiftTip, "v1/Gift/tips", Form) \
    X(GameList, "v1/game/index", Form) \
    X(Service, "v1/Service/index", Form) \
    X(Notice, "v1/Notice/index", Form) \
    X(NoticeRemaind, "v1/Notice/setStatus", Encrypted) \
    X(WelfareTips, "v1/Tips/welfare", Form) \
    X(ADMonitor, "v1/DataStream/report", Encrypted) \
    X(GameBaseInfo, "v1/ChatTools/gameInfo", Form) \
    X(GetGroup, "v1/ChatTools/getGroup", Encrypted) \
    X(GroupUserUpdate, "v1/ChatTools/updateUser", Encrypted) \
    X(GroupInfoUpdate, "v1/ChatTools/updateGroup", Encrypted) \
    X(CheckPacketStatus, "v1/ChatTools/takePacketsInfo", Encrypted) \
    X(ReceivePacke, "v1/ChatTools/takePackets", Encrypted) \
    X(PacketReceivedInfo, "v1/ChatTools/packets", Encrypted) \
    X(GroupNoticeList, "v1/ChatTools/noticeList", Form) \
    X(GroupDistroy, "v1/ChatTools/deleteGroup", Encrypted) \
    X(GroupRsetApi, "v1/ChatTools/sendSystemNotice", Encrypted) \
    X(GroupSearch, "v1/ChatTools/searchGroup", Encrypted) \
    X(GroupMemberSearch, "v1/ChatTools/searchUser", Encrypted) \
    X(GroupCreate, "v1/ChatTools/customGroup", Encrypted) \
    X(ChargeLevelPK, "v1/ChatTools/rankVs", Encrypted) \
    X(ChargeLevelDetail, "v1/ChatTools/rankExplain", Form) \
    X(VoiceRoomCreate, "v1/Voice/add", Encrypted) \
    X(VoiceRoomList, "v1/Voice/list", Encrypted) \
    X(VoiceRoomDestroy, "v1/Voice/delete", Encrypted) \
    X(VoiceRoomPermissions, "v1/Voice/power", Encrypted) \
    X(VoiceRoomPermissionsApply, "v1/Voice/apply", Encrypted) \
    X(TocuhFeedback, "v1/MouseClicker/feedback", Encrypted) \
    X(TocuhPlanList, "v1/MouseClicker/list", Encrypted) \
    X(TocuhPlanSave, "v1/MouseClicker/save", Encrypted) \
    X(TocuhPlanDelete, "v1/MouseClicker/delete", Encrypted) \
    X(TocuhPlanSettingCheck, "v1/MouseClicker/config", Encrypted) \
    X(TocuhPlanSettingUpdate, "v1/MouseClicker/configSave", Encrypted)
